#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <random>

#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "tests/book_engine/formatting/conv_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using conv_test::Apply;
using conv_test::Rule;
using qt_test::G;
using qt_test::Hex;
using qt_test::ToHex;
using qt_test::U;

namespace {

// Every test runs in a private, empty current folder (the phrase table is read from there).
class ScriptRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    old_ = buf;
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(old_.c_str()), 0); }

  void WriteTable(std::string_view content) { qt_test::WriteAll(dir_.Join(G(u8"繁简表.tab")), content); }
  void RemoveTable() { ASSERT_TRUE(plat::fs::RemoveFile(dir_.Join(G(u8"繁简表.tab")))); }

  // One engine that runs rule 170 twice: the phrase table is read at its first use only.
  struct Engine {
    CTextBuffer a, b;
    CFixEngine e;
    Engine() { e.Attach(&a, &b); }
    std::string Run(int id, std::string_view text) {
      e.Input().Assign(text);
      EXPECT_EQ(e.RunRule(Rule(id)), 1);
      return std::string(e.Output().View());
    }
  };

  plat::fs::TempDir dir_{"quillo-script"};
  std::string old_;
};

}  // namespace

TEST_F(ScriptRules, CharacterMappingBothWays) {
  struct Case { const char8_t* trad; const char8_t* simp; } cases[] = {
      {u8"簡體", u8"简体"}, {u8"國", u8"国"}, {u8"書", u8"书"}, {u8"龍", u8"龙"}, {u8"門", u8"门"},
      {u8"a 中華書局\r\n龍門。", u8"a 中华书局\r\n龙门。"},
  };
  for (const auto& c : cases) {
    auto toSimp = Apply(Rule(170), G(c.trad));
    EXPECT_EQ(toSimp.changed, 1);
    EXPECT_EQ(U(toSimp.text), U(G(c.simp)));
    auto toTrad = Apply(Rule(171), G(c.simp));
    EXPECT_EQ(toTrad.changed, 1);
    EXPECT_EQ(U(toTrad.text), U(G(c.trad)));
  }
}

TEST_F(ScriptRules, LengthKeptForEveryText) {
  std::mt19937 rng(11);
  for (int round = 0; round < 100; ++round) {
    std::string s;
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) {
      // Mostly GBK characters, with ASCII, breaks and stray bytes among them.
      unsigned r = rng() % 10;
      if (r < 6) {
        s += static_cast<char>(0xB0 + rng() % 0x48);
        s += static_cast<char>(0xA1 + rng() % 0x5E);
      } else if (r < 8) {
        s += static_cast<char>(0x20 + rng() % 0x5F);
      } else {
        s += static_cast<char>(rng());
      }
    }
    for (int id : {170, 171}) EXPECT_EQ(Apply(Rule(id), s).text.size(), s.size()) << id << " " << ToHex(s);
  }
}

TEST_F(ScriptRules, PhraseTableFromTheCurrentFolder) {
  WriteTable(G(u8"计算机/记忆体\r\n电脑/内存\r\n"));
  Engine engine;
  EXPECT_EQ(U(engine.Run(170, G(u8"計算機的記憶體"))), "电脑的内存");
  // Read once per engine: the same engine keeps the pairs after the file is gone.
  RemoveTable();
  EXPECT_EQ(U(engine.Run(170, G(u8"計算機"))), "电脑");
  // A new engine finds no file and converts characters only.
  EXPECT_EQ(U(Apply(Rule(170), G(u8"計算機")).text), "计算机");
  // A changed file is read again (the parsed table is cached by size and time only).
  WriteTable(G(u8"计算机\n计算器"));
  EXPECT_EQ(U(Apply(Rule(170), G(u8"計算機")).text), "计算器");
  // Rule 171 never applies the phrase table.
  EXPECT_EQ(U(Apply(Rule(171), G(u8"计算机")).text), U(G(u8"計算機")));
}

TEST_F(ScriptRules, PhraseTableParsedOncePerFile) {
  WriteTable(G(u8"计算机\n电脑"));
  auto load = [](CReplaceTable& table, int& reload) {
    ReplaceJob job;
    job.CaseSensitive = 1;
    return table.LoadPhraseTable(job, reload, "");
  };
  CReplaceTable first, second;
  int reload1 = 1, reload2 = 1;
  ASSERT_EQ(load(first, reload1), 1);
  ASSERT_EQ(load(second, reload2), 1);
  EXPECT_EQ(reload1, 0);
  // Two engines (two chapters) share one parsed, indexed table.
  ASSERT_NE(first.Index, nullptr);
  EXPECT_EQ(first.Index.get(), second.Index.get());
  // A reload of a changed file parses it again.
  WriteTable(G(u8"计算机/软件\n电脑/软体"));
  reload1 = 1;
  ASSERT_EQ(load(first, reload1), 1);
  EXPECT_NE(first.Index.get(), second.Index.get());
  EXPECT_EQ(first.Index->Sources().size(), 2u);
  // Without the file nothing is loaded and the reload stays asked for.
  ASSERT_TRUE(plat::fs::RemoveFile(dir_.Join(G(u8"繁简表.tab"))));
  CReplaceTable third;
  int reload3 = 1;
  EXPECT_EQ(load(third, reload3), 0);
  EXPECT_EQ(reload3, 1);
}

TEST_F(ScriptRules, PhraseTableWithoutMatchKeepsTheConversion) {
  WriteTable(G(u8"电脑/\n") + "x");
  auto o = Apply({Rule(170)}, G(u8"國書"));
  EXPECT_EQ(o.changed, 1);
  EXPECT_EQ(U(o.text), "国书");
  // An empty table file.
  WriteTable("");
  EXPECT_EQ(U(Apply(Rule(170), G(u8"國書")).text), "国书");
}

TEST_F(ScriptRules, CodePages) {
  struct Case { int id; std::string in, out; } cases[] = {
      {172, Hex("A4 A4 A4 E5"), Hex("D6 D0 CE C4")},  // 中文
      {172, "ab\r\n", "ab\r\n"},
      {172, "A" + Hex("A4"), "A?"},  // a lead byte at the end
      {173, G(u8"简体"), Hex("C2 B2 C5 E9")},  // made traditional first
      {173, G(u8"中文"), Hex("A4 A4 A4 E5")},
      {173, "a" + Hex("81 40") + "b", "a?b"},  // 丂: no form in BIG5
      {173, G(u8"ぁ①x"), "??x"},
  };
  for (const auto& c : cases) {
    auto o = Apply(Rule(c.id), c.in);
    EXPECT_EQ(o.changed, 1);
    EXPECT_EQ(ToHex(o.text), ToHex(c.out)) << c.id << " on " << ToHex(c.in);
  }
}

TEST_F(ScriptRules, EmptyTextStaysEmpty) {
  WriteTable(G(u8"a/b\nc/d"));
  for (int id : {170, 171, 172, 173}) {
    auto o = Apply(Rule(id), "");
    EXPECT_EQ(o.changed, 1) << id;
    EXPECT_EQ(o.text, "") << id;
  }
}

TEST_F(ScriptRules, ChainsWithOtherRules) {
  // BIG5 in, simplified GBK out; then back to BIG5.
  auto o = Apply({Rule(172), Rule(170), Rule(173)}, Hex("C2 B2 C5 E9"));
  EXPECT_EQ(ToHex(o.text), ToHex(Hex("C2 B2 C5 E9")));
  EXPECT_EQ(U(Apply({Rule(172), Rule(170)}, Hex("C2 B2 C5 E9")).text), "简体");
}
