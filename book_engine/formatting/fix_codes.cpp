/*
 * Holds the catalogue of formatting rules and answers questions about it: which engine call a
 * rule's ID stands for, where a rule sits on the editor's tabs, and how a rule reads as a line of
 * text. A rule carries only an ID and its parameters; FindFixCode leads from the ID to the
 * catalogue row, whose function applies the rule and whose label describes it. Labels are UTF-8
 * templates, converted to GBK once and then filled with the rule's own fields. The catalogue is
 * constant, so pointers to its rows stay valid for the whole run.
 */
#include "book_engine/formatting/fix_codes.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "book_engine/formatting/fix_engine.h"
#include "platform/text/codepage.h"

namespace book {

std::span<const FixCode> FixCatalogue() {
// Wraps an engine call in a lambda without captures, which can be stored in a constexpr table. The
// rule parameter is marked as possibly unused because many rows pass fixed arguments and never
// read it.
#define OP(call) [](CFixEngine& e, [[maybe_unused]] const FixRule& r) -> int { return call; }
  using T = FixTab;
  // Rows must stay in rising order of ID, because FindFixCode searches by halving. Gaps are
  // allowed, such as the one between 121 and 131. A Tab and Entry pair should occur once, since
  // FixCodeAt returns the first row that has it. A row without a Label is still applied, but
  // FixRuleLine shows it by number. LabelBack is for rows where a nonzero Int1 reverses the
  // conversion.
  static constexpr FixCode kCodes[] = {
      // Spaces
      {.ID = 101, .Run = OP(e.RemoveSpaces(kAnySpace)), .Operation = "RemoveSpaces(7)", .Label = u8"去除所有空格",
       .Tab = T::Spaces, .Entry = 0},
      {.ID = 102, .Run = OP(e.RemoveSpaces(kBlank)), .Operation = "RemoveSpaces(1)", .Label = u8"去除所有半角空格",
       .Tab = T::Spaces, .Entry = 1},
      {.ID = 103, .Run = OP(e.RemoveSpaces(kFullWidthBlank)), .Operation = "RemoveSpaces(2)",
       .Label = u8"去除所有全角空格", .Tab = T::Spaces, .Entry = 2},
      {.ID = 104, .Run = OP(e.RemoveSpaces(kTab)), .Operation = "RemoveSpaces(4)", .Label = u8"去除所有跳格",
       .Tab = T::Spaces, .Entry = 3},
      {.ID = 105, .Run = OP(e.TrimParagraphSpaces(kBothEnds, kAnySpace)), .Operation = "TrimParagraphSpaces(both, 7)",
       .Label = u8"去除段落首尾空格", .Tab = T::Spaces, .Entry = 4},
      {.ID = 106, .Run = OP(e.TrimParagraphSpaces(kLineStart, kAnySpace)),
       .Operation = "TrimParagraphSpaces(start, 7)"},
      {.ID = 107, .Run = OP(e.TrimParagraphSpaces(kLineStart, kBlank)), .Operation = "TrimParagraphSpaces(start, 1)",
       .Label = u8"去除段首半角空格", .Tab = T::Spaces, .Entry = 5},
      {.ID = 108, .Run = OP(e.TrimParagraphSpaces(kLineStart, kFullWidthBlank)),
       .Operation = "TrimParagraphSpaces(start, 2)", .Label = u8"去除段首全角空格", .Tab = T::Spaces, .Entry = 6},
      {.ID = 109, .Run = OP(e.TrimParagraphSpaces(kLineStart, kTab)), .Operation = "TrimParagraphSpaces(start, 4)",
       .Label = u8"去除段首跳格", .Tab = T::Spaces, .Entry = 7},
      {.ID = 110, .Run = OP(e.TrimParagraphSpaces(kLineEnd, kAnySpace)), .Operation = "TrimParagraphSpaces(end, 7)",
       .Label = u8"去除段尾空格", .Tab = T::Spaces, .Entry = 8},
      // Paragraphs and lines
      {.ID = 111, .Run = OP(e.IndentParagraphs(r.Int1, r.Int2)), .Operation = "IndentParagraphs(Int1, Int2)",
       .Label = u8"段首缩进--{Int2}{Kind}", .Tab = T::Paragraphs, .Entry = 0},
      {.ID = 112, .Run = OP(e.IndentParagraphs(kBlank, 1)), .Operation = "IndentParagraphs(1, 1)"},
      {.ID = 113, .Run = OP(e.IndentParagraphs(kFullWidthBlank, 1)), .Operation = "IndentParagraphs(2, 1)"},
      {.ID = 114, .Run = OP(e.IndentParagraphs(kTab, 1)), .Operation = "IndentParagraphs(4, 1)"},
      {.ID = 115, .Run = OP(e.SetParagraphSpacing(1)), .Operation = "SetParagraphSpacing(1)",
       .Label = u8"去除段落间空行", .Tab = T::Paragraphs, .Entry = 1},
      {.ID = 116, .Run = OP(e.MergeBlankLines()), .Operation = "MergeBlankLines", .Label = u8"合并空行",
       .Tab = T::Paragraphs, .Entry = 2},
      {.ID = 117, .Run = OP(e.SetParagraphSpacing(2)), .Operation = "SetParagraphSpacing(2)", .Label = u8"只空一行",
       .Tab = T::Paragraphs, .Entry = 3},
      {.ID = 118, .Run = OP(e.MergeParagraphs()), .Operation = "MergeParagraphs", .Label = u8"合并段落",
       .Tab = T::Paragraphs, .Entry = 4},
      {.ID = 119, .Run = OP(e.MergeLines()), .Operation = "MergeLines", .Label = u8"合并行", .Tab = T::Paragraphs,
       .Entry = 5},
      {.ID = 120, .Run = OP(e.WrapLines(r.Int1)), .Operation = "WrapLines(Int1)", .Label = u8"重新分行--{Int1}字节/行",
       .Tab = T::Paragraphs, .Entry = 6},
      {.ID = 121, .Run = OP(e.AddBlankLines()), .Operation = "AddBlankLines", .Label = u8"段间加空行",
       .Tab = T::Paragraphs, .Entry = 7},
      // Punctuation, half- and full-width (Int1 1: back)
      {.ID = 131, .Run = OP(e.ReplaceMarks(1, r.Int1)), .Operation = "ReplaceMarks(1, Int1)"},
      {.ID = 132, .Run = OP(e.ReplaceMarks(2, r.Int1)), .Operation = "ReplaceMarks(2, Int1)"},
      {.ID = 133, .Run = OP(e.ReplaceMarks(3, r.Int1)), .Operation = "ReplaceMarks(3, Int1)"},
      {.ID = 134, .Run = OP(e.ReplaceMarks(4, r.Int1)), .Operation = "ReplaceMarks(4, Int1)"},
      {.ID = 135, .Run = OP(e.ReplaceMarks(5, r.Int1)), .Operation = "ReplaceMarks(5, Int1)"},
      {.ID = 136, .Run = OP(e.ReplaceMarks(0, r.Int1)), .Operation = "ReplaceMarks(0, Int1)"},
      {.ID = 137, .Run = OP(e.ConvertQuotes(6, r.Int1)), .Operation = "ConvertQuotes(6, Int1)",
       .Label = u8"\"\"→“”", .LabelBack = u8"“”→\"\""},
      {.ID = 138, .Run = OP(e.ConvertQuotes(7, r.Int1)), .Operation = "ConvertQuotes(7, Int1)",
       .Label = u8"''→‘’", .LabelBack = u8"‘’→''"},
      {.ID = 139, .Run = OP(e.ReplaceMarks(8, r.Int1)), .Operation = "ReplaceMarks(8, Int1)"},
      {.ID = 141, .Run = OP(e.ReplaceMarks(9, r.Int1)), .Operation = "ReplaceMarks(9, Int1)"},
      {.ID = 142, .Run = OP(e.ReplaceMarks(10, r.Int1)), .Operation = "ReplaceMarks(10, Int1)"},
      {.ID = 143, .Run = OP(e.ReplaceMarks(11, r.Int1)), .Operation = "ReplaceMarks(11, Int1)"},
      {.ID = 144, .Run = OP(e.ReplaceMarks(12, r.Int1)), .Operation = "ReplaceMarks(12, Int1)"},
      {.ID = 145, .Run = OP(e.ReplaceMarks(13, r.Int1)), .Operation = "ReplaceMarks(13, Int1)"},
      // Quotes swapped and exchanged
      {.ID = 150, .Run = OP(e.ReplaceMarks(14, 0)), .Operation = "ReplaceMarks(14, 0)"},
      {.ID = 151, .Run = OP(e.ReplaceMarks(15, 0)), .Operation = "ReplaceMarks(15, 0)"},
      {.ID = 152, .Run = OP(e.ReplaceMarks(16, 0)), .Operation = "ReplaceMarks(16, 0)"},
      {.ID = 153, .Run = OP(e.ReplaceMarks(17, 0)), .Operation = "ReplaceMarks(17, 0)"},
      {.ID = 154, .Run = OP(e.ReplaceMarks(18, 0)), .Operation = "ReplaceMarks(18, 0)"},
      {.ID = 161, .Run = OP(e.ReplaceMarks(19, 0)), .Operation = "ReplaceMarks(19, 0)", .Label = u8"「」→“”",
       .Tab = T::Punctuation, .Entry = 1},
      {.ID = 162, .Run = OP(e.ReplaceMarks(20, 0)), .Operation = "ReplaceMarks(20, 0)", .Label = u8"『』→“”",
       .Tab = T::Punctuation, .Entry = 2},
      {.ID = 163, .Run = OP(e.ReplaceMarks(21, 0)), .Operation = "ReplaceMarks(21, 0)", .Label = u8"「」→‘’",
       .Tab = T::Punctuation, .Entry = 3},
      {.ID = 164, .Run = OP(e.ReplaceMarks(22, 0)), .Operation = "ReplaceMarks(22, 0)", .Label = u8"『』→‘’",
       .Tab = T::Punctuation, .Entry = 4},
      {.ID = 165, .Run = OP(e.ReplaceMarks(19, 1)), .Operation = "ReplaceMarks(19, 1)", .Label = u8"“”→「」",
       .Tab = T::Punctuation, .Entry = 5},
      {.ID = 166, .Run = OP(e.ReplaceMarks(20, 1)), .Operation = "ReplaceMarks(20, 1)", .Label = u8"“”→『』",
       .Tab = T::Punctuation, .Entry = 6},
      {.ID = 167, .Run = OP(e.ReplaceMarks(21, 1)), .Operation = "ReplaceMarks(21, 1)", .Label = u8"‘’→「」",
       .Tab = T::Punctuation, .Entry = 7},
      {.ID = 168, .Run = OP(e.ReplaceMarks(22, 1)), .Operation = "ReplaceMarks(22, 1)", .Label = u8"‘’→『』",
       .Tab = T::Punctuation, .Entry = 8},
      {.ID = 169, .Run = OP(e.ReplaceMarks(23, 0)), .Operation = "ReplaceMarks(23, 0)", .Label = u8"<>→《》",
       .Tab = T::Punctuation, .Entry = 9},
      // Script and code page
      {.ID = 170, .Run = OP(e.TraditionalToSimplified()), .Operation = "TraditionalToSimplified",
       .Label = u8"繁体转简体", .Tab = T::CodePage, .Entry = 0},
      {.ID = 171, .Run = OP(e.SimplifiedToTraditional()), .Operation = "SimplifiedToTraditional",
       .Label = u8"简体转繁体", .Tab = T::CodePage, .Entry = 1},
      {.ID = 172, .Run = OP(e.Big5ToGb()), .Operation = "Big5ToGb", .Label = u8"BIG5码转GB码", .Tab = T::CodePage,
       .Entry = 2},
      {.ID = 173, .Run = OP(e.GbToBig5()), .Operation = "GbToBig5", .Label = u8"GB码转BIG5码", .Tab = T::CodePage,
       .Entry = 3},
      // Letters and numbers
      {.ID = 174, .Run = OP(e.ConvertLettersDigits(1)), .Operation = "ConvertLettersDigits(1)"},
      {.ID = 175, .Run = OP(e.ConvertLettersDigits(2)), .Operation = "ConvertLettersDigits(2)"},
      {.ID = 176, .Run = OP(e.ConvertLettersDigits(3)), .Operation = "ConvertLettersDigits(3)"},
      {.ID = 177, .Run = OP(e.ConvertLettersDigits(4)), .Operation = "ConvertLettersDigits(4)"},
      {.ID = 178, .Run = OP(e.ConvertLettersDigits(5)), .Operation = "ConvertLettersDigits(5)"},
      {.ID = 179, .Run = OP(e.ConvertLettersDigits(6)), .Operation = "ConvertLettersDigits(6)"},
      {.ID = 180, .Run = OP(e.NumberToChineseCapitals()), .Operation = "NumberToChineseCapitals"},
      // Replacements and insertions
      {.ID = 181, .Run = OP(e.ReplaceStrings(r)), .Operation = "ReplaceStrings(Str1, Str2, Separator, Int3)",
       .Label = u8"{Str1}--替换为--{Str2}", .Tab = T::Replace, .Entry = 0},
      {.ID = 182, .Run = OP(e.ReplaceSpan(r)), .Operation = "ReplaceSpan(Str1, Str3, Str2, Int3)",
       .Label = u8"{Str1}…{Str3}--替换为--{Str2}", .Tab = T::Replace, .Entry = 1,
       .EditorLabel = u8"{Str1}、{Str3}--替换为--{Str2}", .EditorFirst = u8"--、--替换为--"},
      {.ID = 183, .Run = OP(e.InsertAtParagraphs(r)), .Operation = "InsertAtParagraphs(end, Str1)",
       .Label = u8"在段尾插入--{Str1}", .Tab = T::Adjust, .Entry = 0},
      {.ID = 184, .Run = OP(e.InsertAtParagraphs(r)), .Operation = "InsertAtParagraphs(start, Str1)",
       .Label = u8"在段首插入--{Str1}", .Tab = T::Adjust, .Entry = 1},
      // Source code, HTML and lines
      {.ID = 185, .Run = OP(e.FormatSourceCode()), .Operation = "FormatSourceCode"},
      {.ID = 186, .Run = OP(e.HtmlToText()), .Operation = "HtmlToText", .Label = u8"Htm转换为Txt",
       .HiddenInEditorSteps = true},
      {.ID = 187, .Run = OP(e.TextToHtml(r)), .Operation = "TextToHtml(Int3, Str1, Str2, Str3)",
       .Label = u8"Txt转换为Htm", .HiddenInEditorSteps = true},
      {.ID = 188, .Run = OP(e.DeleteLines(kFromStart, r.Int1)), .Operation = "DeleteLines(first, Int1)",
       .Label = u8"删除文件开始处{Int1}行。", .Tab = T::Adjust, .Entry = 2, .EditorFirst = u8"删除文件开始处0行"},
      {.ID = 189, .Run = OP(e.DeleteLines(kFromEnd, r.Int1)), .Operation = "DeleteLines(last, Int1)",
       .Label = u8"删除文件结尾处{Int1}行。", .Tab = T::Adjust, .Entry = 3, .EditorFirst = u8"删除文件结尾处0行"},
      // The file's extension: only the book builders read it.
      {.ID = 190, .Operation = "(the text stays; Str1 the file extension)", .Label = u8"修改文件扩展名为--{Str1}",
       .HiddenInEditorSteps = true},
  };
#undef OP
  return kCodes;
}

// The search stops at the first row whose ID is not below the one asked for, so the IDs must still
// be compared. For 140 it stops at row 141 and the result is null; for 200 it runs off the end,
// also null.
const FixCode* FindFixCode(int id) {
  const std::span<const FixCode> codes = FixCatalogue();
  auto it = std::lower_bound(codes.begin(), codes.end(), id, [](const FixCode& c, int v) { return c.ID < v; });
  return it != codes.end() && it->ID == id ? &*it : nullptr;
}

// Copies the rows that have an engine call, in catalogue order, once on first use. Row 190 has
// none and is left out, so positions in this list need not be used as positions in the catalogue.
const std::vector<FixCode>& FixCodes() {
  static const std::vector<FixCode> codes = [] {
    std::vector<FixCode> v;
    for (const FixCode& c : FixCatalogue())
      if (c.Run) v.push_back(c);
    return v;
  }();
  return codes;
}

// False both for an ID that is not in the catalogue and for 190, which has a row but leaves the
// text alone.
bool FixCodeHasOperation(int id) {
  const FixCode* c = FindFixCode(id);
  return c && c->Run;
}

// Goes through the whole table, because its order is by ID and not by tab. Null when no row has
// that place.
const FixCode* FixCodeAt(FixTab tab, int entry) {
  for (const FixCode& c : FixCatalogue())
    if (c.Tab == tab && c.Entry == entry) return &c;
  return nullptr;
}

// The highest entry plus one, not the number of rows. The punctuation rows are numbered 1 to 9, so
// that tab gives 10 although no row names its entry 0; a caller walking the entries must allow for
// a null from FixCodeAt. A tab without rows gives 0.
int FixTabEntryCount(FixTab tab) {
  int count = 0;
  for (const FixCode& c : FixCatalogue())
    if (c.Tab == tab) count = std::max(count, c.Entry + 1);
  return count;
}

namespace {

std::string Gbk(const char8_t* utf8) { return plat::text::G(std::u8string_view(utf8)); }

// The catalogue's labels in GBK, converted once.
const std::string& GbkLabel(const char8_t* label) {
  // The key is the label's address, not its text, so only the catalogue's own pointers are found
  // here. The map is complete before its first use and never changes afterwards, so threads can
  // read it without a lock.
  static const std::map<const char8_t*, std::string> labels = [] {
    std::map<const char8_t*, std::string> m;
    for (const FixCode& c : FixCatalogue())
      for (const char8_t* l : {c.Label, c.LabelBack, c.EditorLabel, c.EditorFirst})
        if (l) m.emplace(l, Gbk(l));
    return m;
  }();
  // Holds a label that is not the catalogue's. The returned reference is good only until this
  // thread asks for another such label; FillFixLabel finishes with it within one call.
  thread_local std::string other;
  auto it = labels.find(label);
  if (it != labels.end()) return it->second;
  other = Gbk(label);
  return other;
}

}  // namespace

// Copies the label from left to right, putting the rule's field in place of each name in braces.
// With Str1 "a" and Str2 "b", the label of rule 181 becomes "a--替换为--b". A name that is not known
// puts in nothing. Braces are searched for byte by byte in GBK, where a character's second byte
// can have the same value, so label texts must avoid such characters.
std::string FillFixLabel(const char8_t* label, const FixRule& r) {
  const std::string& gbk = GbkLabel(label);
  std::string out;
  out.reserve(gbk.size() + r.Str1.size() + r.Str2.size() + r.Str3.size());
  std::size_t pos = 0;
  // Fields are put in as they stand: a field's text is never read as a placeholder.
  for (std::size_t open; (open = gbk.find('{', pos)) != std::string::npos;) {
    const std::size_t close = gbk.find('}', open);
    // A brace that is never closed is ordinary text: the loop ends and the rest of the label is
    // copied below as it stands.
    if (close == std::string::npos) break;
    out.append(gbk, pos, open - pos);
    const std::string_view name(gbk.data() + open + 1, close - open - 1);
    if (name == "Int1") out += std::to_string(r.Int1);
    else if (name == "Int2") out += std::to_string(r.Int2);
    else if (name == "Str1") out += r.Str1;
    else if (name == "Str2") out += r.Str2;
    else if (name == "Str3") out += r.Str3;
    else if (name == "Kind") {
      // The names are converted once and shared by later calls. Rule 111 with Int1 kFullWidthBlank
      // and Int2 2 ends in "--2全角空格".
      static const std::string half = plat::text::G("半角空格"), full = plat::text::G("全角空格"),
                               tab = plat::text::G("跳格");
      // Only the three single kinds have a name. For any other Int1 the whole label is given up
      // and the result is empty; FixRuleLabel still returns it as a label, so FixRuleLine gives an
      // empty line and not the numbered one.
      if (r.Int1 == kBlank) out += half;
      else if (r.Int1 == kFullWidthBlank) out += full;
      else if (r.Int1 == kTab) out += tab;
      else return {};
    }
    pos = close + 1;
  }
  out.append(gbk, pos);
  return out;
}

// No value means that there is nothing to show: the ID is unknown, the row has no label (as 106),
// or the row is hidden in the scheme editor's list (as 186).
std::optional<std::string> FixRuleLabel(const FixRule& rule, FixLabelList list) {
  const FixCode* code = FindFixCode(rule.ID);
  if (!code || !code->Label) return std::nullopt;
  if (list == FixLabelList::SchemeEditor && code->HiddenInEditorSteps) return std::nullopt;
  // Rule 137 reads "\"\"→“”" with Int1 0 and the other way round with Int1 1. A row without
  // LabelBack keeps its Label whatever Int1 is, because there Int1 may be a plain parameter: rule
  // 120 with Int1 80 reads "重新分行--80字节/行".
  return FillFixLabel(rule.Int1 != 0 && code->LabelBack ? code->LabelBack : code->Label, rule);
}

// Gives a line for rules without a label too, so a list of rules has no holes: rule 131 becomes
// "整理规则(代码131)".
std::string FixRuleLine(const FixRule& rule) {
  if (std::optional<std::string> label = FixRuleLabel(rule, FixLabelList::Rules)) return *label;
  static const std::string f = plat::text::G("整理规则(代码%d)");
  const std::size_t at = f.find("%d");
  // The 2 skips the "%d" itself, so the text after it follows the number directly.
  return f.substr(0, at) + std::to_string(rule.ID) + f.substr(at + 2);
}

// One line for each rule in the same order, so a line's index is also its rule's index.
std::vector<std::string> FixRuleLines(const std::vector<FixRule>& rules) {
  std::vector<std::string> lines;
  lines.reserve(rules.size());
  for (const FixRule& r : rules) lines.push_back(FixRuleLine(r));
  return lines;
}

}  // namespace book
