// Small text helpers over GBK byte strings: safe file names, repeats, "::" pieces and numbers.
#pragma once

#include <string>
#include <vector>

namespace book {

// The line end of every text the books carry (their pages, descriptors and manifests).
inline constexpr const char* kCrLf = "\r\n";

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
