#include "book_engine/formatting/fix_codes.h"

#include <algorithm>
#include <map>

#include "platform/text/codepage.h"

namespace book {

namespace {

// Fixed labels, UTF-8 in the source, GBK at run time.
const std::map<int, std::string>& FixedLabels() {
  static const std::map<int, std::string> labels = [] {
    const std::pair<int, const char*> utf8[] = {
        {101, "去除所有空格"},     {102, "去除所有半角空格"}, {103, "去除所有全角空格"},
        {104, "去除所有跳格"},     {105, "去除段落首尾空格"}, {107, "去除段首半角空格"},
        {108, "去除段首全角空格"}, {109, "去除段首跳格"},     {110, "去除段尾空格"},
        {115, "去除段落间空行"},   {116, "合并空行"},         {117, "只空一行"},
        {118, "合并段落"},         {119, "合并行"},           {121, "段间加空行"},
        {161, "「」→“”"},        {162, "『』→“”"},        {163, "「」→‘’"},
        {164, "『』→‘’"},        {165, "“”→「」"},        {166, "“”→『』"},
        {167, "‘’→「」"},        {168, "‘’→『』"},        {169, "<>→《》"},
        {170, "繁体转简体"},       {171, "简体转繁体"},       {172, "BIG5码转GB码"},
        {173, "GB码转BIG5码"},     {186, "Htm转换为Txt"},     {187, "Txt转换为Htm"},
    };
    std::map<int, std::string> m;
    for (const auto& [id, text] : utf8) m[id] = plat::text::Utf8ToGbk(text);
    return m;
  }();
  return labels;
}

using plat::text::G;

std::string Printf(const std::string& gbkFormat, int value) {
  // The formats hold one %d and no other directive.
  std::size_t at = gbkFormat.find("%d");
  if (at == std::string::npos) return gbkFormat;
  return gbkFormat.substr(0, at) + std::to_string(value) + gbkFormat.substr(at + 2);
}

}  // namespace

const std::vector<FixCodeInfo>& FixCodes() {
  static const std::vector<FixCodeInfo> codes = {
      {101, "RemoveSpaces(7)"},
      {102, "RemoveSpaces(1)"},
      {103, "RemoveSpaces(2)"},
      {104, "RemoveSpaces(4)"},
      {105, "TrimParagraphSpaces(both, 7)"},
      {106, "TrimParagraphSpaces(start, 7)"},
      {107, "TrimParagraphSpaces(start, 1)"},
      {108, "TrimParagraphSpaces(start, 2)"},
      {109, "TrimParagraphSpaces(start, 4)"},
      {110, "TrimParagraphSpaces(end, 7)"},
      {111, "IndentParagraphs(Int1, Int2)"},
      {112, "IndentParagraphs(1, 1)"},
      {113, "IndentParagraphs(2, 1)"},
      {114, "IndentParagraphs(4, 1)"},
      {115, "SetParagraphSpacing(1)"},
      {116, "MergeBlankLines"},
      {117, "SetParagraphSpacing(2)"},
      {118, "MergeParagraphs"},
      {119, "MergeLines"},
      {120, "WrapLines(Int1)"},
      {121, "AddBlankLines"},
      {131, "ReplaceMarks(1, Int1)"},
      {132, "ReplaceMarks(2, Int1)"},
      {133, "ReplaceMarks(3, Int1)"},
      {134, "ReplaceMarks(4, Int1)"},
      {135, "ReplaceMarks(5, Int1)"},
      {136, "ReplaceMarks(0, Int1)"},
      {137, "ConvertQuotes(6, Int1)"},
      {138, "ConvertQuotes(7, Int1)"},
      {139, "ReplaceMarks(8, Int1)"},
      {141, "ReplaceMarks(9, Int1)"},
      {142, "ReplaceMarks(10, Int1)"},
      {143, "ReplaceMarks(11, Int1)"},
      {144, "ReplaceMarks(12, Int1)"},
      {145, "ReplaceMarks(13, Int1)"},
      {150, "ReplaceMarks(14, 0)"},
      {151, "ReplaceMarks(15, 0)"},
      {152, "ReplaceMarks(16, 0)"},
      {153, "ReplaceMarks(17, 0)"},
      {154, "ReplaceMarks(18, 0)"},
      {161, "ReplaceMarks(19, 0)"},
      {162, "ReplaceMarks(20, 0)"},
      {163, "ReplaceMarks(21, 0)"},
      {164, "ReplaceMarks(22, 0)"},
      {165, "ReplaceMarks(19, 1)"},
      {166, "ReplaceMarks(20, 1)"},
      {167, "ReplaceMarks(21, 1)"},
      {168, "ReplaceMarks(22, 1)"},
      {169, "ReplaceMarks(23, 0)"},
      {170, "TraditionalToSimplified"},
      {171, "SimplifiedToTraditional"},
      {172, "Big5ToGb"},
      {173, "GbToBig5"},
      {174, "ConvertLettersDigits(1)"},
      {175, "ConvertLettersDigits(2)"},
      {176, "ConvertLettersDigits(3)"},
      {177, "ConvertLettersDigits(4)"},
      {178, "ConvertLettersDigits(5)"},
      {179, "ConvertLettersDigits(6)"},
      {180, "NumberToChineseCapitals"},
      {181, "ReplaceStrings(Str1, Str2, Separator, Int3)"},
      {182, "ReplaceSpan(Str1, Str3, Str2, Int3)"},
      {183, "InsertAtParagraphs(end, Str1)"},
      {184, "InsertAtParagraphs(start, Str1)"},
      {185, "FormatSourceCode"},
      {186, "HtmlToText"},
      {187, "TextToHtml(Int3, Str1, Str2, Str3)"},
      {188, "DeleteLines(first, Int1)"},
      {189, "DeleteLines(last, Int1)"},
  };
  return codes;
}

bool FixCodeHasOperation(int id) {
  const auto& codes = FixCodes();
  return std::binary_search(codes.begin(), codes.end(), FixCodeInfo{id, nullptr},
                            [](const FixCodeInfo& a, const FixCodeInfo& b) { return a.ID < b.ID; });
}

std::optional<std::string> FixRuleLabel(const FixRule& rule, FixLabelList list) {
  if (list == FixLabelList::SchemeEditor && (rule.ID == 186 || rule.ID == 187 || rule.ID == 190)) return std::nullopt;
  static const std::string replaceBy = G("--替换为--");
  static const std::string ellipsis = G("…");
  switch (rule.ID) {
    case 111: {
      static const std::string half = G("段首缩进--%d半角空格");
      static const std::string full = G("段首缩进--%d全角空格");
      static const std::string tab = G("段首缩进--%d跳格");
      if (rule.Int1 == 1) return Printf(half, rule.Int2);
      if (rule.Int1 == 2) return Printf(full, rule.Int2);
      if (rule.Int1 == 4) return Printf(tab, rule.Int2);
      return std::string();
    }
    case 120: {
      static const std::string f = G("重新分行--%d字节/行");
      return Printf(f, rule.Int1);
    }
    case 137: {
      static const std::string to = G("→“”");
      static const std::string from = G("“”→");
      return rule.Int1 == 0 ? "\"\"" + to : from + "\"\"";
    }
    case 138: {
      static const std::string to = G("''→‘’");
      static const std::string from = G("‘’→''");
      return rule.Int1 == 0 ? to : from;
    }
    case 181:
      return rule.Str1 + replaceBy + rule.Str2;
    case 182:
      return rule.Str1 + ellipsis + rule.Str3 + replaceBy + rule.Str2;
    case 183: {
      static const std::string f = G("在段尾插入--");
      return f + rule.Str1;
    }
    case 184: {
      static const std::string f = G("在段首插入--");
      return f + rule.Str1;
    }
    case 188: {
      static const std::string f = G("删除文件开始处%d行。");
      return Printf(f, rule.Int1);
    }
    case 189: {
      static const std::string f = G("删除文件结尾处%d行。");
      return Printf(f, rule.Int1);
    }
    case 190: {
      static const std::string f = G("修改文件扩展名为--");
      return f + rule.Str1;
    }
    default:
      break;
  }
  const auto& fixed = FixedLabels();
  auto it = fixed.find(rule.ID);
  if (it == fixed.end()) return std::nullopt;
  return it->second;
}

std::string FixRuleLine(const FixRule& rule) {
  if (std::optional<std::string> label = FixRuleLabel(rule, FixLabelList::Rules)) return *label;
  static const std::string f = G("整理规则(代码%d)");
  return Printf(f, rule.ID);
}

std::vector<std::string> FixRuleLines(const std::vector<FixRule>& rules) {
  std::vector<std::string> lines;
  lines.reserve(rules.size());
  for (const FixRule& r : rules) lines.push_back(FixRuleLine(r));
  return lines;
}

}  // namespace book
