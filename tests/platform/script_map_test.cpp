/*
 * Checks the character mapping between traditional and simplified Chinese on GBK byte strings.
 * Known pairs go through MapScript both ways, then random bytes show that the length and the
 * single bytes survive. The last test bypasses MapScript and walks the raw tables from the
 * included .inc, testing their order and that the codec can carry each code there and back.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/text/codepage.h"
#include "platform/text/gbk.h"
#include "platform/text/script_map.h"
#include "platform/text/script_map_data.inc"
#include "tests/support/test_support.h"

using namespace plat::text;
using qt_test::G;
using qt_test::U;

TEST(ScriptMap, UnambiguousPairsBothWays) {
  struct Case { const char8_t* trad; const char8_t* simp; } cases[] = {
      {u8"簡體", u8"简体"}, {u8"國", u8"国"}, {u8"書", u8"书"}, {u8"龍", u8"龙"}, {u8"門", u8"门"},
      {u8"中華民國，書門", u8"中华民国，书门"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U(MapScript(Script::Simplified, G(c.trad))), U(G(c.simp)));
    EXPECT_EQ(U(MapScript(Script::Traditional, G(c.simp))), U(G(c.trad)));
  }
}

TEST(ScriptMap, OtherBytesKeptAndLengthKept) {
  // ASCII, a lone lead byte at the end, an 0x80 byte and a character with a '\' trail byte.
  std::string text = "ab\r\n" + G(u8"國") + "\x80" + G(u8"誠") + "x\xB9";
  std::string out = MapScript(Script::Simplified, text);
  EXPECT_EQ(out, "ab\r\n" + G(u8"国") + "\x80" + G(u8"诚") + "x\xB9");

  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string s(rng() % 64, '\0');
    for (auto& ch : s) ch = static_cast<char>(rng());
    for (Script t : {Script::Simplified, Script::Traditional}) {
      std::string m = MapScript(t, s);
      ASSERT_EQ(m.size(), s.size());
      // Every byte below 0x80 outside a two-byte character stays where it was.
      for (std::size_t i = 0; i < s.size();) {
        // The walk steps over the input, not the output. A trail byte can itself be below 0x80 and
        // may change with its character, so only one-byte steps are compared.
        std::size_t n = CharLen(s, i);
        if (n == 1) {
          EXPECT_EQ(m[i], s[i]);
        }
        i += n;
      }
    }
  }
}

TEST(ScriptMap, EveryPairIsTwoHanCharactersOfTheCodec) {
  // A table is a flat array of pairs, source code at even indexes and target at odd ones, so n
  // above 4000 means more than 2000 pairs.
  auto check = [](const std::uint16_t* flat, std::size_t n) {
    ASSERT_GT(n, 4000u);
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      // The comparison is strict, so a repeated source code fails just like one out of order.
      if (i >= 2) {
        ASSERT_LT(flat[i - 2], flat[i]) << "table not sorted at " << i;
      }
      for (std::uint16_t code : {flat[i], flat[i + 1]}) {
        ASSERT_GE(code, 0x8140) << std::hex << code;
        char16_t unit = CodeToUnit(CodePage::Gbk, code);
        ASSERT_NE(unit, 0) << std::hex << code;
        EXPECT_EQ(UnitToCode(CodePage::Gbk, unit), code) << std::hex << code;
      }
    }
  };
  check(script_map_data::kTraditionalToSimplified, std::size(script_map_data::kTraditionalToSimplified));
  check(script_map_data::kSimplifiedToTraditional, std::size(script_map_data::kSimplifiedToTraditional));
}
