// The table of formatting rule codes 101..190: which codes have an operation, what it is
// called, and the label that the rule lists (ListSchemeRules) and the scheme editor show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "book_engine/project_model/fix_rule.h"

namespace book {

struct FixCodeInfo {
  int ID;
  const char* Operation;  // the engine operation with its fixed arguments, for people
};

// Every code that has an operation, ascending.
const std::vector<FixCodeInfo>& FixCodes();
// True when the code runs an operation (190 and the gaps do not).
bool FixCodeHasOperation(int id);

enum class FixLabelList {
  Rules,         // the rule lists (ListSchemeRules)
  SchemeEditor,  // the scheme editor's list of steps: also no line for 186, 187, 190
};

// The label of a rule as GBK text with its fields filled in; nullopt when the list shows
// no line for the code. An empty text is an empty line (code 111 with an unknown kind).
std::optional<std::string> FixRuleLabel(const FixRule& rule, FixLabelList list = FixLabelList::Rules);

// The line every rule list of the maker shows for a rule: its label as the rule lists
// give it, or "整理规则(代码N)" for a code without one, so that each rule has exactly one
// line and a line's position is its rule's position.
std::string FixRuleLine(const FixRule& rule);
std::vector<std::string> FixRuleLines(const std::vector<FixRule>& rules);

}  // namespace book
