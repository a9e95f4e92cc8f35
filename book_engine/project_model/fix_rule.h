// One formatting operation: the record shared by projects, the scheme library and the
// formatting engine.
#pragma once

#include <string>

namespace book {

struct FixRule {
  int ID = 0;    // operation code 101..190
  int Int1 = 0;
  int Int2 = 0;
  int Int3 = 0;
  char Separator = '/';  // separator between list pieces of the list replacements
  std::string Str1, Str2, Str3;

  bool operator==(const FixRule&) const = default;
};

}  // namespace book
