#include "book_engine/builders/build_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "book_engine/project_files/project_file.h"
#include "book_engine/text/folder_utils.h"
#include "book_engine/text/path_split.h"
#include "platform/fs/atomic_writer.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace book {

std::string PrepareBuildBase(CBookSettings& s) {
  s.SavePath = plat::fs::WithTrailingSeparator(s.SavePath, '\\');
  return GetDriveDir(s.SaveFlag < 3 ? s.ProjectPath : s.SavePath);
}

plat::Status LoadBuildProject(CBookSettings& s, ChapterList& chapters, const ProjectDefaults& defaults,
                              HeldProject& project) {
  const std::string missing = plat::text::Utf8ToGbk("工程文件不存在。");
  if (!project.Open(s.ProjectPath))
    return plat::Status::Fail(errno == ENOENT ? missing : plat::fs::ReadFailureReason(errno));
  if (GetPathType(project.FilePath()) == 0) return plat::Status::Fail(missing);
  return project.Load(s, chapters, defaults);
}

namespace {
std::function<void(const std::string&)>& OutputCheckedHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
}  // namespace

void SetOutputCheckedHook(std::function<void(const std::string& folder)> hook) { OutputCheckedHook() = std::move(hook); }

plat::Status MakeOutputFolder(const std::string& base, const std::string& folder, bool makeLast, OutputFolders* held,
                              const HeldProject* project) {
  // A folder that does not lie in base (none does) is taken with its own parent as base.
  const bool inside = folder.compare(0, base.size(), base) == 0;
  const std::string from = inside ? base : GetDriveDir(folder);
  const std::string rest = folder.substr(from.size());
  std::string link;
  OutputFolders reached;
  const bool made =
      project && project->Ok() && project->IsFolder(from)
          ? plat::fs::MakeDirsNoFollow(project->Folder(), from, rest, makeLast, &link, &reached.folder, &reached.parent)
          : plat::fs::MakeDirsNoFollow(from, rest, makeLast, &link, &reached.folder, &reached.parent);
  if (made) {
    reached.leaf = CPathSplit(plat::fs::StripTrailingSeparators(folder)).GetFileName();
    if (held) *held = std::move(reached);
    if (OutputCheckedHook()) OutputCheckedHook()(folder);
    return {};
  }
  const int err = errno;
  if (err == ELOOP && !link.empty()) return plat::Status::Fail(plat::fs::LinkRefusedReason(link));
  return plat::Status::Fail(plat::fs::FolderFailureReason(folder, err));
}

plat::Status StillReached(const std::string& path, const plat::fs::HeldFolder& held) {
  if (held.ReachedBy(path)) return {};
  // The deepest link on the way: what was swapped in (links the user's own folder lies
  // under are higher up).
  std::string at = plat::fs::StripTrailingSeparators(plat::fs::ToSlashes(path));
  for (; !at.empty(); at = plat::fs::StripTrailingSeparators(GetDriveDir(at))) {
    if (plat::fs::IsLink(at)) return plat::Status::Fail(plat::fs::LinkRefusedReason(at));
  }
  return plat::Status::Fail(plat::fs::ToSlashes(path) + plat::text::Utf8ToGbk(" 已被移走或替换。"));
}

std::string ChooseBuildFolder(const std::string& root, const std::string& name, int saveFlag, BuildReporter& rep,
                              const HeldProject* project) {
  // Nothing there (a file of that name counts as there).
  auto free = [&](const std::string& f) { return GetPathType(project ? project->Reach(f) : f) == 0; };
  std::string folder = root + "\\" + name;
  if (free(folder)) return folder;
  if (saveFlag == 1 || saveFlag == 4) {
    char num[16];
    for (int k = 2; k <= 99; ++k) {
      std::snprintf(num, sizeof num, "(%d)", k);
      folder = root + "\\" + name + num;
      if (free(folder) || k == 99) break;
    }
  } else if (saveFlag == 2 || saveFlag == 5) {
    static const std::string text = plat::text::Utf8ToGbk("存在,另外名字!");
    rep.Message(text);
  }
  return folder;
}

PageStyle MakePageStyle(CBookSettings& s) {
  if (s.TextHight > 16 || s.TextHight < 6) s.TextHight = 10;
  PageStyle style;
  style.FontSize = std::to_string(s.TextHight) + "pt";
  style.BackColor = FormatHtmlColor(s.BackColor);
  style.TextColor = FormatHtmlColor(s.TextColor);
  return style;
}

bool NameSet::Contains(const std::string& name) const { return names_.count(plat::text::ToLowerAscii(name)) != 0; }

void NameSet::Add(const std::string& name) { names_.insert(plat::text::ToLowerAscii(name)); }

std::string NameSet::Unique(const std::string& stem, const std::string& ext) {
  std::string name = stem + ext;
  for (int k = 2; Contains(name); ++k) name = stem + "(" + std::to_string(k) + ")" + ext;
  Add(name);
  return name;
}

std::vector<ChapterWork> ChapterWorks(const CBookSettings& settings, const ChapterList& chapters,
                                      const std::vector<FixRule>& textRules, const std::vector<FixRule>& htmlRules,
                                      const HeldProject* project) {
  const bool formatAny = settings.GetFixRuleCount() != 0;
  std::vector<ChapterWork> works(chapters.size());
  for (std::size_t k = 0; k < chapters.size(); ++k) {
    const ChapterItem& c = chapters[k];
    ChapterWork& w = works[k];
    w.skip = c.FileType == FILETYPE_HEADING2 || c.FileType == FILETYPE_INDEX2;
    w.fullPath = settings.GetFullPath(c.FileName);
    w.readPath = project ? project->Reach(w.fullPath) : w.fullPath;
    w.format = formatAny && !c.IsEditLocked();
    w.rules = IsHtmlName(w.fullPath) ? &htmlRules : &textRules;
  }
  return works;
}

int DeleteBuildFolder(const std::string& root, const std::string& folder, unsigned threads) {
  const std::string r = plat::fs::ToSlashes(plat::fs::StripTrailingSeparators(root));
  const std::string f = plat::fs::ToSlashes(plat::fs::StripTrailingSeparators(folder));
  if (r.empty() || f.size() <= r.size() + 1 || f.compare(0, r.size(), r) != 0 || f[r.size()] != '/') return 0;
  std::string rest = f.substr(r.size() + 1);
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return 0;
    start = end + 1;
  }
  if (plat::fs::IsLink(f)) return 0;
  return plat::fs::RemoveTree(f, threads) ? 1 : 0;
}

namespace {

// Takes the lock of the private folder name in parent: an exclusive lock (flock) on the folder,
// without waiting. The build that made the folder holds it while the folder is its own, and the
// system lets it go when that process ends, however it ends: a private folder whose lock can be
// taken was left behind by a build that has ended. The descriptor holds the lock; none, with
// errno (EWOULDBLOCK while another holds it), when it cannot be taken.
plat::fs::UniqueFd LockPrivate(const plat::fs::HeldFolder& parent, const std::string& name) {
  plat::fs::UniqueFd fd(
      ::openat(parent.Fd(), plat::fs::OsPath(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) fd.reset();
  return fd;
}

}  // namespace

BookStaging::BookStaging(const plat::fs::HeldFolder& parent, const std::string& leaf, const std::string& shown,
                         unsigned threads)
    : parent_(parent), leaf_(leaf), shown_(shown), threads_(threads) {
  const std::string prefix = "." + leaf_ + ".building-";
  // What builds that have ended left behind goes; a running build's folder (its lock held)
  // stays, and so does one whose lock this file system cannot take.
  if (auto entries = parent_.List()) {
    for (const auto& e : *entries)
      if (e.kind == plat::fs::Kind::Dir && !e.isLink && e.name.size() == prefix.size() + 6 &&
          e.name.compare(0, prefix.size(), prefix) == 0)
        if (const plat::fs::UniqueFd ended = LockPrivate(parent_, e.name)) parent_.RemoveTree(e.name, threads_);
  }
  // The new folder is locked before it is used. Another build's clean-up may take its lock
  // in the moment before (and then removes the folder, still empty): a new one is made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!parent_.MakePrivate(prefix, &name_)) break;
    lock_ = LockPrivate(parent_, name_);
    const bool taken = lock_ ? !parent_.Names(name_, lock_.get()) : errno == ENOENT || errno == EWOULDBLOCK;
    if (taken) {
      lock_.reset();
      name_.clear();
      continue;
    }
    // Without a lock (a file system that has none) the folder is used unlocked.
    held_ = parent_.Enter(name_, false);
    break;
  }
  if (!held_.Ok()) error_ = plat::fs::WriteFailureReason(errno);
}

BookStaging::~BookStaging() {
  if (!name_.empty()) parent_.RemoveTree(name_, threads_);
}

bool BookStaging::Commit() { return Ok() && Place(parent_, name_, true); }

bool BookStaging::CommitPart(const std::string& inner) {
  return Ok() && !inner.empty() && inner.find('/') == std::string::npos && Place(held_, inner, false);
}

// Puts the folder fromName of from in the output's place. When it is the private folder
// itself (whole), it is gone once placed (name_ cleared); an earlier book exchanged into its
// place is removed with it by the destructor.
bool BookStaging::Place(const plat::fs::HeldFolder& from, const std::string& fromName, bool whole) {
  auto fail = [&](int errnum) {
    error_ = errnum == ELOOP     ? plat::fs::LinkRefusedReason(shown_)
             : errnum == ENOTDIR ? plat::fs::FileInTheWayReason(shown_)
                                 : plat::fs::WriteFailureReason(errnum);
    return false;
  };
  // The book's folder is the user's, with the usual mode: not the private 0700 that the
  // staging folder had while it was built.
  if (!from.Chmod(fromName, 0777 & ~plat::fs::ProcessUmask())) return fail(errno);
  if (parent_.IsLink(leaf_)) return fail(ELOOP);
  const plat::fs::Kind there = parent_.KindOf(leaf_);
  if (there == plat::fs::Kind::None) {
    if (!from.Rename(fromName, parent_, leaf_)) return fail(errno);
    if (whole) name_.clear();
    return true;
  }
  if (there != plat::fs::Kind::Dir) return fail(ENOTDIR);
  // The earlier book goes into the private folder, which the destructor removes.
  if (from.Exchange(fromName, parent_, leaf_)) return true;
  // No exchange on this file system: the earlier book steps aside for a moment.
  const std::string aside = name_ + ".old";
  if (!parent_.Rename(leaf_, aside)) return fail(errno);
  if (!from.Rename(fromName, parent_, leaf_)) {
    const int err = errno;
    parent_.Rename(aside, leaf_);
    return fail(err);
  }
  if (whole) name_.clear();
  parent_.RemoveTree(aside, threads_);
  return true;
}

}  // namespace book
