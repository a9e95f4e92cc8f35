/*
 * Checks how the engine passes text from rule to rule, the buffer and copying steps under it, and
 * the labels of the rule codes. The engine is attached to two buffers: a rule reads one and writes
 * the other, and they change roles only when the rule reports a change. The next rule therefore
 * starts from the latest text, and Output() names the buffer that holds the result.
 */
#include <gtest/gtest.h>

#include "book_engine/formatting/fix_codes.h"
#include "book_engine/formatting/fix_engine.h"
#include "tests/book_engine/formatting/fix_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using fix_test::Apply;
using fix_test::R;
using qt_test::G;

// The reported change is 0 or 1, not a count of rules. In the first chain, 102 turns "a b" and "c"
// into "ab" and "c", and 184 then puts # before both. Codes without an operation are passed over
// and leave the text alone.
TEST(FixEngine, RuleArraysAndChangeReporting) {
  struct Case {
    const char* name;
    std::vector<FixRule> rules;
    std::string in, out;
    int changed;
  } cases[] = {
      {"empty array", {}, "a  b", "a  b", 0},
      {"only codes without operation", {R(190, 0, 0, "txt"), R(122), R(140), R(999)}, "a  b", "a  b", 0},
      {"two changing rules chain", {R(102), R(184, 0, 0, "#")}, "a b\r\nc", "#ab\r\n#c", 1},
      {"three changing rules chain", {R(102), R(184, 0, 0, "#"), R(183, 0, 0, "!")}, "a b", "#ab!", 1},
      {"unchanged rule between changing ones", {R(102), R(103), R(183, 0, 0, "!")}, "a b", "ab!", 1},
      // A rewrite that keeps the length still counts as a change: four LF become two CR LF.
      {"117 same length", {R(117)}, "a\n\n\n\nb", "a\r\n\r\nb", 1},
      {"117 spaced text of the same length", {R(117)}, "a\r\n\r\n\r\nb\r\n", "a\r\n\r\nb\r\n\r\n", 1},
      {"117 nothing to do", {R(117), R(183, 0, 0, "!")}, "a\r\n\r\nb", "a!\r\n\r\nb!", 1},
  };
  for (const auto& c : cases) {
    auto o = Apply(c.rules, c.in);
    EXPECT_EQ(o.text, c.out) << c.name;
    EXPECT_EQ(o.changed, c.changed) << c.name;
  }
}

TEST(FixEngine, NoChangeMeansNoSwap) {
  CTextBuffer a, b;
  CFixEngine e;
  e.Attach(&a, &b);
  e.Input().Assign("a\r\n\r\nb");
  // If the engine swapped after a rule without effect, this old text would show up as the output.
  b.Assign("stale text");
  for (const FixRule& r : {R(117), R(110), R(103), R(181, 0, 0, "q", "x"), R(190)}) {
    EXPECT_EQ(e.RunRules(&r, 1), 0) << r.ID;
    EXPECT_EQ(&e.Input(), &a) << r.ID;
    EXPECT_EQ(&e.Output(), &a) << r.ID;
    EXPECT_EQ(a.View(), "a\r\n\r\nb") << r.ID;
  }
  FixRule r = R(117);
  EXPECT_EQ(e.RunRules(&r, 0), 0);
  // A count of zero or less runs no rule, even though the pointer is valid.
  EXPECT_EQ(e.RunRules(&r, -3), 0);
  FixRule change = R(102);
  e.Input().Assign("a b");
  EXPECT_EQ(e.RunRules(&change, 1), 1);
  // After a change both names refer to the second buffer, so a further call would go on from the
  // new text.
  EXPECT_EQ(&e.Input(), &b);
  EXPECT_EQ(&e.Output(), &b);
  EXPECT_EQ(b.View(), "ab");
}

// The engine's cursor primitives, which only its operations use.
struct EnginePrimitives : CFixEngine {
  using CFixEngine::CopyChar;
  using CFixEngine::EndOutput;
};

TEST(FixEngine, CopyCharAtTheEnd) {
  // The steps are the bytes one call moves forward: two for CR LF or a whole two-byte character,
  // one otherwise. A lone CR or a lead byte at the very end counts as one, so the copy does not
  // run past the text.
  struct Case { std::string in; std::vector<int> steps; } cases[] = {
      {"a\r", {1, 1}},
      {"\r\n", {2}},
      {"\n\r", {1, 1}},
      {"\xB0", {1}},           // a lone lead byte at the end
      {"\xB0\xA1\r", {2, 1}},
  };
  for (const auto& c : cases) {
    CTextBuffer a, b;
    EnginePrimitives e;
    e.Attach(&a, &b);
    a.Assign(c.in);
    int s = 0, d = 0;
    for (int step : c.steps) {
      int before = s;
      e.CopyChar(s, d);
      EXPECT_EQ(s - before, step) << qt_test::ToHex(c.in);
    }
    EXPECT_EQ(s, static_cast<int>(c.in.size()));
    e.CopyChar(s, d);  // at the end: nothing
    EXPECT_EQ(s, static_cast<int>(c.in.size()));
    // Fixes the output length at d. The text equals the input, so the extra call at the end added
    // nothing.
    e.EndOutput(d);
    EXPECT_EQ(b.View(), c.in);
  }
}

TEST(FixEngine, TextBufferGrowsAndKeepsContents) {
  CTextBuffer b;
  for (int i = 0; i < 100000; ++i) b.SetAt(i, static_cast<unsigned char>(i & 0x7F));
  // SetAt makes room as it goes, and the length is set once at the end. The check at 5000 shows
  // that early bytes survive the growth: 5000 & 0x7F is 8, and 99999 & 0x7F is 31.
  b.SetLength(100000);
  EXPECT_EQ(b.GetAt(99999), 99999 & 0x7F);
  EXPECT_EQ(b.GetAt(5000), 5000 & 0x7F);
  EXPECT_TRUE(b.IsLastOrEnd(99999));
  EXPECT_TRUE(b.IsEnd(100000));
  b.Assign(G(u8"中"));
  EXPECT_TRUE(b.IsLeadByte(0));
  EXPECT_FALSE(b.IsLeadByte(1));
  b.Assign("/*x*/");
  // 2 stands for an opening comment mark and 3 for a closing one. The slash at index 4 is only the
  // second half of the closing mark, so it gives 0.
  EXPECT_EQ(b.CommentMarkAt(0), 2);
  EXPECT_EQ(b.CommentMarkAt(3), 3);
  EXPECT_EQ(b.CommentMarkAt(4), 0);
}

TEST(FixCodes, Labels) {
  // No value means the code has no label in that list. An empty string is a different answer: code
  // 111 has a label, but the kind 8 is out of its range.
  auto L = [](const FixRule& r, FixLabelList l = FixLabelList::Rules) { return FixRuleLabel(r, l); };
  EXPECT_EQ(L(R(101)), G(u8"去除所有空格"));
  EXPECT_EQ(L(R(106)), std::nullopt);
  EXPECT_EQ(L(R(111, 2, 3)), G(u8"段首缩进--3全角空格"));
  EXPECT_EQ(L(R(111, 8, 3)), std::string());
  EXPECT_EQ(L(R(120, 60)), G(u8"重新分行--60字节/行"));
  EXPECT_EQ(L(R(137, 0)), "\"\"" + G(u8"→“”"));
  EXPECT_EQ(L(R(137, 1)), G(u8"“”→") + "\"\"");
  EXPECT_EQ(L(R(138, 0)), G(u8"''→‘’"));
  EXPECT_EQ(L(R(168)), G(u8"‘’→『』"));
  EXPECT_EQ(L(R(181, 0, 0, "a", "b")), G(u8"a--替换为--b"));
  EXPECT_EQ(L(R(182, 0, 0, "[", "x", "]")), G(u8"[…]--替换为--x"));
  EXPECT_EQ(L(R(188, 2)), G(u8"删除文件开始处2行。"));
  EXPECT_EQ(L(R(190, 0, 0, ".txt")), G(u8"修改文件扩展名为--.txt"));
  EXPECT_EQ(L(R(131)), std::nullopt);
  EXPECT_EQ(L(R(186)), G(u8"Htm转换为Txt"));
  for (int id : {186, 187, 190}) EXPECT_EQ(L(R(id), FixLabelList::SchemeEditor), std::nullopt) << id;
  EXPECT_EQ(L(R(116), FixLabelList::SchemeEditor), G(u8"合并空行"));
  EXPECT_TRUE(FixCodeHasOperation(101));
  EXPECT_TRUE(FixCodeHasOperation(189));
  // Code 190 belongs here although it has a label: it changes the file extension and leaves the
  // text alone.
  for (int id : {100, 122, 130, 140, 146, 155, 160, 190, 191}) EXPECT_FALSE(FixCodeHasOperation(id)) << id;
}
