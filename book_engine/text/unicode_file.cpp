/*
 * Writes text through one file handle, either as its own bytes or as UTF-16LE, and remembers a
 * failed write in failed_ until Close reports it. The header goes out with the first UTF-16 write
 * at offset 0, and Close goes back to fill in its digits, so HeaderMode must not change between
 * the two.
 */
#include "book_engine/text/unicode_file.h"

#include <cstdio>

#include "book_engine/text/encodings.h"

namespace book {

bool CUnicodeFile::Open(std::string_view path) {
  Unicode = 0;
  failed_ = false;
  return file_.Open(path, "wb");
}

bool CUnicodeFile::WriteLine(std::string_view text, int mode) {
  if (mode == 1) {
    bool ok = WriteUnicode(text);
    Unicode = 1;
    return ok;
  }
  return WriteAnsi(text);
}

bool CUnicodeFile::WriteAnsi(std::string_view text) {
  if (!file_.Write(text)) failed_ = true;
  return !failed_;
}

bool CUnicodeFile::WriteUnicode(std::string_view text) {
  if (!file_.IsOpen()) return false;
  if (file_.Tell() == 0) {
    std::string head("\xFF\xFE", 2);
    if (HeaderMode == 1) head += std::string("0000000000\r\0\n\0", 14);
    if (!file_.Write(head)) failed_ = true;
  }
  if (!file_.Write(AnsiToUtf16LE(text))) failed_ = true;
  return !failed_;
}

bool CUnicodeFile::Close() {
  if (!file_.IsOpen()) return false;
  bool ok = !failed_;
  if (Unicode == 1 && HeaderMode == 1) {
    std::int64_t p = file_.Tell();
    char digits[32];
    long long n = p < static_cast<std::int64_t>(kLengthHeaderSize) ? 0 : p - static_cast<long long>(kLengthHeaderSize);
    std::snprintf(digits, sizeof digits, "%010lld", n);
    // Offset 2 skips the byte-order mark; the digits replace the ten zeros, so a 40-byte file gets
    // "0000000024".
    ok = p >= 0 && file_.Seek(2) && file_.Write(digits, 10) && ok;
  }
  ok = file_.Close() && ok;
  failed_ = false;
  return ok;
}

}  // namespace book
