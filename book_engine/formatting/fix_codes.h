// The rule catalogue: every formatting rule code with the operation the engine runs for it,
// its label in the rule lists, the rule fields it reads and where the scheme editor offers
// it. The engine (CFixEngine::RunRule), the rule lists (FixRuleLabel, FixRuleLine, which
// ListSchemeRules shows) and the scheme editor's tabs all read this one table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "book_engine/records/fix_rule.h"

namespace book {

class CFixEngine;

// What the engine does for a code: non-zero when the text changed.
using FixOperation = int (*)(CFixEngine&, const FixRule&);

// The scheme editor's tabs, in their order, and their captions (UTF-8).
enum class FixTab : int { None = -1, Spaces, Paragraphs, Punctuation, CodePage, Adjust, Replace };
inline constexpr int kFixTabCount = 6;
inline constexpr const char8_t* kFixTabCaptions[kFixTabCount] = {u8"空格", u8"段落", u8"标点",
                                                                 u8"内码", u8"调整", u8"替换"};

struct FixCode {
  int ID = 0;
  FixOperation Run = nullptr;  // null: the code has no operation (the text stays)
  // The operation with its fixed arguments and the rule fields it reads, for people.
  const char* Operation = "";
  // The label (UTF-8) with the rule's fields put in: {Int1} and {Int2} as decimal numbers,
  // {Str1}, {Str2} and {Str3} as they stand, {Kind} the indent kind Int1 in words (a kind
  // other than 1, 2 or 4 makes the whole label empty). Null: the code has no label.
  const char8_t* Label = nullptr;
  const char8_t* LabelBack = nullptr;  // the label when Int1 is not 0, where it differs
  bool HiddenInEditorSteps = false;    // the editor's step list shows no line for it
  // Where the scheme editor offers the code: its tab and its entry in that tab's list.
  FixTab Tab = FixTab::None;
  int Entry = -1;
  const char8_t* EditorLabel = nullptr;  // the editor's entry text, where it is not Label
  const char8_t* EditorFirst = nullptr;  // the entry's text before any parameter is touched,
                                         // where it is not the label of the first parameters
};

// Every code of the catalogue, ascending.
std::span<const FixCode> FixCatalogue();
// The code's row, null for a code the catalogue lacks.
const FixCode* FindFixCode(int id);
// Every code that has an operation, ascending.
const std::vector<FixCode>& FixCodes();
// True when the code runs an operation (190 and the gaps do not).
bool FixCodeHasOperation(int id);

// The code the editor offers at entry of tab, null when it offers none there (the
// punctuation group, entry 0 of its tab, is the editor's own), and the count of its entries.
const FixCode* FixCodeAt(FixTab tab, int entry);
int FixTabEntryCount(FixTab tab);

// A label of the catalogue (UTF-8, as in FixCode::Label) with the rule's fields put in, GBK.
std::string FillFixLabel(const char8_t* label, const FixRule& rule);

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
