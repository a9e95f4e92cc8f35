/*
 * Checks the formatting rules that swap or insert text: paired source and replacement lists (code
 * 181), spans between two markers (182) and text put at paragraph ends or starts (183, 184). The
 * case tables go through Apply, which gives the GBK input to a fresh engine, runs the rules and
 * hands back the change flag and the output. Other tests use CReplaceTable directly to pin the
 * sorted pair order on which the choice between overlapping sources depends, and compare the
 * engine with a plain search written out here. The last test loads pairs from a file and passes
 * the parsed table to an engine.
 */
#include <gtest/gtest.h>

#include <random>

#include "book_engine/formatting/fix_engine.h"
#include "tests/book_engine/formatting/fix_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using fix_test::Apply;
using fix_test::R;
using qt_test::G;

namespace {
// Int3 carries the case switch for this rule, and 0 lets A to Z match a to z. Int1, Int2 and Str3
// are left zero or empty.
FixRule Rep(std::string s1, std::string s2, int caseSensitive = 0, char sep = '/') {
  return R(181, 0, 0, std::move(s1), std::move(s2), {}, sep, caseSensitive);
}
}  // namespace

// When two sources match at one place, the winner is the first in the sorted list, not the first
// in the rule text. Both a/ab and ab/a sort to a, ab, so abc gives 1bc either way. For B/a/Ab the
// byte order is Ab (41 62), B (42), a (61); with case ignored, Ab is tried first on ab and gives
// 3.
TEST(ListReplace, Cases) {
  struct Case {
    const char* name;
    FixRule rule;
    std::string in, out;
    int changed;
  } cases[] = {
      {"shorter source listed first wins", Rep("a/ab", "1/2"), "abc", "1bc", 1},
      {"listed order, not rule order", Rep("ab/a", "2/1"), "abc", "1bc", 1},
      {"missing replacements delete", Rep("x/y/z", "1"), "xyz", "1", 1},
      {"empty middle piece dropped with its partner", Rep("a//b", "1/2/3"), "ab", "13", 1},
      {"trailing separator ends the list", Rep("a/", "1/2"), "a/", "1/", 1},
      {"separator FF: one piece each", Rep("a/b", "1/2", 0, '\xFF'), "a/b a", "1/2 a", 1},
      {"case-insensitive", Rep("abc", "x"), "ABC abc", "x x", 1},
      {"case-sensitive", Rep("abc", "x", 1), "ABC abc", "ABC x", 1},
      {"upper-case source, insensitive", Rep("ABC", "x"), "aBc", "x", 1},
      {"empty Str1", Rep("", "x"), "abc", "abc", 0},
      {"no match", Rep("q", "x"), "abc", "abc", 0},
      // 門 is E9 54 ('T' as second byte), 語 is D5 5A ('Z'): folding must leave second bytes alone.
      {"source with E9 54, insensitive", Rep(G(u8"門"), "x"), G(u8"大門"), G(u8"大x"), 1},
      {"source with D5 5A, insensitive", Rep(G(u8"語A"), "x"), G(u8"語a語A"), "xx", 1},
      {"no match on a second byte", Rep("T", "x"), G(u8"門T"), G(u8"門") + "x", 1},
      {"first in list order wins, insensitive", Rep("B/a/Ab", "1/2/3"), "ab", "3", 1},
      {"replaced text is not scanned again", Rep("a/b", "b/c"), "ab", "bc", 1},
      {"lone lead byte at the end", Rep("a", "x"), "a\xB0", "x\xB0", 1},
  };
  // Apply builds a new engine for each case, so no buffer content passes from one to the next.
  for (const auto& c : cases) {
    auto o = Apply({c.rule}, c.in);
    EXPECT_EQ(o.text, c.out) << c.name << ": " << qt_test::ToHex(o.text);
    EXPECT_EQ(o.changed, c.changed) << c.name;
  }
}

// Pairs move together, and equal sources keep their listed order: b/2 stays before b/4. The fifth
// source, A, has no fifth replacement and gets an empty one. 中 is D6 D0 in GBK and lands last
// because bytes compare as unsigned; as a signed char, D6 would be negative and sort before A.
TEST(ListReplace, ParsePairsSortsByUnsignedBytes) {
  CStringList src, rep;
  ReplaceJob job;
  // The job holds pointers to the caller's lists, and ParsePairs writes its result through them,
  // so both must outlive the call.
  job.SourceList = &src;
  job.ReplacementList = &rep;
  job.SourceText = G(u8"中/b/a/b/A");
  job.ReplacementText = "1/2/3/4";
  CReplaceTable().ParsePairs(&job);
  EXPECT_EQ(src, (CStringList{"A", "a", "b", "b", G(u8"中")}));
  EXPECT_EQ(rep, (CStringList{"", "3", "2", "4", "1"}));
}

// A table of many entries gives the same result as trying every source in list order.
TEST(ListReplace, IndexAgreesWithListOrder) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // The two double-byte entries end in 54 and 5A, the codes of T and Z, so a search that steps
  // byte by byte would find false matches inside them. No entry holds a slash, so the separators
  // added below cannot cut a source in two.
  const char* alphabet[] = {"a", "b", "A", "B", "\xE9\x54", "\xD5\x5A", "T", "Z", " "};
  auto word = [&](int maxLen) {
    std::string w;
    int n = 1 + static_cast<int>(rng() % maxLen);
    for (int i = 0; i < n; ++i) w += alphabet[rng() % 9];
    return w;
  };
  for (int cs = 0; cs <= 1; ++cs) {
    std::string srcText, repText;
    // Each replacement is its entry's own number, 0 to 59, so the output reveals which entry was
    // chosen even when two random sources are equal.
    for (int k = 0; k < 60; ++k) {
      if (k) {
        srcText += '/';
        repText += '/';
      }
      srcText += word(3);
      repText += std::to_string(k);
    }
    std::string text;
    for (int i = 0; i < 400; ++i) text += word(2);
    CStringList src, rep;
    // The reference search below tries the pairs in the order SplitPairs leaves them in src, so
    // that order has to be the one the engine goes by.
    CReplaceTable::SplitPairs(srcText, repText, '/', src, rep);
    auto fold = [&](std::string s, std::size_t at) {  // fold A..Z at character starts from at
      for (std::size_t i = at; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // A double-byte character is skipped whole, so the 54 in E9 54 is not folded to 74. A lead
        // byte in last place has no partner and is passed as a single byte.
        if (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) { i += 2; continue; }
        if (!cs && c >= 'A' && c <= 'Z') s[i] = static_cast<char>(c + 32);
        ++i;
      }
      return s;
    };
    std::string expected;
    // p advances by a whole source or a whole character, so the text cut off at p starts on a
    // character boundary and can be folded from offset 0.
    for (std::size_t p = 0; p < text.size();) {
      std::string here = fold(text.substr(p), 0);
      int hit = -1;
      for (std::size_t k = 0; k < src.size() && hit < 0; ++k) {
        std::string f = fold(src[k], 0);
        // compare clips its range at the end of here, so a source longer than the remaining text
        // simply fails to match.
        if (here.compare(0, f.size(), f) == 0) {
          // must end on a character boundary of the text
          std::size_t i = 0;
          while (i < f.size()) i += (static_cast<unsigned char>(here[i]) >= 0x81 && i + 1 < here.size()) ? 2 : 1;
          if (i == f.size()) hit = static_cast<int>(k);
        }
      }
      if (hit >= 0) {
        expected += rep[hit];
        // The search goes on behind the matched source and does not look at expected, so a
        // replacement is not itself replaced. Folding keeps lengths, so the unfolded size is the
        // right step.
        p += src[hit].size();
      } else {
        std::size_t n = (static_cast<unsigned char>(text[p]) >= 0x81 && p + 1 < text.size()) ? 2 : 1;
        expected += text.substr(p, n);
        p += n;
      }
    }
    auto o = Apply({Rep(srcText, repText, cs)}, text);
    EXPECT_EQ(o.text, expected) << "case-sensitive " << cs;
  }
}

// Rule 182 takes Str1 as the start marker, Str3 as the end marker and Str2 as what replaces both
// markers and all between them. In x[1]y[2z the first span goes, while the second bracket finds no
// end and the rest is kept. 81 41 and 81 61 differ by 20 hex, just as A and a do, so folding raw
// bytes would make them equal.
TEST(SpanReplace, Cases) {
  struct Case {
    const char* name;
    FixRule rule;
    std::string in, out;
    int changed;
  } cases[] = {
      {"brackets removed", R(182, 0, 0, "[", "", "]"), "x[1]y[2]z", "xyz", 1},
      {"open without close stays", R(182, 0, 0, "[", "", "]"), "x[1]y[2z", "xy[2z", 1},
      {"no start marker", R(182, 0, 0, "[", "", "]"), "xyz", "xyz", 0},
      {"empty end marker", R(182, 0, 0, "[", "", ""), "x[y", "x[y", 0},
      {"case-insensitive markers", R(182, 0, 0, "<B>", "*", "</b>"), "a<b>x</B>c", "a*c", 1},
      {"case-sensitive markers", R(182, 0, 0, "<B>", "*", "</b>", '/', 1), "a<b>x</b>c<B>y</b>", "a<b>x</b>c*", 1},
      {"marker never matches a second byte", R(182, 0, 0, "T", "", "Z"), G(u8"門語T1Z"), G(u8"門語"), 1},
      {"adjacent spans", R(182, 0, 0, "(", "-", ")"), "(a)(b)", "--", 1},
      // Case folding leaves second bytes alone: 81 41 and 81 61 are two different characters.
      {"second byte not folded after a blank", R(182, 0, 0, "[" + qt_test::Hex("81 41"), "", "]"),
       "x[" + qt_test::Hex("81 61") + "1]y", "x[" + qt_test::Hex("81 61") + "1]y", 0},
      {"second byte not folded at the start", R(182, 0, 0, qt_test::Hex("81 41"), "", "]"),
       "x" + qt_test::Hex("81 61") + "1]y", "x" + qt_test::Hex("81 61") + "1]y", 0},
      {"second byte not folded in the end marker", R(182, 0, 0, "[", "", qt_test::Hex("81 41")),
       "x[1" + qt_test::Hex("81 61") + "y", "x[1" + qt_test::Hex("81 61") + "y", 0},
      {"same character still matches", R(182, 0, 0, "[" + qt_test::Hex("81 41"), "", "]"),
       "x[" + qt_test::Hex("81 41") + "1]y", "xy", 1},
  };
  for (const auto& c : cases) {
    auto o = Apply({c.rule}, c.in);
    EXPECT_EQ(o.text, c.out) << c.name << ": " << qt_test::ToHex(o.text);
    EXPECT_EQ(o.changed, c.changed) << c.name;
  }
}

// The two codes treat blank lines differently: for a, an empty line and b, 183 adds its text after
// a and b, while 184 also adds it on the empty line. 184 counts what follows a final break as a
// paragraph too, so the LF-only case gets four insertions. An empty Str1 reports no change, yet an
// empty input to 183 still receives one insertion.
TEST(InsertAtParagraphs, Cases) {
  const std::string dot = G(u8"。");
  struct Case {
    const char* name;
    FixRule rule;
    std::string in, out;
    int changed;
  } cases[] = {
      {"183 end form", R(183, 0, 0, dot), "a\r\n\r\nb", "a" + dot + "\r\n\r\nb" + dot, 1},
      {"184 start form", R(184, 0, 0, dot), "a\r\n\r\nb", dot + "a\r\n" + dot + "\r\n" + dot + "b", 1},
      {"183 empty text", R(183), "a\r\nb", "a\r\nb", 0},
      {"184 empty text", R(184), "a\r\nb", "a\r\nb", 0},
      {"184 LF-only", R(184, 0, 0, "#"), "a\n\nb\n", "#a\n#\n#b\n#", 1},
      {"183 empty input", R(183, 0, 0, "#"), "", "#", 1},
  };
  for (const auto& c : cases) {
    auto o = Apply({c.rule}, c.in);
    EXPECT_EQ(o.text, c.out) << c.name << ": " << qt_test::ToHex(o.text);
    EXPECT_EQ(o.changed, c.changed) << c.name;
  }
}

// The first line of a pair file lists the sources and the second their replacements. Two loads
// with the same arguments return one shared table, hence the comparison of pointers.
TEST(PairFile, ParsedOnceAndShared) {
  qt_test::TestHome home;
  std::string path = home.Join("pairs.tab");
  qt_test::WriteAll(path, G(u8"後/發\r\n后/发\r\n"));
  auto a = CReplaceTable::LoadPairFile(path, '/', true);
  auto b = CReplaceTable::LoadPairFile(path, '/', true);
  // A failed load gives an empty pointer, so the test has to stop here before a is dereferenced.
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->Sources(), (CStringList{G(u8"發"), G(u8"後")}));  // sorted: B0 6C before E1 E1
  EXPECT_EQ(a->Replacements(), (CStringList{G(u8"发"), G(u8"后")}));
  EXPECT_FALSE(CReplaceTable::LoadPairFile(home.Join("missing.tab"), '/', true));

  CTextBuffer x, y;
  CFixEngine e;
  e.Attach(&x, &y);
  x.Assign(G(u8"發後"));
  ReplaceJob job;
  // With a ready Index the job needs no source or replacement text of its own.
  job.Index = a;
  job.CaseSensitive = 1;
  EXPECT_EQ(e.ReplaceByTable(job), 1);
  EXPECT_EQ(y.View(), G(u8"发后"));
}
