#include "book_engine/text/folder_utils.h"

#include <algorithm>

#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace book {

std::string g_HomePageUrl = kDefaultHomePageUrl;

namespace {

// The path without its trailing separators ('\\' only where a character starts).
std::string StripTrailingSeparators(std::string path) {
  while (!path.empty()) {
    std::size_t last = path.size() - 1;
    if ((path[last] == '/' || path[last] == '\\') && plat::text::IsCharStart(path, last))
      path.pop_back();
    else
      break;
  }
  return path;
}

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
  std::string p = StripTrailingSeparators(path);
  if (p.empty() || DriveDirOf(p) == p || plat::fs::IsDir(p)) return 1;
  if (!CreateDirectoryTree(DriveDirOf(p))) return 0;
  if (plat::fs::MakeDir(p)) return 1;
  return plat::fs::IsDir(p) ? 1 : 0;  // made by someone else meanwhile
}

int DeleteDirectory(const std::string& path) {
  std::string p = StripTrailingSeparators(path);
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

std::string ReadDownloaderPath() {
  plat::registry::CreateKey(kQuilloJarKey);
  auto v = plat::registry::QueryValue(kQuilloJarKey, kExePathNameValue);
  if (!v || v->type != plat::registry::ValueType::Sz) return {};
  return v->text;
}

int RunCommandLine(const std::vector<std::string>& argv) {
  if (argv.empty()) return 0;
  std::vector<std::string> os;
  os.reserve(argv.size());
  os.push_back(plat::fs::OsPath(argv[0]));
  for (std::size_t i = 1; i < argv.size(); ++i) os.push_back(plat::text::GbkToUtf8(argv[i]));
  return plat::process::StartDetached(os) ? 1 : 0;
}

void ListBoxMoveUp(IListBox& list, int index) {
  if (index < 1 || index >= list.GetCount()) return;
  std::string text = list.GetText(index);
  list.DeleteString(index);
  list.InsertString(index - 1, text);
  list.SetCurSel(index - 1);
}

void ListBoxMoveDown(IListBox& list, int index) {
  if (index < 0 || index + 1 >= list.GetCount()) return;
  std::string text = list.GetText(index);
  list.DeleteString(index);
  list.InsertString(index + 1, text);
  list.SetCurSel(index + 1);
}

void SwapListRows(IListRows& list, int a, int b) {
  int rows = list.GetRowCount();
  if (a < 0 || b < 0 || a >= rows || b >= rows || a == b) return;
  for (int col = 0; col < list.GetColumnCount(); ++col) {
    std::string textA = list.GetCellText(a, col), textB = list.GetCellText(b, col);
    int imageA = list.GetCellImage(a, col), imageB = list.GetCellImage(b, col);
    list.SetCell(a, col, textB, imageB);
    list.SetCell(b, col, textA, imageA);
  }
  long long dataA = list.GetRowData(a), dataB = list.GetRowData(b);
  list.SetRowData(a, dataB);
  list.SetRowData(b, dataA);
}

}  // namespace book
