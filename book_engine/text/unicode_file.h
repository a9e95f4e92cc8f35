// A text file writer that produces UTF-16 little-endian files with a byte-order mark and,
// in HeaderMode 1, a length header: FF FE, ten ASCII digits (the file length minus 16,
// filled in by Close), 0D 00 0A 00.
#pragma once

#include <string>
#include <string_view>

#include "platform/fs/fs.h"

namespace book {

class CUnicodeFile {
 public:
  static constexpr std::size_t kLengthHeaderSize = 16;

  CUnicodeFile() = default;
  ~CUnicodeFile() = default;  // an unclosed file is closed without its length filled in
  CUnicodeFile(const CUnicodeFile&) = delete;
  CUnicodeFile& operator=(const CUnicodeFile&) = delete;

  // Creates (or truncates) the file at path (GBK) for writing.
  bool Open(std::string_view path);
  bool IsOpen() const { return file_.IsOpen(); }

  // mode 1: WriteUnicode(text) and Unicode = 1; any other mode: WriteAnsi(text).
  bool WriteLine(std::string_view text, int mode);
  // The ANSI bytes as they are.
  bool WriteAnsi(std::string_view text);
  // At the file start the header of HeaderMode first, then the text as UTF-16LE.
  bool WriteUnicode(std::string_view text);
  // Fills in the length digits (Unicode use in HeaderMode 1) and closes the file.
  // False when a write, the flush or the close failed.
  bool Close();

  int Unicode = 0;     // 1 once a line has been written as UTF-16
  int HeaderMode = 0;  // 0 byte-order mark only; 1 byte-order mark and length header

 private:
  plat::fs::File file_;
  bool failed_ = false;
};

}  // namespace book
