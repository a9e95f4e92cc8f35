/*
 * Cuts a path into drive, directory, name and extension in one scan that steps by GBK character.
 * The getters that return parts run Split again on each call, so a change to Path takes effect at
 * the next one; the part fields themselves stay empty until then.
 */
#include "book_engine/text/path_split.h"

#include "platform/fs/fs.h"
#include "platform/text/gbk.h"

namespace book {

using plat::text::CutAtChar;
using plat::text::NextChar;

void CPathSplit::Split() {
  const std::string& p = Path;
  std::size_t start = 0;
  Drive.clear();
  // A lead byte in front would make the colon half of a character, not a drive mark.
  if (p.size() >= 2 && p[1] == ':' && !plat::text::IsLeadByte(static_cast<unsigned char>(p[0]))) {
    Drive = p.substr(0, 2);
    start = 2;
  }
  // Last separator and last dot, at character starts only.
  std::size_t lastSep = std::string::npos, lastDot = std::string::npos;
  for (std::size_t i = start; i < p.size(); i = NextChar(p, i)) {
    if (p[i] == '\\' || p[i] == '/') lastSep = i;
    else if (p[i] == '.') lastDot = i;
  }
  std::size_t nameStart = lastSep == std::string::npos ? start : lastSep + 1;
  // A dot inside a folder name starts no extension: "E:\a.b\c" has the name "c" and an empty
  // extension. A name such as ".txt" is all extension, with an empty title.
  if (lastDot != std::string::npos && lastDot < nameStart) lastDot = std::string::npos;
  std::size_t extStart = lastDot == std::string::npos ? p.size() : lastDot;
  Dir = std::string(CutAtChar(std::string_view(p).substr(start, nameStart - start), kMaxDir));
  Fname = std::string(CutAtChar(std::string_view(p).substr(nameStart, extStart - nameStart), 255));
  Ext = std::string(CutAtChar(std::string_view(p).substr(extStart), 255));
}

std::string CPathSplit::GetDrive() { Split(); return Drive; }
std::string CPathSplit::GetDir() { Split(); return Drive + Dir; }
std::string CPathSplit::GetPathNoExt() { Split(); return Drive + Dir + Fname; }
std::string CPathSplit::GetExt() { Split(); return Ext; }
std::string CPathSplit::GetTitle() { Split(); return Fname; }
std::string CPathSplit::GetFileName() { Split(); return Fname + Ext; }

int CPathSplit::Exists() {
  return plat::fs::Exists(plat::fs::StripTrailingSeparators(Path)) ? 1 : 0;
}

std::string GetDriveDir(const std::string& path) { return CPathSplit(path).GetDir(); }

bool IsHtmlName(const std::string& path) {
  const std::string ext = plat::text::ToLowerAscii(CPathSplit(path).GetExt());
  return ext == ".html" || ext == ".htm";
}

}  // namespace book
