// Fixed tables and pure helpers of the punctuation, letter, number and source-code rules.
#pragma once

#include <string>
#include <string_view>

namespace book {

namespace fix_convert {

// The two rule texts of a conversion table in GBK, pieces separated by Separator
// ('\xFF' when each text is one piece).
struct TablePair {
  std::string Sources;
  std::string Replacements;
  char Separator = '/';
};

// Punctuation and quote table of ReplaceMarks, modes 0..23 (forward direction); null
// for any other mode.
const TablePair* MarkTable(int mode);
// Letter and digit table of ConvertLettersDigits, modes 1..6; null for any other mode.
const TablePair* LetterDigitTable(int mode);

// A whole text read as one number written out in Chinese capital numerals (GBK). False
// when the text holds a byte other than a digit, ".", a blank or a comma, or an integer
// part of more than 12 digits (beyond the 仟亿 place); out is then untouched.
bool NumberToCapitals(std::string_view text, std::string& out);

}  // namespace fix_convert

}  // namespace book
