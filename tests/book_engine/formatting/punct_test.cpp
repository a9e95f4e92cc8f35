/*
 * Pins the character conversion rules for punctuation, quotes, letters, digits and numbers with
 * tables of inputs and expected outputs. Each row goes through RunPunctCases, which builds one
 * rule from the code and Int1, runs it on GBK text and compares the result and the change flag.
 * The last test runs three rules in one call to show that they feed each other.
 */
#include <gtest/gtest.h>

#include "tests/book_engine/formatting/conv_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using conv_test::Apply;
using conv_test::Rule;
using qt_test::G;
using qt_test::U;

namespace {

// changed is what the rule reports, not whether in and out differ: rule 180 on an empty input
// reports 1 with the text still empty.
struct PunctCase {
  int id, int1;
  std::string in, out;
  int changed;
};

void RunPunctCases(const std::vector<PunctCase>& cases) {
  for (const auto& c : cases) {
    auto o = Apply(Rule(c.id, c.int1), c.in);
    EXPECT_EQ(o.changed, c.changed) << c.id << " on " << U(c.in);
    // U makes the GBK bytes readable, so a failure shows characters instead of raw bytes.
    EXPECT_EQ(U(o.text), U(c.out)) << c.id << "/" << c.int1 << " on " << U(c.in);
  }
}

}  // namespace

// Int1 picks the direction for the mark tables: 0 turns ASCII marks into Chinese ones and 1 turns
// them back. Codes 136 and 139 handle a whole group, the codes next to them one mark or pair, so
// 131 changes just the comma in a,b; and leaves the semicolon. Rules 150 to 154 swap opening and
// closing quotes, which takes one pass: two replacements in a row would leave both marks the same.
// Rule 141 does not spare decimal points.
TEST(PunctuationRules, MarkTablesBothWays) {
  RunPunctCases({
      {136, 0, "a,b;c:d?e!", G(u8"a，b；c：d？e！"), 1},
      {136, 1, G(u8"a，b；c：d？e！"), "a,b;c:d?e!", 1},
      {131, 0, "a,b;", G(u8"a，b;"), 1},
      {132, 0, "a,b;", G(u8"a,b；"), 1},
      {133, 1, G(u8"x：y"), "x:y", 1},
      {134, 0, "??", G(u8"？？"), 1},
      {135, 0, "!", G(u8"！"), 1},
      {139, 0, "a.(b)[c]{d}<e>", G(u8"a。（b）〔c〕｛d｝〈e〉"), 1},
      {139, 1, G(u8"a。（b）〔c〕｛d｝〈e〉"), "a.(b)[c]{d}<e>", 1},
      {141, 0, "1.5", G(u8"1。5"), 1},
      {142, 0, "(x)", G(u8"（x）"), 1},
      {143, 0, "[x]", G(u8"〔x〕"), 1},
      {144, 1, G(u8"｛x｝"), "{x}", 1},
      {145, 0, "<x>", G(u8"〈x〉"), 1},
      {150, 0, G(u8"“a”‘b’「c」『d』"), G(u8"”a“’b‘」c「』d『"), 1},
      {151, 0, G(u8"“a”‘b’"), G(u8"”a“‘b’"), 1},
      {152, 0, G(u8"‘b’"), G(u8"’b‘"), 1},
      {153, 0, G(u8"「c」"), G(u8"」c「"), 1},
      {154, 0, G(u8"『d』"), G(u8"』d『"), 1},
      {161, 0, G(u8"「a」"), G(u8"“a”"), 1},
      {162, 0, G(u8"『a』"), G(u8"“a”"), 1},
      {163, 0, G(u8"「a」"), G(u8"‘a’"), 1},
      {164, 0, G(u8"『a』"), G(u8"‘a’"), 1},
      {165, 0, G(u8"“a”"), G(u8"「a」"), 1},
      {166, 0, G(u8"“a”"), G(u8"『a』"), 1},
      {167, 0, G(u8"‘a’"), G(u8"「a」"), 1},
      {168, 0, G(u8"‘a’"), G(u8"『a』"), 1},
      {169, 0, G(u8"<a>〈b〉"), G(u8"《a》《b》"), 1},
      // Nothing to replace: unchanged, no change reported.
      {136, 0, G(u8"中文。"), G(u8"中文。"), 0},
      {161, 0, "", "", 0},
  });
}

// A plain byte search would replace the 5B of 81 5B and tear the character apart. The literal
// before B is split in two because a hex escape takes in every hex digit that follows, and B is
// one.
TEST(PunctuationRules, SecondBytesAreNeverMarks) {
  // 81 5B and 81 7B end in '[' and '{'; 81 41 ends in 'A'.
  RunPunctCases({
      {143, 0, "\x81\x5B[", "\x81\x5B" + G(u8"〔"), 1},
      {144, 0, "\x81\x7B", "\x81\x7B", 0},
      {176, 0, "\x81\x41" "B", "\x81\x41" "b", 1},
      {175, 0, "\x81\x41", "\x81\x41", 0},
  });
}

// Rule 137 keeps track of whether the next straight quote opens or closes, and curly quotes
// already present set that state too. In “a "b" the first straight quote would close, but the
// blank before it makes it open, and the next one closes. Rule 138 goes by turns alone, so the
// quote after the colon in 'b:'c closes. Neither rule touches the other kind of quote.
TEST(PunctuationRules, StraightQuotesCurled) {
  RunPunctCases({
      {137, 0, "x\"y\"z", G(u8"x“y”z"), 1},
      // The curly quote already in the text makes the next straight one closing.
      {137, 0, G(u8"“a") + "\"", G(u8"“a”"), 1},
      // After a blank, a full-width blank, a colon or a line break a quote always opens.
      {137, 0, G(u8"“a") + " \"b\"", G(u8"“a “b”"), 1},
      {137, 0, G(u8"“a　") + "\"b", G(u8"“a　“b"), 1},
      {137, 0, G(u8"“a：") + "\"b", G(u8"“a：“b"), 1},
      {137, 0, G(u8"“a:") + "\"b", G(u8"“a:“b"), 1},
      {137, 0, "\"a\r\n\"b\"", G(u8"“a\r\n“b”"), 1},
      {137, 1, G(u8"“a”"), "\"a\"", 1},
      {137, 0, "'a'", "'a'", 0},
      // Single quotes alternate whatever surrounds them.
      {138, 0, "'a' 'b:'c", G(u8"‘a’ ‘b:’c"), 1},
      {138, 1, G(u8"‘a’"), "'a'", 1},
      {138, 0, "\"", "\"", 0},
  });
}

// Each direction has its own code here, so Int1 stays 0. The case rules 176 and 177 change ASCII
// letters and leave full-width ones as they are, and 175 passes over the 1 in aZ1 because digits
// belong to 179.
TEST(LetterDigitRules, Tables) {
  RunPunctCases({
      {174, 0, G(u8"ＡＢｚ"), "ABz", 1},
      {175, 0, "aZ1", G(u8"ａＺ1"), 1},
      {176, 0, G(u8"AbＣ"), G(u8"abＣ"), 1},
      {177, 0, G(u8"aBｃ"), G(u8"ABｃ"), 1},
      {178, 0, G(u8"０９x"), "09x", 1},
      {179, 0, "09", G(u8"０９"), 1},
      {176, 0, "abc", "abc", 0},
  });
}

// Digits are grouped by four from the right: 123456789012 reads as 1234 亿, 5678 万, 9012. Zeros
// between digits give a single 零, so 100100 becomes 壹拾万零壹佰. Blanks and commas are dropped, and
// leading zeros do not count toward the limit of twelve integer digits. Fraction digits are read
// one by one, so 20.05 keeps its 零 after the point. One other character, even a line break, leaves
// the whole text alone.
TEST(NumberRule, ChineseCapitals) {
  RunPunctCases({
      {180, 0, "120000", G(u8"壹拾贰万"), 1},
      {180, 0, "100100", G(u8"壹拾万零壹佰"), 1},
      {180, 0, "1000010", G(u8"壹佰万零壹拾"), 1},
      {180, 0, "101", G(u8"壹佰零壹"), 1},
      {180, 0, "100000000", G(u8"壹亿"), 1},
      {180, 0, "0.5", G(u8"零点伍"), 1},
      {180, 0, "1,234", G(u8"壹仟贰佰叁拾肆"), 1},
      {180, 0, "10", G(u8"壹拾"), 1},
      {180, 0, "1001", G(u8"壹仟零壹"), 1},
      {180, 0, "10001", G(u8"壹万零壹"), 1},
      {180, 0, "1100000", G(u8"壹佰壹拾万"), 1},
      {180, 0, "100010000", G(u8"壹亿零壹万"), 1},
      {180, 0, "100000001", G(u8"壹亿零壹"), 1},
      {180, 0, "100100000", G(u8"壹亿零壹拾万"), 1},
      {180, 0, "123456789012", G(u8"壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰"), 1},
      // A number beyond the 仟亿 place keeps all its digits: it is left alone.
      {180, 0, "1234567890123", "1234567890123", 0},
      {180, 0, "1000000000000", "1000000000000", 0},
      {180, 0, "000123456789012.5", G(u8"壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰点伍"), 1},
      {180, 0, "007", G(u8"柒"), 1},
      {180, 0, "000", G(u8"零"), 1},
      {180, 0, "20.05", G(u8"贰拾点零伍"), 1},
      {180, 0, "1.2.3", G(u8"壹点叁"), 1},  // a second point discards the fraction so far
      {180, 0, ".5", G(u8"点伍"), 1},
      {180, 0, " , ", "", 1},
      {180, 0, "", "", 1},
      // Anything else leaves the text alone.
      {180, 0, "12a", "12a", 0},
      {180, 0, "12\r\n", "12\r\n", 0},
      {180, 0, G(u8"１２"), G(u8"１２"), 0},
  });
}

TEST(PunctuationRules, ChainWithOtherRules) {
  // The second rule works on the first one's output.
  auto o = Apply({Rule(179), Rule(175), Rule(161)}, G(u8"「ab12」"));
  // changed is a flag for the whole list, not a count: all three rules alter the text and it is
  // still 1.
  EXPECT_EQ(o.changed, 1);
  EXPECT_EQ(U(o.text), U(G(u8"“ａｂ１２”")));
}
