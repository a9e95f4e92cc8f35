// The contract between a build job (JAR, CHM, TXT book or the tidy job) and its starter:
// the parameter block, the progress record, the sink that receives records synchronously
// on the worker's thread, the stop the job watches, and the reporter through which a job
// sends its records. The jobs are run by RunBuildJob (jobs/build_jobs.h).
#pragma once

#include <stop_token>
#include <string>

#include "book_engine/records/book_settings.h"
#include "platform/fs/fs.h"

namespace book {

enum BuildProgressCode {
  BUILD_START = 16,
  BUILD_JAR_OPENED = 17,
  BUILD_CHAPTER_STARTED = 18,
  BUILD_FILE_ADDED = 21,
  BUILD_PART_ADDED = 22,
  BUILD_FINISHED = 32,
  BUILD_STOPPED = 256,
  BUILD_ERROR = 512,
  BUILD_WARNING = 768,
};

// BUILD_ERROR values (also the job's result) and BUILD_WARNING values.
//   16 the project file does not exist, or exists but cannot be read (Text1 the project path);
//   17 a JAR file cannot be created (Text1 the jar path), or the TXT book's folder or
//      archive, or the CHM book's build folder (Text1 that path);
//   18 the JAR builder's template archive (its reader program) is missing or is not a
//      readable ZIP archive holding the module's main class (Text1 the resource number in
//      decimal); nothing is built and an earlier output folder stays as it was.
//   19 the CHM compiler could not be started, failed or wrote no book (Text1 the ".chm"
//      path; Text2 why, with its exit status and the last lines of its output); an earlier
//      book stays as it was.
// Code 17 also ends a job whose output cannot be written whole: a JAR book one of whose jars
// cannot be opened, written or closed (Text1 the jar) or one of whose work files (the
// formatted text of a chapter that may be cut) cannot be written (Text1 the output folder),
// a CHM book that cannot be put in place, a JAR, CHM or TXT book whose path no longer leads
// to the folder it was put in when it is done (a link swapped in meanwhile: the last record
// would name another folder; Text1 that path), a tidy job whose project file
// cannot be written or that could write none of the chapter files it formatted (Text1 the
// path concerned). A tidy job that could write some of them but not all goes on through
// every chapter with a warning for each one it could not write and ends with its usual
// last record, but its result is 17.
enum BuildErrorCode {
  BUILD_ERR_PROJECT_MISSING = 16,
  BUILD_ERR_JAR_CREATE = 17,
  BUILD_ERR_TEMPLATE = 18,
  BUILD_ERR_COMPILE = 19,
};
// BUILD_WARN_FORMAT_FAILED: a formatting rule could not be applied to the chapter (Text1)
// because its output would be too large; the chapter goes in with the other rules applied.
// The tidy job's BUILD_WARN_CHAPTER_IO says in Text2 why the chapter's file could not be
// written (GBK; empty when the chapter could not be read), so that its starter can tell how
// many files were not written and why (the other warnings leave Text2 as it was).
enum BuildWarningCode { BUILD_WARN_CHAPTER_IO = 1, BUILD_WARN_NO_PHONE_TEXT = 2, BUILD_WARN_FORMAT_FAILED = 3 };

struct BuildProgress {
  int Code = 0;
  std::string Text1;
  std::string Text2;
  int Value1 = 0;
  int Value2 = 0;
};

// Receiver of a job's records. Every call is synchronous on the worker's thread; the record
// lives on the worker's stack and is valid only during the call.
class IBuildProgressSink {
 public:
  virtual ~IBuildProgressSink() = default;
  virtual void OnBuildProgress(const BuildProgress& record) = 0;
  // The final message, sent when the job has ended (its result as the value).
  virtual void OnBuildFinal(int result) {}
  // A message a job shows to the user from the worker (GBK text); returns when answered.
  virtual void ShowMessage(const std::string& text) {}
};

struct BuildParams {
  IBuildProgressSink* Sink = nullptr;       // null: the job sends nothing and still runs
  CBookSettings Settings;                   // the job's own copy; ProjectPath names the project
  ProjectDefaults Defaults;                 // what the project file leaves out, resolved by the starter
  // The job's stop: the starter requests it to stop the job, and the job requests it itself
  // when it ends with an error. A copy shares the state of the source it was copied from.
  std::stop_source Stop;
  // The threads a book's chapters are prepared on: 0 as many as the cores this process may
  // use, 1 the worker alone. The book is the same whatever the number.
  unsigned Threads = 0;
};

// A job's one record, reused for every send as the protocol describes (fields a send does
// not set keep their previous values), and the sends themselves.
class BuildReporter {
 public:
  BuildReporter(IBuildProgressSink* sink, std::stop_source stop) : sink_(sink), stop_(std::move(stop)) {}
  BuildReporter(const BuildReporter&) = delete;
  BuildReporter& operator=(const BuildReporter&) = delete;

  BuildProgress& Record() { return rec_; }
  // Sets the code and sends the record as it stands. The paths in it reach the receiver, and
  // the user, with '/' between their parts, whichever separator made them (the stored chapter
  // names keep their backslash); a split chapter's part title (Text2 of BUILD_PART_ADDED) is no path.
  void Send(int code) {
    rec_.Code = code;
    rec_.Text1 = plat::fs::ToSlashes(rec_.Text1);
    if (code != BUILD_PART_ADDED) rec_.Text2 = plat::fs::ToSlashes(rec_.Text2);
    if (sink_) sink_->OnBuildProgress(rec_);
  }
  void Send(int code, const std::string& text1, int value1, int value2) {
    rec_.Text1 = text1;
    rec_.Value1 = value1;
    rec_.Value2 = value2;
    Send(code);
  }
  // Sends BUILD_WARNING for path with the warning code and why (Text2, GBK; empty: no reason).
  void Warn(const std::string& path, int code, int value2, const std::string& reason) {
    rec_.Text2 = reason;
    Send(BUILD_WARNING, path, code, value2);
  }
  // Sends BUILD_ERROR for path with the error code and the reason (Text2, GBK; empty when
  // none is known), requests the job's stop and returns the code: how every job ends when
  // it cannot start or go on.
  int Fail(const std::string& path, int code, int value2, const std::string& reason = {}) {
    rec_.Text2 = reason;
    Send(BUILD_ERROR, path, code, value2);
    stop_.request_stop();
    return code;
  }
  void Message(const std::string& text) {
    if (sink_) sink_->ShowMessage(text);
  }
  // The file the job is writing now, which the error record names if the job breaks off.
  void WorkingOn(const std::string& path) { workingOn_ = path; }
  // How a job ends that something unexpected broke off (an exception escaped from it): the
  // error record BUILD_ERR_JAR_CREATE for the file it was writing (see WorkingOn); its code is
  // returned. A receiver that fails again is not told.
  int BreakOff() noexcept {
    try {
      return Fail(workingOn_, BUILD_ERR_JAR_CREATE, 0);
    } catch (...) {
      stop_.request_stop();
      return BUILD_ERR_JAR_CREATE;
    }
  }
  // The final message with the job's result; a receiver that fails is not told again.
  void SendFinal(int result) noexcept {
    try {
      if (sink_) sink_->OnBuildFinal(result);
    } catch (...) {
    }
  }
  // True until the job's stop is requested.
  bool Running() const { return !stop_.stop_requested(); }
  // What the job's helpers (its pool, an outside program it waits for) watch.
  std::stop_token StopToken() const { return stop_.get_token(); }

 private:
  IBuildProgressSink* sink_;
  std::stop_source stop_;
  BuildProgress rec_;
  std::string workingOn_;
};

// A job's function: does the job with the block's fields (on its own copy of the settings),
// sends its records through rep and returns its result. What it throws is the runner's.
using BuildJobFunction = int (*)(const BuildParams& params, BuildReporter& rep);

}  // namespace book
