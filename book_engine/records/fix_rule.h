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

// The largest indent of rule 111, in characters of each kind: far more than any book needs,
// small enough that indenting every line of a chapter cannot take memory without end.
constexpr int kMaxIndentCount = 32;

// Brings a rule's parameters into the meaningful range of its code: the wrap width of 120
// and the line counts of 188 and 189 are 0 or more (a value below 0 acts as 0), the indent
// count of 111 is 0..kMaxIndentCount. Other codes and fields are left as they are. Readers
// of stored rules call it once, and the formatting engine before it runs a rule that a
// caller filled in itself.
void FitRuleParameters(FixRule& rule);
// True when FitRuleParameters would leave the rule as it is.
bool RuleParametersFit(const FixRule& rule);

}  // namespace book
