/*
 * Converts text between GBK or BIG5 bytes, UTF-16 and UTF-8. Each code page has a pair of lookup
 * tables, filled through iconv when first needed and only read afterwards; Decode, Encode and the
 * single-character calls look up in them. UTF-8 is worked out from its bits without tables. GBK
 * and UTF-8 meet in UTF-16, so those conversions run two steps unless the text is plain ASCII.
 */
#include "platform/text/codepage.h"

#include <iconv.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/text/gbk.h"

namespace plat::text {
namespace {

// Holds both directions of one code page. Zero means "no mapping" in either vector, so NUL cannot
// be told from a gap here; Decode and Encode pass it through their ASCII branches instead.
struct Table {
  std::vector<char16_t> toUnit;       // indexed by code (0..0xFFFF)
  std::vector<std::uint16_t> toCode;  // indexed by unit
  Table() : toUnit(0x10000, 0), toCode(0x10000, 0) {}
  void Set(std::uint16_t code, char16_t unit) {
    // The first mapping of a code stays, so the order in which the tables are filled sets the
    // priority.
    if (toUnit[code]) return;
    toUnit[code] = unit;
    // Several codes may decode to one unit; encoding gives the code that was set first.
    if (!toCode[unit]) toCode[unit] = code;
  }
};

// Decode one code with iconv; 0 when iconv rejects it or it leaves the BMP.
char16_t IconvOne(iconv_t cd, std::uint16_t code) {
  // A two-byte code goes in lead byte first: 0xB0A1 becomes B0 A1.
  char in[2];
  std::size_t inLen;
  if (code < 0x100) { in[0] = static_cast<char>(code); inLen = 1; }
  else { in[0] = static_cast<char>(code >> 8); in[1] = static_cast<char>(code & 0xFF); inLen = 2; }
  char out[8];
  char* ip = in;
  char* op = out;
  std::size_t outLen = sizeof out;
  // Puts the converter back to its initial state, so that an earlier rejected code cannot affect
  // this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &inLen, &op, &outLen) == static_cast<std::size_t>(-1) || inLen != 0) return 0;
  if (op - out != 2) return 0;  // a surrogate pair or nothing
  auto u = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
  return u;
}

void FillFrom(Table& t, const char* charset) {
  iconv_t cd = iconv_open("UTF-16LE", charset);
  // When iconv does not know the charset, the table keeps just what was set before.
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      auto code = static_cast<std::uint16_t>((lead << 8) | trail);
      if (t.toUnit[code]) continue;
      char16_t u = IconvOne(cd, code);
      // A replacement character is not stored, so the code stays a gap and decodes to '?'.
      if (u && u != 0xFFFD) t.Set(code, u);
    }
  iconv_close(cd);
}

// The order of the steps matters, as the first mapping wins: the fixed ranges come before the
// iconv charsets, and GB18030 last fills only what CP936 left empty.
std::unique_ptr<Table> Build936() {
  auto t = std::make_unique<Table>();
  for (unsigned c = 0; c < 0x80; ++c) t->Set(static_cast<std::uint16_t>(c), static_cast<char16_t>(c));
  // Set before any two-byte code, so the euro sign encodes to the single byte 0x80.
  t->Set(0x80, u'\u20AC');
  // User-defined areas, mapped to the private-use area in Windows' order.
  char16_t pua = 0xE000;
  // The counter runs on through the three areas, so their order fixes each unit. This one has 6
  // leads of 94 trails, 564 codes, and takes U+E000 to U+E233.
  for (unsigned lead = 0xAA; lead <= 0xAF; ++lead)
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) t->Set(static_cast<std::uint16_t>((lead << 8) | trail), pua++);
  // 7 leads of 94 trails take the next 658 units, U+E234 to U+E4C5.
  for (unsigned lead = 0xF8; lead <= 0xFE; ++lead)
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) t->Set(static_cast<std::uint16_t>((lead << 8) | trail), pua++);
  for (unsigned lead = 0xA1; lead <= 0xA7; ++lead)
    for (unsigned trail = 0x40; trail <= 0xA0; ++trail) {
      // 0x7F is no trail byte and must not use up a unit; the 7 leads of 96 trails then end at
      // U+E765.
      if (trail == 0x7F) continue;
      t->Set(static_cast<std::uint16_t>((lead << 8) | trail), pua++);
    }
  FillFrom(*t, "CP936");
  FillFrom(*t, "GB18030");
  return t;
}

std::unique_ptr<Table> Build950() {
  auto t = std::make_unique<Table>();
  for (unsigned c = 0; c < 0x80; ++c) t->Set(static_cast<std::uint16_t>(c), static_cast<char16_t>(c));
  FillFrom(*t, "CP950");
  return t;
}

const Table& Get(CodePage cp) {
  // call_once lets several threads ask for a table first at the same time. The tables live until
  // the program ends, so the pointer from CodeToUnitTable stays valid until then.
  static std::once_flag once936, once950;
  static std::unique_ptr<Table> t936, t950;
  if (cp == CodePage::Big5) {
    std::call_once(once950, [] { t950 = Build950(); });
    return *t950;
  }
  std::call_once(once936, [] { t936 = Build936(); });
  return *t936;
}

}  // namespace

char16_t CodeToUnit(CodePage cp, std::uint16_t code) { return Get(cp).toUnit[code]; }
const char16_t* CodeToUnitTable(CodePage cp) { return Get(cp).toUnit.data(); }

std::uint16_t UnitToCode(CodePage cp, char16_t unit) {
  if (unit == 0) return 0;
  return Get(cp).toCode[unit];
}

std::u16string Decode(CodePage cp, std::string_view s) {
  const Table& t = Get(cp);
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) { out.push_back(b); ++i; continue; }
    if (IsLeadByte(b)) {
      if (i + 1 >= s.size()) { out.push_back(u'?'); ++i; continue; }
      // The second byte is taken whatever it is, so a pair without a mapping uses up both bytes
      // and gives one '?'.
      auto code = static_cast<std::uint16_t>((b << 8) | static_cast<unsigned char>(s[i + 1]));
      char16_t u = t.toUnit[code];
      out.push_back(u ? u : u'?');
      i += 2;
      continue;
    }
    char16_t u = t.toUnit[b];  // 0x80 (euro in 936) or 0xFF
    out.push_back(u ? u : u'?');
    ++i;
  }
  return out;
}

std::string Encode(CodePage cp, std::u16string_view units) {
  const Table& t = Get(cp);
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    if (u < 0x80) { out.push_back(static_cast<char>(u)); continue; }
    std::uint16_t code = t.toCode[u];
    // Each half of a surrogate pair lands here, so a character beyond U+FFFF gives two '?'.
    if (!code) { out.push_back('?'); continue; }
    if (code < 0x100) out.push_back(static_cast<char>(code));
    else { out.push_back(static_cast<char>(code >> 8)); out.push_back(static_cast<char>(code & 0xFF)); }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) { out.push_back(b); ++i; continue; }
    // 0xC0 and 0xC1 could only begin overlong forms and, like stray continuation bytes, get length
    // 0.
    int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
    // Bytes from 0xF5 up were counted as three-byte leads above; this refuses them.
    if (b >= 0xF5) len = 0;
    char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms, encoded surrogates and values above U+10FFFF: E0 80 AF would
    // otherwise decode to '/'.
    if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    // Only one byte is skipped, so a good character after a broken lead survives: E4 41 gives
    // U+FFFD and then 'A'.
    if (!ok) { out.push_back(u'\uFFFD'); ++i; continue; }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Only a high half directly followed by a low half is joined; a half on its own becomes
    // U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) { out.push_back(static_cast<char>(0xC0 | (cp >> 6))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
    else if (cp < 0x10000) {
      // U+4E2D splits into 4, 38 and 2D (hex) and gives E4 B8 AD.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  // Plain ASCII passes through unchanged, which is the common case for paths.
  bool ascii = true;
  for (char c : gbk) if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  // Returning here also avoids building the table for a program that meets only ASCII.
  if (ascii) return std::string(gbk);
  return Utf16ToUtf8(Decode(CodePage::Gbk, gbk));
}

std::string Utf8ToGbk(std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(utf8);
  // A malformed byte becomes U+FFFD in the first step and '?' in the second, since the table holds
  // no code for U+FFFD.
  return Encode(CodePage::Gbk, Utf8ToUtf16(utf8));
}

std::string G(std::u8string_view utf8) {
  // A u8 literal has its own character type since C++20; its bytes may be read as char without a
  // copy.
  return Utf8ToGbk(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}
std::string G(std::string_view utf8) { return Utf8ToGbk(utf8); }

}  // namespace plat::text
