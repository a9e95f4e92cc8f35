// A path and its parts: drive ("E:"), directory (ending in its last '\\' or '/'), file name
// and extension (from the last '.' after the directory). GBK-aware: the second byte of a
// two-byte character is never a separator or a dot.
#pragma once

#include <cstddef>
#include <string>

namespace book {

class CPathSplit {
 public:
  explicit CPathSplit(std::string path) : Path(std::move(path)) {}

  void Split();
  std::string GetDrive();
  std::string GetDir();          // drive and directory
  std::string GetPathNoExt();    // drive, directory and file name
  std::string GetExt();          // extension with its dot, or empty
  std::string GetTitle();        // file name without extension
  std::string GetFileName();     // file name with extension
  int Exists();                  // 1 when a file or folder is there (one trailing separator removed)

  // The directory holds up to the longest path Linux takes (a folder deeper than 255 bytes
  // is common there); the file name and extension up to 255 bytes.
  static constexpr std::size_t kMaxDir = 4095;

  std::string Path;
  // Parts, each cut to its field's size (2, kMaxDir, 255, 255 bytes) at a character boundary.
  std::string Drive, Dir, Fname, Ext;
};

// Drive and directory of a path (as CPathSplit::GetDir).
std::string GetDriveDir(const std::string& path);
// True for a web page by its name (".htm" or ".html", any case): the scheme's HTML rules and
// the HTML reading of a chapter file apply to it.
bool IsHtmlName(const std::string& path);

}  // namespace book
