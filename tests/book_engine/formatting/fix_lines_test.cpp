/*
 * Checks the rules that work on lines: removing spaces, indenting, spacing paragraphs, wrapping
 * and deleting lines. Each test is a table of cases run through one helper, which applies a single
 * rule and compares both the text and the reported change. The tables mix CR LF, bare LF and lone
 * CR, because several rules write CR LF whatever they read.
 */
#include <gtest/gtest.h>

#include <climits>

#include "tests/book_engine/formatting/fix_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using fix_test::Apply;
using fix_test::R;
using qt_test::G;

namespace {
struct Case {
  const char* name;
  FixRule rule;
  std::string in, out;
  int changed;
};

// The change flag is checked apart from the text, since a rule may rewrite its input to the same
// bytes and still report 1, as 188 does with a count of 0.
void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    auto o = Apply({c.rule}, c.in);
    EXPECT_EQ(o.text, c.out) << c.name << ": got " << qt_test::ToHex(o.text);
    EXPECT_EQ(o.changed, c.changed) << c.name;
  }
}
const std::string FW = "\xA1\xA1";  // full-width space
}  // namespace

// Codes 101 to 104 work on the whole line: all kinds, blanks, full-width spaces, tabs. Code 105
// trims both ends, 107 and 108 the start, 110 the end. Line breaks are kept even when the line
// held nothing but spaces.
TEST(LineOps, Spaces) {
  RunCases({
      {"102 removes blanks", R(102), "a  b", "ab", 1},
      {"103 without full-width spaces", R(103), "a  b", "a  b", 0},
      {"101 removes all kinds", R(101), " a" + FW + "\tb ", "ab", 1},
      {"104 tabs only", R(104), "a\t b", "a b", 1},
      // 門 is E9 54 and 語 D5 5A: neither half is a space; A1 A1 inside 啊 (B0 A1) + A1 A1 stays a character.
      {"103 keeps characters that hold A1", R(103), G(u8"啊") + FW + G(u8"門"), G(u8"啊門"), 1},
      {"105 line of spaces keeps its break", R(105), "  \t" + FW + "\r\nx", "\r\nx", 1},
      {"105 both ends", R(105), " a b \r\n\tc\t", "a b\r\nc", 1},
      {"107 start, blanks only", R(107), " \ta ", "\ta ", 1},
      {"108 start, full-width", R(108), FW + FW + "a" + FW, "a" + FW, 1},
      {"110 end, mixed", R(110), "a " + FW + "\t \r\nb", "a\r\nb", 1},
      {"110 end keeps a character ending in A1", R(110), G(u8"啊") + " ", G(u8"啊"), 1},
      {"110 nothing to trim", R(110), "a\r\nb", "a\r\nb", 0},
      {"105 LF-only text", R(105), " a \n b \n", "a\nb\n", 1},
  });
}

// For 111 the first number adds up kinds, 1 for a blank, 2 for a full-width space and 4 for a tab,
// so 7 gives all three in that order. The second number is how many of each. Blank lines get no
// indent, but a wholly empty text does.
TEST(LineOps, Indent) {
  RunCases({
      {"111 full-width x2", R(111, 2, 2), "a\r\nb\r\n\r\nc", FW + FW + "a\r\n" + FW + FW + "b\r\n\r\n" + FW + FW + "c", 1},
      {"111 count 0 unchanged", R(111, 2, 0), "a\r\nb", "a\r\nb", 0},
      {"112 one blank, none after the last break", R(112), "a\r\nb\r\n", " a\r\n b\r\n", 1},
      {"114 empty text becomes the indent", R(114), "", "\t", 1},
      {"111 all kinds in order", R(111, 7, 1), "a", " " + FW + "\ta", 1},
      // A count beyond what any book needs is capped: 100000 on many lines once took a gigabyte.
      {"111 huge count capped", R(111, 4, 100000), "a\r\nb", std::string(kMaxIndentCount, '\t') + "a\r\n" +
                                                                    std::string(kMaxIndentCount, '\t') + "b", 1},
      {"111 INT_MIN count is none", R(111, 1, INT_MIN), "a", "a", 0},
      {"113 LF-only", R(113), "a\nb", FW + "a\n" + FW + "b", 1},
  });
}

// 115 leaves no blank lines, 117 puts exactly one after each paragraph, and 116 shrinks a run of
// them to one. 119 joins a line to the one before unless it is blank or starts with a full-width
// space, which marks a new paragraph. 121 adds one break between lines but none after the last.
TEST(LineOps, Spacing) {
  RunCases({
      {"117 one blank line", R(117), "a\r\n\r\n\r\nb\r\n", "a\r\n\r\nb\r\n\r\n", 1},
      {"115 no blank lines", R(115), "a\r\n\r\n\r\nb\r\n", "a\r\nb\r\n", 1},
      {"115 leading breaks", R(115), "\r\n\r\na", "\r\na", 1},
      {"115 LF-only", R(115), "a\n\nb", "a\r\nb", 1},
      {"116 merges blank lines", R(116), "a\r\n\r\n\r\n\r\nb", "a\r\n\r\nb", 1},
      {"116 LF-only keeps one blank line", R(116), "a\n\n\n\n\nb", "a\r\n\r\nb", 1},
      {"116 lone CRs", R(116), "a\r\r\rb", "a\r\n\r\nb", 1},
      {"118 one trimmed line", R(118), " a \r\n\r\n b\tc ", "ab\tc", 1},
      {"118 nothing to merge", R(118), "abc", "abc", 0},
      {"119 joins", R(119), "ab\r\ncd", "abcd", 1},
      {"119 keeps a line starting with a full-width space", R(119), "ab\r\n" + FW + "cd", "ab\r\n" + FW + "cd", 0},
      {"119 keeps a blank line", R(119), "ab\r\n\r\ncd", "ab\r\n\r\ncd", 0},
      {"119 LF-only joins", R(119), "ab\ncd\n\nef", "abcd\r\n\r\nef", 1},
      {"121 adds blank lines", R(121), "a\r\nb\r\n\r\nc\r\n", "a\r\n\r\nb\r\n\r\n\r\nc\r\n", 1},
      {"121 single line", R(121), "a", "a", 0},
  });
}

// The width counts bytes, so "ab" and one Chinese character fill a width of 4. With width 0 no
// character fits, and each gets a break before it, even the first on a line.
TEST(LineOps, Wrap) {
  const std::string zh1 = G(u8"中"), zh2 = G(u8"文");
  RunCases({
      {"120 width 4", R(120, 4), "abcdef", "abcd\r\nef", 1},
      {"120 no split of a character", R(120, 4), "ab" + zh1 + zh2, "ab" + zh1 + "\r\n" + zh2, 1},
      {"120 width 0", R(120, 0), "ab\r\nc", "\r\na\r\nb\r\n\r\nc", 1},
      {"120 width -1 double-byte", R(120, -1), zh1, "\r\n" + zh1, 1},
      {"120 width INT_MIN double-byte acts as 0", R(120, INT_MIN), "a" + zh1, "\r\na\r\n" + zh1, 1},
      {"120 short lines", R(120, 60), "ab\ncd", "ab\ncd", 0},
  });
}

// 188 deletes from the start and 189 from the end; negative counts act as 0. 189 also drops a last
// line that has no break, without counting it: from a, b and an unended c, a count of 1 removes c
// and b and leaves a.
TEST(LineOps, DeleteLines) {
  RunCases({
      {"188 two lines", R(188, 2), "a\r\nb\r\nc", "c", 1},
      {"188 more than there are", R(188, 5), "a\r\nbc", "", 1},
      {"188 zero", R(188, 0), "a\r\nb", "a\r\nb", 1},
      {"188 LF-only", R(188, 1), "a\nb\nc", "b\nc", 1},
      {"189 last line", R(189, 1), "a\r\nb\r\nc", "a\r\n", 1},
      {"189 zero drops a last line without break", R(189, 0), "a\r\nb", "a\r\n", 1},
      {"189 LF-only", R(189, 1), "a\nb\nc", "a\r\n", 1},
      {"189 more than there are", R(189, 9), "a\r\nb", "", 1},
      {"188 INT_MIN acts as 0", R(188, INT_MIN), "a\r\nb", "a\r\nb", 1},
      {"189 INT_MIN acts as 0", R(189, INT_MIN), "a\r\nb", "a\r\n", 1},
      {"189 negative acts as 0", R(189, -2), "a\r\nb\r\nc", "a\r\nb\r\n", 1},
  });
}
