// Small text helpers over GBK byte strings: key=value lookup, sections between markers,
// splitting, and safe file names.
#pragma once

#include <string>
#include <vector>

namespace book {

// The value written after key (searched ignoring the case of A..Z, anywhere in the text):
// the rest of that line, trimmed of blanks, tabs, CR and LF. Empty when the key is missing.
std::string GetKeyValue(const std::string& text, const std::string& key);
// The trimmed text between the first begin marker and the first end marker after it;
// empty when either is missing.
std::string GetTextBetween(const std::string& text, const std::string& begin, const std::string& end);
// Appends the pieces of text between separators to list (empty pieces only with keepEmpty);
// returns the list's size.
int SplitString(const std::string& text, const std::string& sep, std::vector<std::string>& list, bool keepEmpty);
// A copy in which \ / | : ; " > < ? * and control characters are replaced by '_'; a name
// that would be empty or only dots and blanks becomes "_".
std::string MakeSafeFileName(const std::string& name);
// n copies of c; empty for n <= 0.
std::string RepeatChar(char c, int n);
// Splits at every "::", empty pieces kept, padded with empty pieces up to minPieces.
std::vector<std::string> SplitColons(const std::string& text, std::size_t minPieces);
// The leading decimal integer of a text (after blanks), 0 when there is none; saturates.
int ParseLeadingInt(const std::string& text);

}  // namespace book
