#include "book_engine/text/encodings.h"

#include <cstdint>

#include "platform/text/codepage.h"

namespace book {

using plat::text::CodePage;

namespace {

// Walks by character: a byte up to 0x7F alone, a byte of 0x80 or more with the byte after
// it. A lone high byte at the end gives '?'. With TextMode the walk skips every CR that an
// LF follows, as if it went over the text a text-mode read gives (a CR LF inside a
// character's two bytes included). The result begins with `room` zero bytes.
template <bool BigEndian, bool TextMode>
std::string AnsiToUtf16(std::string_view s, std::size_t room = 0) {
  const char16_t* table = plat::text::CodeToUnitTable(CodePage::Gbk);
  const std::size_t n = s.size();
  auto skipped = [&](std::size_t i) { return TextMode && s[i] == '\r' && i + 1 < n && s[i + 1] == '\n'; };
  std::string out(room + 2 * n, '\0');
  char* o = out.data() + room;
  for (std::size_t i = 0; i < n;) {
    if (skipped(i)) {
      ++i;
      continue;
    }
    auto b = static_cast<unsigned char>(s[i]);
    char16_t u;
    if (b < 0x80) {
      u = b;
      ++i;
    } else {
      std::size_t j = i + 1;  // the character's second byte
      if (j < n && skipped(j)) ++j;
      if (j < n) {
        u = table[(b << 8) | static_cast<unsigned char>(s[j])];
        if (!u) u = u'?';
        i = j + 1;
      } else {
        u = u'?';
        i = j;
      }
    }
    o[BigEndian ? 0 : 1] = static_cast<char>(u >> 8);
    o[BigEndian ? 1 : 0] = static_cast<char>(u & 0xFF);
    o += 2;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

template <bool BigEndian>
std::u16string Units(std::string_view s) {
  std::u16string units(s.size() / 2, u'\0');  // an odd last byte is ignored
  for (std::size_t k = 0; k < units.size(); ++k) {
    auto a = static_cast<unsigned char>(s[2 * k]), b = static_cast<unsigned char>(s[2 * k + 1]);
    units[k] = BigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
  }
  return units;
}

}  // namespace

std::string AnsiToUtf16BE(std::string_view ansi) { return AnsiToUtf16<true, false>(ansi); }
std::string AnsiToUtf16LE(std::string_view ansi) { return AnsiToUtf16<false, false>(ansi); }
std::string TextModeToUtf16LE(std::string_view ansi, std::size_t room) { return AnsiToUtf16<false, true>(ansi, room); }
std::string Utf16BEToAnsi(std::string_view u) { return plat::text::Encode(CodePage::Gbk, Units<true>(u)); }
std::string Utf16LEToAnsi(std::string_view u) { return plat::text::Encode(CodePage::Gbk, Units<false>(u)); }

std::string Utf16BEToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 3 / 2);
  for (char16_t u : Units<true>(s)) {
    if (u <= 0x7F) {
      out.push_back(static_cast<char>(u));
    } else if (u <= 0x7FF) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

std::string Utf8ToUtf16BE(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  auto at = [&](std::size_t i) -> unsigned { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0x80u; };
  for (std::size_t i = 0; i < s.size();) {
    unsigned b = at(i);
    unsigned u;
    if (b <= 0x7F) {
      u = b;
      i += 1;
    } else if (b >= 0xC0 && b <= 0xDF) {
      u = ((b & 0x1F) << 6) | (at(i + 1) & 0x3F);
      i += 2;
    } else {
      u = ((b & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
      i += 3;
    }
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  for (char c : ansi)
    if (static_cast<unsigned char>(c) >= 0x80) return Utf16BEToUtf8(AnsiToUtf16BE(ansi));
  return std::string(ansi);
}

std::string Utf8ToAnsi(std::string_view utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) return Utf16BEToAnsi(Utf8ToUtf16BE(utf8));
  return std::string(utf8);
}

}  // namespace book
