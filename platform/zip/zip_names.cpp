/*
 * Turns entry names into their stored form and back, without shared state. A writer passes
 * StoredName's result to UnicodePathField, since the CRC must cover the very bytes that go into
 * the header; DecodeEntryName checks that CRC when reading.
 */
#include <zlib.h>

#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/zip/zip.h"

namespace plat::zip {

namespace {
constexpr unsigned kUnicodePathId = 0x7075;
constexpr unsigned kUtf8Flag = 0x800;

// Low byte first, as ZIP fields are: 0x7075 becomes the bytes 75 70.
void Put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
unsigned Get16(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]) | (static_cast<unsigned>(static_cast<unsigned char>(s[i + 1])) << 8);
}
std::uint32_t Crc(std::string_view s) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}
bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}
}  // namespace

// A backslash byte can also be the second half of a GBK character, so a plain byte replacement
// would corrupt such names.
std::string StoredName(std::string_view gbkName) { return plat::fs::ToSlashes(gbkName); }

std::string UnicodePathField(std::string_view storedName) {
  if (IsAscii(storedName)) return {};
  std::string utf8 = plat::text::GbkToUtf8(storedName);
  std::string f;
  Put16(f, kUnicodePathId);
  // The 5 counts the version byte and the CRC. A name of 7 UTF-8 bytes gives length 12 and a field
  // of 16 bytes.
  Put16(f, static_cast<unsigned>(5 + utf8.size()));
  f.push_back(1);  // version
  Put32(f, Crc(storedName));
  f += utf8;
  return f;
}

std::string DecodeEntryName(std::string_view rawName, std::string_view extra, unsigned flags) {
  // Walk the extra field's blocks; a block that runs past the end ends the walk.
  for (std::size_t i = 0; i + 4 <= extra.size();) {
    unsigned id = Get16(extra, i), len = Get16(extra, i + 2);
    // The loop condition guarantees 4 bytes from i on, so the subtraction cannot wrap.
    if (len > extra.size() - i - 4) break;
    std::string_view data = extra.substr(i + 4, len);
    if (id == kUnicodePathId && data.size() >= 5 && data[0] == 1) {
      std::uint32_t crc = static_cast<unsigned char>(data[1]) | (static_cast<unsigned char>(data[2]) << 8) |
                          (static_cast<unsigned char>(data[3]) << 16) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(data[4])) << 24);
      // A field left behind after the stored name was changed fails this test and is passed over.
      if (crc == Crc(rawName)) return plat::text::Utf8ToGbk(data.substr(5));
    }
    i += 4 + len;
  }
  if (flags & kUtf8Flag) return plat::text::Utf8ToGbk(rawName);
  return std::string(rawName);
}

}  // namespace plat::zip
