#include "book_engine/builders/build_output.h"

#include <cstdio>

#include "book_engine/project_files/project_loader.h"
#include "book_engine/text/folder_utils.h"
#include "book_engine/text/path_split.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace book {

namespace {
bool EndsWithSeparator(const std::string& s) {
  if (s.empty()) return false;
  if (s.back() == '/') return true;
  // A '\\' ends the text as a separator only when it is not the second byte of a character.
  return s.back() == '\\' && plat::fs::ToSlashes(s).back() == '/';
}
}  // namespace

std::string PrepareBuildBase(CBookSettings& s) {
  if (!EndsWithSeparator(s.SavePath)) s.SavePath += "\\";
  return GetDriveDir(s.SaveFlag < 3 ? s.ProjectPath : s.SavePath);
}

bool LoadBuildProject(CBookSettings& s, ChapterList& chapters) {
  return GetPathType(s.ProjectPath) != 0 && LoadProject(s, chapters);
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

int DeleteBuildFolder(const std::string& root, const std::string& folder) {
  std::string r = plat::fs::ToSlashes(root), f = plat::fs::ToSlashes(folder);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  while (f.size() > 1 && f.back() == '/') f.pop_back();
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
  return DeleteDirectory(f);
}

}  // namespace book
