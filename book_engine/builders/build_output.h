// What the book builders share: the base folder of a build, the choice of a build
// folder beside earlier builds, the page style, unique entry names, and removal of a build
// folder that stays inside its root.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "book_engine/builders/book_pages.h"
#include "book_engine/builders/build_job.h"
#include "book_engine/project_model/held_project.h"
#include "book_engine/records/book_settings.h"
#include "platform/fs/held_folder.h"
#include "platform/status/status.h"

namespace book {

// Gives SavePath its trailing separator and returns the folder the outputs go under: the
// project file's folder for SaveFlag 0 to 2, else SavePath's.
std::string PrepareBuildBase(CBookSettings& settings);

// Loads the chapter list of the project the job was started for, with the starter's
// defaults for what the file leaves out; a failure, with the reason, when the project file
// is not there or cannot be read (the job then ends with BUILD_ERR_PROJECT_MISSING). The
// project's folder is opened first and held in project: the file is read through it, and
// the job reaches what it makes or reads under that folder from it (MakeOutputFolder,
// ChapterWorks), never by the folder's path again.
plat::Status LoadBuildProject(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults,
                              HeldProject& project);

// The output folders as their check reached them, held open: every later create, rename,
// exchange and removal in them goes through these descriptors, never their paths again.
struct OutputFolders {
  plat::fs::HeldFolder parent;  // the folder that folder lies in (a book's kind folder)
  plat::fs::HeldFolder folder;  // folder itself; not held while it is still to be made
  std::string leaf;             // folder's name in parent (GBK)
};

// Makes the output folder folder (base + the rest: the kind and book folders of a book, or
// the tidy job's chapter and backup folders) so that nothing is written through a planted
// link: base, the user's folder, is made as usual; each part after it is made (the last
// one only when makeLast) and entered without following a link. A failure says why (GBK):
// "<the link> 是一个链接，不会写入" for a link, else the reason it could not be made. What
// was reached goes to *held, for the job to use from then on. When base is the folder of
// the project that the job holds (project), it is neither made nor opened by its path: the
// parts after it are made and entered from the held folder.
plat::Status MakeOutputFolder(const std::string& base, const std::string& folder, bool makeLast = true,
                              OutputFolders* held = nullptr, const HeldProject* project = nullptr);
// Whether the output folder's path still reaches the folder the job held and wrote into, so
// that the last record may name the book by that path (查看成果 opens it). A failure says why
// (GBK): "<the link> 是一个链接，不会写入" when a link was swapped in at the path or above it
// after the check (the deepest one is named), else that the folder was moved or replaced.
plat::Status StillReached(const std::string& path, const plat::fs::HeldFolder& held);
// A test's seam between the check and the use: when set, MakeOutputFolder calls it with the
// folder's path after a successful check. Set it only while no job runs.
void SetOutputCheckedHook(std::function<void(const std::string& folder)> hook);

// The build folder root + "\" + name, or, when it exists and SaveFlag is 1 or 4, the first of
// root + "\" + name + "(2)" ... "(99)" that does not (99 when all do). With SaveFlag 2 or 5 an
// existing folder brings the message "存在,另外名字!" through the reporter; it is used anyway.
// What is there under the project's folder is looked at through project, when given.
std::string ChooseBuildFolder(const std::string& root, const std::string& name, int saveFlag, BuildReporter& rep,
                              const HeldProject* project = nullptr);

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
  std::string fullPath;  // the chapter's file as the project names it, for the records
  std::string readPath;  // the path it is read by: through the held project folder when it lies under it
  const std::vector<FixRule>* rules = nullptr;  // textRules or htmlRules, by the file's name
};
// The work items of the project's chapters, in list order; their files under the project's
// folder are read through project when it is given.
std::vector<ChapterWork> ChapterWorks(const CBookSettings& settings, const ChapterList& chapters,
                                      const std::vector<FixRule>& textRules, const std::vector<FixRule>& htmlRules,
                                      const HeldProject* project = nullptr);

// Deletes folder with everything in it, but only when it lies strictly inside root (no ".."
// part, not a link itself), on up to threads threads (see plat::fs::RemoveTree). 1 when it
// is gone, 0 otherwise.
int DeleteBuildFolder(const std::string& root, const std::string& folder, unsigned threads = 1);

// A private folder beside a book's output folder, in which a build writes the whole book.
// Commit puts it in the output folder's place in one step (an earlier book there goes only
// then); a build that ends without Commit, or is killed, leaves the earlier book as it was.
// The folder is "." + the output folder's name + ".building-XXXXXX", made in the output's
// held parent and locked (flock) for the staging's life; those that builds which have ended
// left behind (killed builds: their lock is free) are removed when the next build of the same
// output starts, while a running build's stays. Everything it makes, exchanges and removes
// goes through the parent's descriptor and its own. Folders are removed on up to threads threads (0: one per core;
// see plat::fs::RemoveTree).
class BookStaging {
 public:
  // parent: the output's folder as its check holds it (it must outlive the staging); leaf:
  // the output's name in it; shown: the output's path, for messages.
  BookStaging(const plat::fs::HeldFolder& parent, const std::string& leaf, const std::string& shown,
              unsigned threads = 1);
  ~BookStaging();  // removes the folder unless Commit put it in place
  BookStaging(const BookStaging&) = delete;
  BookStaging& operator=(const BookStaging&) = delete;
  bool Ok() const { return held_.Ok(); }
  // Why the folder could not be made or put in place (GBK); empty when nothing failed.
  const std::string& Error() const { return error_; }
  // A path that reaches the private folder through its descriptor, for the writers that
  // take paths (GBK, '/' separators).
  std::string Path() const { return held_.PathOf(); }
  // The private folder itself.
  const plat::fs::HeldFolder& Folder() const { return held_; }
  // False (the earlier book kept, the staged book removed) when it could not be put in place.
  bool Commit();
  // Puts the folder inner (a name inside the private folder) in the output folder's place
  // in the same way; the private folder itself stays until destruction.
  bool CommitPart(const std::string& inner);

 private:
  bool Place(const plat::fs::HeldFolder& from, const std::string& fromName, bool whole);
  const plat::fs::HeldFolder& parent_;
  plat::fs::HeldFolder held_;
  plat::fs::UniqueFd lock_;  // holds the private folder's lock (none where the file system has no locks)
  std::string leaf_, shown_, name_, error_;  // name_: the private folder's name in parent_
  unsigned threads_;
};

}  // namespace book
