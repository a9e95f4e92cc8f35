#include "book_engine/text/folder_utils.h"

#include <algorithm>

#include "platform/fs/fs.h"
#include "platform/text/gbk.h"

namespace book {

namespace {

// The drive and directory part of a path, not limited in length as CPathSplit's fields are.
std::string DriveDirOf(const std::string& p) {
  std::size_t slash = plat::text::FindLastByte(p, '/'), back = plat::text::FindLastByte(p, '\\');
  std::size_t pos = slash == std::string::npos ? back : back == std::string::npos ? slash : std::max(slash, back);
  if (pos != std::string::npos) return p.substr(0, pos + 1);
  if (p.size() >= 2 && p[1] == ':') return p.substr(0, 2);
  return {};
}

}  // namespace

int CreateDirectoryTree(const std::string& path) {
  std::string p = plat::fs::StripTrailingSeparators(path);
  if (p.empty() || DriveDirOf(p) == p) return 1;  // nothing to make, or a drive alone
  return plat::fs::MakeDirs(p) ? 1 : 0;
}

int DeleteDirectory(const std::string& path) {
  std::string p = plat::fs::StripTrailingSeparators(path);
  if (p.empty()) return 0;
  return plat::fs::RemoveTree(p) ? 1 : 0;
}

int GetPathType(const std::string& path) {
  switch (plat::fs::GetKind(path)) {
    case plat::fs::Kind::Dir: return -1;
    case plat::fs::Kind::File: return 1;
    case plat::fs::Kind::None: break;
  }
  return plat::fs::IsLink(path) ? 1 : 0;  // a dangling link is still an entry
}

int IsDirectory(const std::string& path) { return plat::fs::IsDir(path) ? 1 : 0; }

std::string GetCurrentDir() { return plat::fs::CurrentDir(); }

std::string GetModuleDir() { return plat::fs::ModuleDir(); }

}  // namespace book
