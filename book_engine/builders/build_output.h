// What the book builders share: the base folder of a build, the choice of a build
// folder beside earlier builds, the page style, unique entry names, and removal of a build
// folder that stays inside its root.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "book_engine/builders/book_pages.h"
#include "book_engine/builders/build_job.h"
#include "book_engine/records/book_settings.h"
#include "platform/status/status.h"

namespace book {

// Gives SavePath its trailing separator and returns the folder the outputs go under: the
// project file's folder for SaveFlag 0 to 2, else SavePath's.
std::string PrepareBuildBase(CBookSettings& settings);

// Loads the chapter list of the project the job was started for, with the starter's
// defaults for what the file leaves out; a failure, with the reason, when the project file
// is not there or cannot be read (the job then ends with BUILD_ERR_PROJECT_MISSING).
plat::Status LoadBuildProject(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults);

// Makes the output folder folder (base + the rest: the kind and book folders of a book, or
// the tidy job's chapter and backup folders) so that nothing is written through a planted
// link: base, the user's folder, is made as usual; each part after it is made (the last
// one only when makeLast) and entered without following a link. A failure says why (GBK):
// "<the link> 是一个链接，不会写入" for a link, else the reason it could not be made.
plat::Status MakeOutputFolder(const std::string& base, const std::string& folder, bool makeLast = true);

// The build folder root + "\" + name, or, when it exists and SaveFlag is 1 or 4, the first of
// root + "\" + name + "(2)" ... "(99)" that does not (99 when all do). With SaveFlag 2 or 5 an
// existing folder brings the message "存在,另外名字!" through the reporter; it is used anyway.
std::string ChooseBuildFolder(const std::string& root, const std::string& name, int saveFlag, BuildReporter& rep);

// The font size ("%dpt" of TextHight, 10 when it lies outside 6..16) and colour texts.
// TextHight itself is set to 10 when it was out of range.
PageStyle MakePageStyle(CBookSettings& settings);

// Names already given in one archive or folder, compared ignoring the case of A..Z. Unique()
// returns stem + ext, or stem + "(2)" + ext, "(3)" ... for a name given before, and keeps it.
class NameSet {
 public:
  bool Contains(const std::string& name) const;
  void Add(const std::string& name);
  std::string Unique(const std::string& stem, const std::string& ext);

 private:
  std::set<std::string> names_;
};

// One chapter as a book build's thread hands it to a pool thread: copies of all the work
// needs, the rules pointing into lists that outlive the pool.
struct ChapterWork {
  bool skip = false;    // a heading or index line: no file to prepare
  bool format = false;  // the scheme's rules apply to it (there are rules, it is not edit-locked)
  std::string fullPath;
  const std::vector<FixRule>* rules = nullptr;  // textRules or htmlRules, by the file's name
};
// The work items of the project's chapters, in list order.
std::vector<ChapterWork> ChapterWorks(const CBookSettings& settings, const ChapterList& chapters,
                                      const std::vector<FixRule>& textRules, const std::vector<FixRule>& htmlRules);

// Deletes folder with everything in it, but only when it lies strictly inside root (no ".."
// part, not a link itself), on up to threads threads (see plat::fs::RemoveTree). 1 when it
// is gone, 0 otherwise.
int DeleteBuildFolder(const std::string& root, const std::string& folder, unsigned threads = 1);

// A private folder beside a book's output folder, in which a build writes the whole book.
// Commit puts it in the output folder's place in one step (an earlier book there goes only
// then); a build that ends without Commit, or is killed, leaves the earlier book as it was.
// The folder is "." + the output folder's name + ".building-XXXXXX"; those that killed
// builds left behind are removed when the next build of the same output starts. Folders
// are removed on up to threads threads (0: one per core; see plat::fs::RemoveTree).
class BookStaging {
 public:
  explicit BookStaging(const std::string& output, unsigned threads = 1);
  ~BookStaging();  // removes the folder unless Commit put it in place
  BookStaging(const BookStaging&) = delete;
  BookStaging& operator=(const BookStaging&) = delete;
  bool Ok() const { return !path_.empty(); }
  // Why the folder could not be made or put in place (GBK); empty when nothing failed.
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }  // GBK, '/' separators
  // False (the earlier book kept, the staged book removed) when it could not be put in place.
  bool Commit();
  // Puts the folder Path() + "/" + inner (a name inside the private folder) in the output
  // folder's place in the same way; the private folder itself stays until destruction.
  bool CommitPart(const std::string& inner);

 private:
  bool PutInPlace(const std::string& from, bool whole);  // Place, keeping the reason of a failure
  bool Place(const std::string& from, bool whole);
  std::string output_, path_, error_;
  unsigned threads_;
};

}  // namespace book
