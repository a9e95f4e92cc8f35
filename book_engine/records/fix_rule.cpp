#include "book_engine/records/fix_rule.h"

#include <algorithm>

namespace book {

namespace {

// The fitted Int1 and Int2 of the rule's code.
void Fit(int id, int& int1, int& int2) {
  switch (id) {
    case 111: int2 = std::clamp(int2, 0, kMaxIndentCount); break;
    case 120:
    case 188:
    case 189: int1 = std::max(int1, 0); break;
    default: break;
  }
}

}  // namespace

void FitRuleParameters(FixRule& rule) { Fit(rule.ID, rule.Int1, rule.Int2); }

bool RuleParametersFit(const FixRule& rule) {
  int int1 = rule.Int1, int2 = rule.Int2;
  Fit(rule.ID, int1, int2);
  return int1 == rule.Int1 && int2 == rule.Int2;
}

}  // namespace book
