// GBK (code page 936) byte strings: character stepping and boundary-aware search.
//
// A byte of 0x81..0xFE leads a two-byte character; its second byte (0x40..0xFE) may
// equal '\\' (0x5C) or '|' (0x7C), so nothing may match or split there. Every search,
// case change and path split in the system steps characters through these helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat::text {

inline bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Length of the character that starts at s[i]: 2 for a lead byte followed by
// another byte, otherwise 1 (a lone lead byte at the end counts as one byte).
inline std::size_t CharLen(std::string_view s, std::size_t i) {
  return (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// Position of the character after the one at i (never past s.size()).
inline std::size_t NextChar(std::string_view s, std::size_t i) { return i + CharLen(s, i); }

// Start of the character that contains byte i, found by walking from the start.
std::size_t CharStartOf(std::string_view s, std::size_t i);

// True when i is the start of a character (or i == s.size()).
bool IsCharStart(std::string_view s, std::size_t i);

// First occurrence of needle at a character start at or after from (from must be a
// character start); npos when none. Case-sensitive.
std::size_t Find(std::string_view hay, std::string_view needle, std::size_t from = 0);
// Same, ignoring the case of A..Z (only ASCII letters at character starts fold).
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0);
// Last occurrence of the byte c (an ASCII byte) at a character start; npos when none.
std::size_t FindLastByte(std::string_view s, char c);
// First occurrence of the byte c (an ASCII byte) at a character start at or after from.
std::size_t FindByte(std::string_view s, char c, std::size_t from = 0);

// Copies with A..Z (or a..z) changed; second bytes of two-byte characters are kept.
std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);

// Cut s to at most max bytes without splitting a two-byte character.
std::string_view CutAtChar(std::string_view s, std::size_t max);

// Replace every occurrence of from by to at character starts.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// Trim blanks, tabs, CR and LF at both ends.
std::string_view TrimWhite(std::string_view s);

// The value written after key (searched ignoring the case of A..Z, anywhere in the text):
// the rest of that line, trimmed of blanks, tabs, CR and LF. Empty when the key is missing.
std::string GetKeyValue(const std::string& text, const std::string& key);
// The trimmed text between the first begin marker and the first end marker after it;
// empty when either is missing.
std::string GetTextBetween(const std::string& text, const std::string& begin, const std::string& end);
// Appends the pieces of text between separators to list (empty pieces only with keepEmpty);
// returns the list's size.
int SplitString(const std::string& text, const std::string& sep, std::vector<std::string>& list, bool keepEmpty);

}  // namespace plat::text
