/*
 * Pins down the text layer: the code page and UTF-8 conversions, searches that step by GBK
 * character, formatting, and the small parsers for key lines, bracketed parts and split lists.
 * Most tests are tables of literal inputs and results. GBK input is either written as hex bytes or
 * converted from UTF-8 literals by the support helpers, so the source itself stays UTF-8.
 */
#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/gbk.h"
#include "tests/support/test_support.h"

using namespace plat::text;
using qt_test::G;
using qt_test::Hex;

TEST(Codec936, KnownCharacters) {
  // Each row is tested in both directions, so the byte form must also be the one the encoder
  // chooses. The rows include a single byte (80), private-use units from E000 on, and characters
  // whose trail byte is an ASCII code, such as D5 5C.
  struct Case { const char* gbk; char16_t unit; } cases[] = {
      {"D6 D0", u'中'}, {"80", u'€'}, {"A1 A4", u'·'}, {"81 40", u'丂'},
      {"AA A1", 0xE000}, {"F8 A1", 0xE234}, {"A1 40", 0xE4C6}, {"D5 5C", u'誠'}, {"96 7C", u'東'},
  };
  for (const auto& c : cases) {
    std::string bytes = Hex(c.gbk);
    EXPECT_EQ(Decode(CodePage::Gbk, bytes), std::u16string(1, c.unit)) << c.gbk;
    EXPECT_EQ(Encode(CodePage::Gbk, std::u16string(1, c.unit)), bytes) << c.gbk;
  }
}

TEST(Codec936, UnmappableBecomesQuestionMark) {
  EXPECT_EQ(Encode(CodePage::Gbk, u"a\U0001F600b"), "a??b");  // a surrogate pair: two units
  EXPECT_EQ(Decode(CodePage::Gbk, Hex("41 D6")), u"A?");       // lead byte at the end
  EXPECT_EQ(Decode(CodePage::Gbk, Hex("FF")), u"?");
}

TEST(Codec950, Big5RoundTrip) {
  EXPECT_EQ(Decode(CodePage::Big5, Hex("A4 A4 A4 E5")), u"中文");
  EXPECT_EQ(Encode(CodePage::Big5, u"中文"), Hex("A4 A4 A4 E5"));
}

TEST(Utf8, RoundTripAndMalformed) {
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\xE4\xB8\xAD\xF0\x9F\x98\x80")), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // A stray continuation byte gives one replacement character and the x after it survives. The cut
  // sequence E4 B8 gives two, one for each byte.
  EXPECT_EQ(Utf8ToUtf16("\x80x\xE4\xB8"), u"\uFFFDx\uFFFD\uFFFD");
  EXPECT_EQ(GbkToUtf8(G(u8"簡體中文")), "簡體中文");
}

TEST(GbkStepping, SearchesNeverMatchSecondBytes) {
  const std::string s = G(u8"誠東a\\|");  // D5 5C 96 7C 61 5C 7C
  // The characters start at offsets 0, 2, 4, 5 and 6. A plain byte search for the backslash would
  // stop at 1, the second byte of the first character.
  EXPECT_EQ(FindByte(s, '\\'), 5u);
  EXPECT_EQ(FindLastByte(s, '|'), 6u);
  EXPECT_EQ(Find(s, "\\"), 5u);
  // These two bytes do stand side by side at offset 1, but they belong to two different
  // characters, so there is no match.
  EXPECT_EQ(Find(s, Hex("5C 96")), std::string::npos);
  EXPECT_EQ(FindNoCase(G(u8"門A"), "a"), 2u);
  EXPECT_EQ(FindNoCase(Hex("E9 54"), "t"), std::string::npos);  // 0x54 is 'T' only as a first byte
  // 5A is the code of 'Z' but here a trail byte; lowering it would turn the character into another
  // one.
  EXPECT_EQ(ToLowerAscii(Hex("D5 5A 41")), Hex("D5 5A 61"));
  // The limit of 2 falls between the two bytes of the middle character (offsets 1 and 2), so that
  // character is dropped whole.
  EXPECT_EQ(CutAtChar(G(u8"a中b"), 2), "a");
  EXPECT_EQ(ReplaceAll(G(u8"誠\\"), "\\", "/"), G(u8"誠/"));
  EXPECT_FALSE(IsCharStart(Hex("D5 5C"), 1));
}

// printf-style formatting: GBK formats pass byte for byte, std::string arguments stand for
// "%s", and a text longer than any fixed buffer is kept whole.
TEST(TextFormat, FormatsWholeTexts) {
  // Over 3000 characters long, to go past a fixed buffer. Another row passes an argument that
  // contains %d%s, which must come out literally and not be taken as a format.
  const std::string longUrl = "http://example.com/" + std::string(3000, 'a') + "/1.htm";
  struct Case {
    std::string got, want;
  } cases[] = {
      {plat::text::Format(G(u8"共%03d个文件下载,成功%03d"), 7, 12), G(u8"共007个文件下载,成功012")},
      {plat::text::Format(G(u8" 开始下载..%d次 [%s]"), 2, std::string("http://a/%d%s")),
       G(u8" 开始下载..2次 [http://a/%d%s]")},
      {plat::text::Format(G(u8"%d%%(%0.2f/%0.2fKB)"), 50, 1.5, 3.0), G(u8"50%(1.50/3.00KB)")},
      {plat::text::Format(G(u8"正在连接服务器: %s (%d)"), longUrl, 80), G(u8"正在连接服务器: ") + longUrl + " (80)"},
      {plat::text::Format("%s", std::string()), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextSections, KeyValueAndSections) {
  // The key matches in any letter case and in the middle of a text; the value ends with its line
  // and loses the blanks around it.
  EXPECT_EQ(GetKeyValue("x\nlocation_url= Http://A/b \r\nz", "LOCATION_URL="), "Http://A/b");
  EXPECT_EQ(GetKeyValue("A=1\nK=", "K="), "");
  // An empty value stays empty and does not run on into the next line.
  EXPECT_EQ(GetKeyValue("K=\nnext", "K="), "");
  EXPECT_EQ(GetKeyValue("nothing", "K="), "");
  EXPECT_EQ(GetTextBetween("[B] mid [E]", "[B]", "[E]"), "mid");
  EXPECT_EQ(GetTextBetween("[B] mid", "[B]", "[E]"), "");
  EXPECT_EQ(GetTextBetween("[E][B]x", "[B]", "[E]"), "");
}

TEST(TextSections, SplitString) {
  struct Case { std::string text; bool keep; std::vector<std::string> want; } cases[] = {
      {"a\n\nb", false, {"a", "b"}},
      {"a\n\nb", true, {"a", "", "b"}},
      {"a\n", false, {"a"}},
      {"a\n", true, {"a", ""}},
  };
  for (const auto& c : cases) {
    // The list starts with one element because SplitString appends and returns the size of the
    // whole list: "a\n\nb" without empty parts adds 2 and returns 3. The old element is then
    // removed to compare the rest.
    std::vector<std::string> list{"old"};
    EXPECT_EQ(SplitString(c.text, "\n", list, c.keep), static_cast<int>(c.want.size() + 1));
    list.erase(list.begin());
    EXPECT_EQ(list, c.want);
  }
}
