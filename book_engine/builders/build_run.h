// The job runner: what the CHM, TXT and tidy jobs share around their own work. The entry
// (the project's chapters, the book's safe name and page style, the build folder beside
// earlier builds), the closing records, the error report, and the catch that ends a run
// with the records a receiver waits for when something unexpected escaped.
//
// A job derives from BuildRun, does its own work in Run() and gives Abandon() for the
// unexpected end; RunBuild constructs it and calls them.
#pragma once

#include <stop_token>
#include <string>
#include <utility>

#include "book_engine/builders/book_pages.h"
#include "book_engine/builders/build_job.h"
#include "book_engine/project_model/book_settings.h"

namespace book {

class BuildRun {
 public:
  BuildRun(CBookSettings& settings, IBuildProgressSink* sink, std::stop_source stop,
           const ProjectDefaults& defaults)
      : s_(settings), defaults_(defaults), rep_(sink, std::move(stop)) {}

 protected:
  // The entry of a book build into base + kind (kind "chm" or "txt"): the output base, the
  // project's chapters (count_), the book's safe file name, the page style, root_ = base +
  // kind and folder_ = the build folder chosen under it. root_ is made, and folder_ too when
  // makeFolder, without following a link at either (folder_ is never a link). 0, or after
  // the error record the error code: BUILD_ERR_PROJECT_MISSING when the project cannot be
  // loaded, BUILD_ERR_JAR_CREATE when the folders cannot be made or one is a link.
  int EnterBook(const char* kind, bool makeFolder);
  // The closing BUILD_FILE_ADDED (Text2 as given, both values count_ + 1); a job sends it
  // only when it was not stopped.
  void SendClosing(const std::string& text2);
  // The last record: BUILD_FINISHED while no stop was requested, else BUILD_STOPPED.
  void SendEnd(const std::string& text1, const std::string& text2, int value1, int value2);
  // The error record for path with the code and the reason; the job's stop is requested and the
  // code returned (the job's result).
  int Fail(const std::string& path, int code, int value2, const std::string& reason = {}) {
    return rep_.Fail(path, code, value2, reason);
  }

  CBookSettings& s_;
  const ProjectDefaults& defaults_;
  BuildReporter rep_;
  ChapterList chapters_;
  int count_ = 0;
  std::string name_, root_, folder_;
  PageStyle style_;
};

// Runs a job: Job(settings, sink, stop, defaults, extra...).Run(), or its Abandon() when
// anything escaped from Run.
template <class Job, class... Extra>
int RunBuild(CBookSettings& settings, IBuildProgressSink* sink, std::stop_source stop,
             const ProjectDefaults& defaults, Extra&&... extra) {
  Job job(settings, sink, std::move(stop), defaults, std::forward<Extra>(extra)...);
  try {
    return job.Run();
  } catch (...) {
    return job.Abandon();
  }
}

}  // namespace book
