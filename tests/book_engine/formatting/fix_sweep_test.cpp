// Every rule code over hostile texts: each run ends, reads nothing out of bounds (the
// sanitizer build checks that) and leaves a well-formed GBK text well formed.
#include <gtest/gtest.h>

#include "book_engine/formatting/fix_engine.h"
#include "tests/book_engine/formatting/fix_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using fix_test::Apply;
using fix_test::R;
using fix_test::WellFormedGbk;
using qt_test::G;

namespace {

// The rule variants of one code: the parameters that steer its operation.
std::vector<FixRule> Variants(int id) {
  const std::string zh = G(u8"門");
  switch (id) {
    case 111: return {R(id, 1, 2), R(id, 2, 1), R(id, 4, 3), R(id, 7, 0), R(id, 0, -5)};
    case 120: return {R(id, 60), R(id, 1), R(id, 0), R(id, -3), R(id, 2)};
    case 188: case 189: return {R(id, 0), R(id, 1), R(id, 3), R(id, -2), R(id, 1000000)};
    case 181:
      return {R(id, 0, 0, "a/T/" + zh, "1//" + zh + zh), R(id, 0, 0, "\r/\n", "", "", '/', 1),
              R(id, 0, 0, "Z", "z", "", '\xFF', 0), R(id, 0, 0, "/", "x", "", 'T', 0)};
    case 182:
      return {R(id, 0, 0, "<", "", ">"), R(id, 0, 0, "T", zh, "Z"), R(id, 0, 0, "\r", "", "\n", '/', 1),
              R(id, 0, 0, zh, "x", zh)};
    case 183: case 184: return {R(id, 0, 0, zh), R(id, 0, 0, "\r"), R(id)};
    case 187: return {R(id), R(id, 0, 0, "T", "<x>", "y", '/', 1)};
    default: return {R(id, 0), R(id, 1)};
  }
}

struct Hostile {
  const char* name;
  std::string text;
  bool wellFormed;
};

std::vector<Hostile> HostileTexts() {
  std::string mixed = G(u8"　第一章　門語 \t<p>“你好”，ABC abc 123.5</p>\r\n\r\n{x=\"}\";/* { */}\r\n");
  std::string bigLine;
  while (bigLine.size() < (1u << 20)) bigLine += G(u8"門語 a\t　") + "<b>&amp;";
  std::string crLines;  // many short lines ended by CR only: a search for LF must not rescan the rest per line
  while (crLines.size() < (256u << 10)) crLines += G(u8"門 a") + "\r";
  return {
      {"empty", "", true},
      {"many CR-only lines", crLines, true},
      {"lone lead byte at the end", "ab\xB0", false},
      {"only a lead byte", "\xB0", false},
      {"lone CR", "\r", true},
      {"lone LF", "\n", true},
      {"text ending in CR", "a b\r", true},
      {"LF-only text", "a \n\n b\n\n\nc\n", true},
      {"CR-only text", "a\r\rb\r", true},
      {"LF CR pairs", "a\n\rb\n\r", true},
      {"mixed", mixed, true},
      {"mixed with LF ends", "x\n" + mixed + "\n\r\n", true},
      {"spaces and breaks only", " \r\n\t\n\xA1\xA1\r", true},
      {"1 MB line", bigLine, true},
  };
}

}  // namespace

TEST(FixSweep, EveryCodeOnHostileTexts) {
  auto texts = HostileTexts();
  for (int id = 101; id <= 190; ++id) {
    for (const FixRule& rule : Variants(id)) {
      for (const auto& h : texts) {
        auto o = Apply({rule}, h.text);
        if (!o.changed) {
          EXPECT_EQ(o.text, h.text) << id << " " << h.name;
        }
        if (h.wellFormed) {
          EXPECT_TRUE(WellFormedGbk(o.text)) << "code " << id << " Int1 " << rule.Int1 << " on " << h.name;
        }
      }
    }
  }
}

// A scheme of many rules in a row over the same texts (buffers reused from rule to rule).
TEST(FixSweep, LongScheme) {
  std::vector<FixRule> scheme;
  for (int id = 101; id <= 190; ++id) scheme.push_back(Variants(id)[0]);
  for (const auto& h : HostileTexts()) {
    auto o = Apply(scheme, h.text);
    if (h.wellFormed) {
      EXPECT_TRUE(WellFormedGbk(o.text)) << h.name;
    }
  }
}
