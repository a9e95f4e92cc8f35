// A text of fields separated by a single byte. Works byte by byte: the second byte of a
// two-byte character counts as a separator when it equals one.
#pragma once

#include <string>

namespace book {

class CFieldString {
 public:
  CFieldString() = default;
  CFieldString(std::string s) : Text(std::move(s)) {}

  int CountChar(char c) const;
  // Fields from..to joined by the separator (a negative `to` means the last field);
  // fields the text lacks are empty; empty when from < 0 or to < from.
  std::string GetFieldRange(int from, int to, char sep) const;
  std::string GetField(int n, char sep) const { return GetFieldRange(n, n, sep); }

  std::string Text;
};

}  // namespace book
