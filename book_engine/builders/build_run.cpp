/*
 * Opens a book build and sends its last records; the entry fills the members that the job's own
 * work then reads, so it must return 0 before that work starts.
 */
#include "book_engine/builders/build_run.h"

#include "book_engine/builders/build_output.h"
#include "book_engine/text/text_utils.h"

namespace book {

int BuildRun::EnterBook(const char* kind, bool makeFolder) {
  const std::string base = PrepareBuildBase(s_);
  plat::Status loaded = LoadBuildProject(s_, chapters_, defaults_, project_);
  if (!loaded) return Fail(s_.ProjectPath, BUILD_ERR_PROJECT_MISSING, 0, loaded.Error());
  count_ = static_cast<int>(chapters_.size());
  // Read only after the load, which is handed s_ and can change it.
  name_ = MakeSafeFileName(s_.BookFileName);
  root_ = base + kind;
  style_ = MakePageStyle(s_);
  // With SaveFlag 1 and "a" and "a(2)" already there, folder_ ends in "a(3)" while name_ stays
  // "a".
  folder_ = ChooseBuildFolder(root_, name_, s_.SaveFlag, rep_, &project_);
  if (plat::Status made = MakeOutputFolder(base, folder_, makeFolder, &out_, &project_); !made)
    return Fail(folder_, BUILD_ERR_JAR_CREATE, 0, made.Error());
  return 0;
}

void BuildRun::SendClosing(const std::string& text2) {
  rep_.Record().Text2 = text2;
  // For 12 chapters both values are 13.
  rep_.Send(BUILD_FILE_ADDED, "", count_ + 1, count_ + 1);
}

void BuildRun::SendEnd(const std::string& text1, const std::string& text2, int value1, int value2) {
  rep_.Record().Text2 = text2;
  // Running() is asked at this point, so a stop requested after the last chapter still gives
  // BUILD_STOPPED.
  rep_.Send(rep_.Running() ? BUILD_FINISHED : BUILD_STOPPED, text1, value1, value2);
}

}  // namespace book
