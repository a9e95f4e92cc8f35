// What the CHM, TXT and tidy jobs share around their own work: the entry (the project's
// chapters, the book's safe name and page style, the build folder beside earlier builds),
// the closing records and the error report. A job derives from BuildRun and does its own
// work in Run(); its job function (the table's, jobs/build_jobs.h) constructs it and runs it.
#pragma once

#include <string>

#include "book_engine/builders/book_pages.h"
#include "book_engine/builders/build_job.h"
#include "book_engine/builders/build_output.h"
#include "book_engine/records/book_settings.h"

namespace book {

class BuildRun {
 public:
  // The job works on its own copy of the block's settings and reports through rep.
  BuildRun(const BuildParams& params, BuildReporter& rep)
      : s_(params.Settings), defaults_(params.Defaults), threads_(params.Threads), rep_(rep) {}

 protected:
  // The entry of a book build into base + kind (kind "chm" or "txt"): the output base, the
  // project's chapters (count_), the book's safe file name, the page style, root_ = base +
  // kind and folder_ = the build folder chosen under it. The project's folder is held in
  // project_ from the read on; root_ is made (from project_ when it lies in the project's
  // folder), and folder_ too when makeFolder, without following a link at either (folder_
  // is never a link); both are then used through out_, which holds them as the check
  // reached them. 0, or after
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

  CBookSettings s_;
  const ProjectDefaults& defaults_;
  const unsigned threads_;  // the threads a book's chapters are prepared on (BuildParams)
  BuildReporter& rep_;
  HeldProject project_;  // the project's folder, held from the read to the job's end (the tidy job: locked too)
  ChapterList chapters_;
  int count_ = 0;
  std::string name_, root_, folder_;
  OutputFolders out_;  // root_ (parent) and folder_ (folder, when made), held
  PageStyle style_;
};

}  // namespace book
