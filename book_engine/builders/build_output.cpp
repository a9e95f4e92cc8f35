#include "book_engine/builders/build_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "book_engine/project_files/project_file.h"
#include "book_engine/project_model/project_loader.h"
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

plat::Status LoadBuildProject(CBookSettings& s, ChapterList& chapters, const ProjectDefaults& defaults) {
  if (GetPathType(s.ProjectPath) == 0) return plat::Status::Fail(plat::text::Utf8ToGbk("工程文件不存在。"));
  return LoadProjectFile(s, chapters, defaults);
}

plat::Status MakeOutputFolder(const std::string& base, const std::string& folder, bool makeLast) {
  // A folder that does not lie in base (none does) is taken with its own parent as base.
  const bool inside = folder.compare(0, base.size(), base) == 0;
  const std::string from = inside ? base : GetDriveDir(folder);
  std::string link;
  if (plat::fs::MakeDirsNoFollow(from, folder.substr(from.size()), makeLast, &link)) return {};
  if (errno == ELOOP && !link.empty()) return plat::Status::Fail(link + plat::text::Utf8ToGbk(" 是一个链接，不会写入"));
  return plat::Status::Fail(plat::fs::WriteFailureReason(errno));
}

std::string ChooseBuildFolder(const std::string& root, const std::string& name, int saveFlag, BuildReporter& rep) {
  std::string folder = root + "\\" + name;
  if (GetPathType(folder) == 0) return folder;  // nothing there (a file of that name counts as there)
  if (saveFlag == 1 || saveFlag == 4) {
    char num[16];
    for (int k = 2; k <= 99; ++k) {
      std::snprintf(num, sizeof num, "(%d)", k);
      folder = root + "\\" + name + num;
      if (GetPathType(folder) == 0 || k == 99) break;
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
                                      const std::vector<FixRule>& textRules, const std::vector<FixRule>& htmlRules) {
  const bool formatAny = settings.GetFixRuleCount() != 0;
  std::vector<ChapterWork> works(chapters.size());
  for (std::size_t k = 0; k < chapters.size(); ++k) {
    const ChapterItem& c = chapters[k];
    ChapterWork& w = works[k];
    w.skip = c.FileType == FILETYPE_HEADING2 || c.FileType == FILETYPE_INDEX2;
    w.fullPath = settings.GetFullPath(c.FileName);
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

// Exchanges two paths in one step (both must exist); false where the file system cannot.
bool ExchangePaths(const std::string& a, const std::string& b) {
#ifdef SYS_renameat2
  constexpr unsigned kExchange = 1u << 1;  // RENAME_EXCHANGE
  return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kExchange) == 0;
#else
  errno = ENOSYS;
  return false;
#endif
}

}  // namespace

BookStaging::BookStaging(const std::string& output, unsigned threads)
    : output_(plat::fs::ToSlashes(plat::fs::StripTrailingSeparators(output))), threads_(threads) {
  const std::size_t slash = output_.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : output_.substr(0, slash == 0 ? 1 : slash);
  const std::string prefix = "." + output_.substr(slash == std::string::npos ? 0 : slash + 1) + ".building-";
  if (!CreateDirectoryTree(parent)) {
    error_ = plat::fs::WriteFailureReason(errno);
    return;
  }
  if (auto entries = plat::fs::ListDir(parent)) {
    for (const auto& e : *entries)
      if (e.kind == plat::fs::Kind::Dir && !e.isLink && e.name.size() == prefix.size() + 6 &&
          e.name.compare(0, prefix.size(), prefix) == 0)
        plat::fs::RemoveTree(parent + "/" + e.name, threads_);
  }
  std::string templ = plat::fs::OsPath(parent + "/" + prefix + "XXXXXX");
  if (::mkdtemp(templ.data()))
    path_ = parent + "/" + prefix + templ.substr(templ.size() - 6);
  else
    error_ = plat::fs::WriteFailureReason(errno);
}

BookStaging::~BookStaging() {
  if (!path_.empty()) plat::fs::RemoveTree(path_, threads_);
}

bool BookStaging::Commit() { return !path_.empty() && PutInPlace(path_, true); }

bool BookStaging::CommitPart(const std::string& inner) {
  return !path_.empty() && !inner.empty() && inner.find('/') == std::string::npos && PutInPlace(path_ + "/" + inner, false);
}

bool BookStaging::PutInPlace(const std::string& fromPath, bool whole) {
  if (Place(fromPath, whole)) return true;
  error_ = plat::fs::WriteFailureReason(errno);
  return false;
}

// Puts the folder from in the output's place. When from is the private folder itself (whole),
// it is gone once placed (path_ cleared); an earlier book exchanged into its place is removed
// with it by the destructor.
bool BookStaging::Place(const std::string& fromPath, bool whole) {
  const std::string from = plat::fs::OsPath(fromPath), to = plat::fs::OsPath(output_);
  // The book's folder is the user's, with the usual mode: not the private 0700 that the
  // staging folder had while it was built.
  if (::chmod(from.c_str(), 0777 & ~plat::fs::ProcessUmask()) != 0) return false;
  bool placed = false;
  if (!plat::fs::Exists(output_)) {
    placed = ::rename(from.c_str(), to.c_str()) == 0;
    if (placed && whole) path_.clear();
  } else if (plat::fs::IsDir(output_) && !plat::fs::IsLink(output_) && ExchangePaths(from, to)) {
    placed = true;  // the earlier book is now in the private folder, which the destructor removes
  } else if (plat::fs::IsDir(output_) && !plat::fs::IsLink(output_)) {
    // No exchange on this file system: the earlier book steps aside for a moment.
    const std::string aside = path_ + ".old";
    if (::rename(to.c_str(), plat::fs::OsPath(aside).c_str()) == 0) {
      placed = ::rename(from.c_str(), to.c_str()) == 0;
      if (placed) {
        if (whole) path_.clear();
        plat::fs::RemoveTree(aside, threads_);
      } else {
        ::rename(plat::fs::OsPath(aside).c_str(), to.c_str());
      }
    }
  }
  return placed;
}

}  // namespace book
