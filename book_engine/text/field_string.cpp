/*
 * Cuts runs of fields out of a text by scanning for the separator, without ever building a list of
 * fields.
 */
#include "book_engine/text/field_string.h"

#include <algorithm>

namespace book {

int CFieldString::CountChar(char c) const {
  return static_cast<int>(std::count(Text.begin(), Text.end(), c));
}

std::string CFieldString::GetFieldRange(int from, int to, char sep) const {
  // The separator count is also the last field's index, as fields count from 0.
  if (to < 0) to = CountChar(sep);
  if (from < 0 || to < from) return {};
  std::string out;
  std::size_t pos = 0;
  int field = 0;
  // Skip to field `from`.
  while (field < from && pos != std::string::npos) {
    pos = Text.find(sep, pos);
    if (pos != std::string::npos) ++pos;
    ++field;
  }
  // Missing fields still get their separators: fields 1 to 3 of "a,b" give "b,,".
  for (int f = from; f <= to; ++f) {
    if (f > from) out.push_back(sep);
    if (pos == std::string::npos) continue;  // past the end: an empty field
    std::size_t end = Text.find(sep, pos);
    out.append(Text, pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? std::string::npos : end + 1;
  }
  return out;
}

}  // namespace book
