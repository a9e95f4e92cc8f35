/*
 * Searches, cuts, splits and recases GBK strings without taking the second byte of a two-byte
 * character for a character of its own. The walks go forward through NextChar, because a byte
 * alone does not tell whether it leads, trails or stands by itself. FindImpl carries both
 * searches, and replacing, splitting and the text extractors build on them. A start offset given
 * to a search must be a character start, since the stepping relies on it.
 */
#include "platform/text/gbk.h"

#include <cstring>

namespace plat::text {

// For the bytes 81 5C 41, i = 1 gives 0, because the first character ends at 2. An i at or past
// the end gives s.size().
std::size_t CharStartOf(std::string_view s, std::size_t i) {
  std::size_t p = 0;
  while (p < s.size()) {
    std::size_t n = NextChar(s, p);
    if (n > i) return p;
    p = n;
  }
  return p;
}

bool IsCharStart(std::string_view s, std::size_t i) {
  if (i >= s.size()) return i == s.size();
  return CharStartOf(s, i) == i;
}

namespace {
inline unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

template <bool NoCase>
std::size_t FindImpl(std::string_view hay, std::string_view needle, std::size_t from) {
  // An empty needle matches at from itself, even at the very end of hay; a from beyond the end
  // gives npos.
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  const std::size_t n = hay.size(), m = needle.size();
  const unsigned char first = static_cast<unsigned char>(needle[0]);
  // The bound also keeps the memchr length n - m + 1 - i at 1 or more, so the unsigned subtraction
  // cannot wrap.
  for (std::size_t i = from; i + m <= n;) {
    if (!NoCase) {
      // Jump to the next candidate byte, then resynchronise on character starts.
      const void* hit = std::memchr(hay.data() + i, first, n - m + 1 - i);
      if (!hit) return std::string_view::npos;
      std::size_t h = static_cast<const char*>(hit) - hay.data();
      // Walk characters from i to h; if h falls on a second byte, continue after it.
      while (i < h) i = NextChar(hay, i);
      // With hay 81 5C 5C and needle 5C, memchr hits 1 while the walk goes from 0 to 2, so the
      // search resumes at 2 and matches there.
      if (i != h) continue;  // h was a second byte; i is now past it
    }
    bool match = true;
    if (NoCase) {
      // Fold only at character starts of both texts.
      std::size_t a = i, b = 0;
      while (b < m) {
        if (a >= n) { match = false; break; }
        std::size_t la = CharLen(hay, a), lb = CharLen(needle, b);
        if (la != lb) { match = false; break; }
        // Two-byte characters are compared exactly: 81 41 and 81 61 are different characters,
        // although their second bytes equal A and a.
        if (la == 1) {
          if (Fold(hay[a]) != Fold(needle[b])) { match = false; break; }
        } else if (a + 1 >= n || hay[a] != needle[b] || hay[a + 1] != needle[b + 1]) {
          match = false; break;
        }
        a += la; b += lb;
      }
    } else {
      match = std::memcmp(hay.data() + i, needle.data(), m) == 0;
    }
    if (match) return i;
    i = NextChar(hay, i);
  }
  return std::string_view::npos;
}
}  // namespace

std::size_t Find(std::string_view hay, std::string_view needle, std::size_t from) {
  return FindImpl<false>(hay, needle, from);
}

std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from) {
  return FindImpl<true>(hay, needle, from);
}

// Runs forward over the whole string, as a scan from the end could take a second byte 5C for a
// backslash.
std::size_t FindLastByte(std::string_view s, char c) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); i = NextChar(s, i))
    if (s[i] == c) last = i;
  return last;
}

std::size_t FindByte(std::string_view s, char c, std::size_t from) {
  for (std::size_t i = from; i < s.size(); i = NextChar(s, i))
    if (s[i] == c) return i;
  return std::string_view::npos;
}

namespace {
// Lead bytes lie outside both letter ranges, so changing out in place leaves the character steps
// as they were.
template <char Lo, char Hi, int Delta>
std::string MapCase(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); i = NextChar(out, i))
    if (out[i] >= Lo && out[i] <= Hi) out[i] = static_cast<char>(out[i] + Delta);
  return out;
}
}  // namespace

std::string ToLowerAscii(std::string_view s) { return MapCase<'A', 'Z', 32>(s); }
std::string ToUpperAscii(std::string_view s) { return MapCase<'a', 'z', -32>(s); }

std::string_view CutAtChar(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t p = 0;
  while (p < s.size()) {
    std::size_t n = NextChar(s, p);
    // With max 3 and two two-byte characters, the second would end at 4, so 2 bytes are returned.
    if (n > max) break;
    p = n;
  }
  return s.substr(0, p);
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty from would be found at pos again and again without advancing.
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = Find(s, from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    // Resumes behind the match in s, so inserted text is not searched again and replacing a by aa
    // ends.
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::string_view TrimWhite(std::string_view s) {
  // All four are below 0x40, the lowest second byte, so testing plain bytes from the end cannot
  // cut into a character.
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t b = 0, e = s.size();
  while (b < e && white(s[b])) ++b;
  while (e > b && white(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string GetKeyValue(const std::string& text, const std::string& key) {
  std::size_t at = FindNoCase(text, key);
  if (at == std::string::npos) return {};
  std::size_t start = at + key.size();
  std::size_t end = text.find('\n', start);
  std::string_view value = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
  return std::string(TrimWhite(value));
}

std::string GetTextBetween(const std::string& text, const std::string& begin, const std::string& end) {
  std::size_t b = Find(text, begin);
  if (b == std::string::npos) return {};
  std::size_t e = Find(text, end, b);
  if (e == std::string::npos) return {};
  std::size_t start = b + begin.size();
  if (e < start) return {};
  return std::string(TrimWhite(std::string_view(text).substr(start, e - start)));
}

int SplitString(const std::string& text, const std::string& sep, std::vector<std::string>& list, bool keepEmpty) {
  if (sep.empty()) {
    if (!text.empty() || keepEmpty) list.push_back(text);
    return static_cast<int>(list.size());
  }
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = Find(text, sep, pos);
    if (hit == std::string::npos) break;
    // With the separator |, a||b gives a and b, or a, an empty piece and b with keepEmpty.
    if (hit > pos || keepEmpty) list.emplace_back(text, pos, hit - pos);
    pos = hit + sep.size();
  }
  if (pos < text.size() || keepEmpty) list.emplace_back(text, pos);
  return static_cast<int>(list.size());
}

}  // namespace plat::text
