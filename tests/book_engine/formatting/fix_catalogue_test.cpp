// The rule catalogue against a recorded fixture: for every code a scheme file can hold
// (and the codes around the table's ends), its labels in both rule lists, its line, the
// operation the engine runs (its change report and output on a mixed chapter text) and the
// operation's description. The fixture was recorded from the engine and the lister before
// the four descriptions of the rules became one table; a row that changes here changes
// what users see or what their schemes do.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "book_engine/formatting/fix_codes.h"
#include "platform/text/codepage.h"
#include "tests/book_engine/formatting/fix_test_util.h"
#include "tests/support/test_support.h"

using namespace book;
using fix_test::Apply;
using fix_test::R;
using qt_test::G;

namespace {

std::string Shown(const std::optional<std::string>& gbk) {
  return gbk ? "[" + plat::text::GbkToUtf8(*gbk) + "]" : "-";
}

std::string Hash(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// The parameter sets the labels are shown with: kinds and counts in and out of range,
// texts with and without separators.
std::vector<FixRule> ParameterSets(int id) {
  return {R(id),
          R(id, 1, 3, G(u8"甲"), G(u8"乙"), G(u8"丙")),
          R(id, 2, 40, "a/b", "c/d", "", '/', 1),
          R(id, 4, -2, "<", ">", "x"),
          R(id, 7, 5, "", "", "", '|', 0),
          R(id, -3, 0, "%d", "{Str2}", "")};
}

// Texts with something for every operation: spaces of each kind, blank lines, quotes and
// marks of both widths, letters and digits of both widths, traditional characters, HTML,
// braces, and a number alone.
const std::vector<std::string>& ChapterTexts() {
  static const std::vector<std::string> texts = {
      G(u8"  第一章　開始\r\n\r\n\r\n\t“你好，”他說：「世界」『天下』 'a' \"b\" <p>ABC abc １２３ 123 ＡＢｃ</p>\r\n"
        u8"int f(){if(x){y;}} /* c */\r\n\r\n   最後一行。這是2024年的書。\r\n尾 \t　\r\n"),
      G(u8"　　全角开头a;b?c!d.e (f) [g] {h} <i> 'j' ‘k’ 「l」 『m』 “n”\r\n\t下一段\r\n"),
      "12345.6",
  };
  return texts;
}

std::vector<std::string> Describe() {
  std::vector<std::string> lines;
  for (int id = 99; id <= 192; ++id) {
    std::ostringstream head;
    head << id << " op=" << (FixCodeHasOperation(id) ? "yes" : "no");
    lines.push_back(head.str());
    for (const FixRule& r : ParameterSets(id)) {
      std::ostringstream o;
      o << "  " << r.Int1 << "," << r.Int2 << " rules=" << Shown(FixRuleLabel(r, FixLabelList::Rules))
        << " editor=" << Shown(FixRuleLabel(r, FixLabelList::SchemeEditor))
        << " line=" << Shown(FixRuleLine(r));
      lines.push_back(o.str());
    }
    for (const FixRule& r :
         {R(id, 2, 2, G(u8"。"), G(u8"．"), G(u8"書")), R(id, 1, 6, "<p>", "", "</p>", '/', 1), R(id, 0, 3, "a", "b", "c")}) {
      for (std::size_t t = 0; t < ChapterTexts().size(); ++t) {
        const auto out = Apply({r}, ChapterTexts()[t]);
        std::ostringstream o;
        o << "  run " << r.Int1 << "," << r.Int2 << " on " << t << " changed=" << out.changed
          << " length=" << out.text.size() << " hash=" << Hash(out.text);
        lines.push_back(o.str());
      }
    }
  }
  for (const auto& c : FixCodes()) lines.push_back(std::to_string(c.ID) + " = " + c.Operation);
  return lines;
}

std::string FixturePath() { return std::string(QUILLO_SOURCE_DIR) + "/tests/book_engine/formatting/fix_catalogue.txt"; }

}  // namespace

TEST(FixCatalogue, EveryCodeAsRecorded) {
  std::ifstream in(FixturePath());
  ASSERT_TRUE(in) << FixturePath();
  std::vector<std::string> recorded;
  for (std::string line; std::getline(in, line);) recorded.push_back(line);
  const std::vector<std::string> now = Describe();
  ASSERT_EQ(now.size(), recorded.size());
  for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], recorded[i]) << "fixture line " << i + 1;
}

