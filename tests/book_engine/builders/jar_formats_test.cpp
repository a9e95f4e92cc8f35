#include <gtest/gtest.h>

#include "book_engine/builders/book_clock.h"
#include "book_engine/builders/jar/jar_formats.h"
#include "book_engine/builders/maker_credits.h"
#include "book_engine/text/encodings.h"
#include "tests/book_engine/builders/build_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;
using qt_test::Hex;
using build_test::ReadUtfStrings;

namespace {

std::vector<JarEntry> Entries() {
  return {{G(u8"关于"), 100, 0, "0.txt"}, {G(u8"第一章,开端"), 52, 0, "1.txt"}};
}

}  // namespace

TEST(JarFormats, PhoneTextHeaders) {
  struct Case { int mode; std::string text, want; } cases[] = {
      {0, "", Hex("FF FE")},
      {1, "", Hex("FF FE") + "0000000000" + Hex("0D 00 0A 00")},
      {1, "AB", Hex("FF FE") + "0000000004" + Hex("0D 00 0A 00 41 00 42 00")},
      {0, G(u8"中\r\n"), Hex("FF FE 2D 4E 0D 00 0A 00")},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodePhoneText(c.text, c.mode), c.want) << c.mode;
  EXPECT_EQ(LengthDigits(123), "0000000123");
}

// A chapter file's bytes become phone text in one pass that drops each CR before an LF as a
// text-mode read does, before the characters are paired: a CR LF between a lead byte and its
// second byte pairs the lead with the LF, a lone lead byte at the end gives '?', a CR alone
// stays. The same as converting the text-mode text written out by hand.
TEST(JarFormats, TextModePhoneTextIsThePhoneTextOfTheTextModeText) {
  const std::string zhong = G(u8"中"), wen = G(u8"文");
  struct Case {
    std::string raw, textMode;
  } cases[] = {
      {"a\r\nb", "a\nb"},
      {"\r\n", "\n"},
      {"\r\r\n\r", "\r\n\r"},
      {zhong + "\r\n" + wen, zhong + "\n" + wen},
      {std::string(1, zhong[0]) + "\r\n" + wen, std::string(1, zhong[0]) + "\n" + wen},  // lead, CR LF
      {zhong + std::string(1, wen[0]), zhong + std::string(1, wen[0])},                    // lone lead at the end
      {std::string(1, wen[0]) + "\r\n", std::string(1, wen[0]) + "\n"},
      {"\xFF\xFF\x80x", "\xFF\xFF\x80x"},  // unmapped pairs and the euro byte
      {std::string(5000, 'x') + zhong + "\r\n", std::string(5000, 'x') + zhong + "\n"},
  };
  for (int mode : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << qt_test::ToHex(c.raw.substr(0, 16)));
      EXPECT_EQ(EncodeTextModePhoneText(c.raw, mode), EncodePhoneText(c.textMode, mode));
      EXPECT_EQ(TextModeToUtf16LE(c.raw, 3), std::string(3, '\0') + AnsiToUtf16LE(c.textMode));
    }
    EXPECT_EQ(EncodeTextModePhoneText("", mode), "") << "no bytes for no text";
  }
}

TEST(JarFormats, ModulesByPhoneType) {
  struct Case { int phone; const char* cls; } cases[] = {
      {0, "CJarVornModule"}, {1, "CJarEBookModule"}, {2, "CJarJavaBookModule"},
      {3, "CJarTarnbookModule"}, {18, "CJarVornModule"}, {4, nullptr}, {17, nullptr}};
  for (const auto& c : cases) {
    const JarModuleInfo* m = JarModuleForPhoneType(c.phone);
    if (!c.cls) { EXPECT_EQ(m, nullptr) << c.phone; }
    else { ASSERT_NE(m, nullptr); EXPECT_STREQ(m->ClassName, c.cls); }
  }
}

TEST(JarFormats, GoldenManifestAndJadPerModule) {
  const std::string title = G(u8"书名_01");
  const std::string u8title = "书名_01";
  const std::string vendor = "Corvane (" + GetMakerCredits().HomeHost + ")";
  const std::string head = "Manifest-Version: 1.0\r\nMicroEdition-Configuration: CLDC-1.0\r\nMIDlet-Name: " + u8title +
                           "\r\nCreated-By: " + vendor + "\r\nMIDlet-Vendor: " + vendor + "\r\n";
  struct Case { int phone; std::string manifestTail, jadTail; } cases[] = {
      {0, "MIDlet-Icon: /icon.png\r\nMIDlet-1: " + u8title + ", , Zudadav.MEMIDlet\r\nMIDlet-Version: 1.0.0\r\n",
       "MIDlet-Icon: /icon.png\r\nMIDlet-1: " + u8title + ", , Zudadav.MEMIDlet"},
      {1, "MIDlet-1: " + u8title + ", /icon.png, QuilloBook\r\nMIDlet-Version: 1.0\r\n",
       "MIDlet-1: " + u8title + ", icon.png, QuilloBook"},
      {2, "MIDlet-1: " + u8title + ", /icon.png, javabook.JavaBook\r\nMIDlet-Version: 1.0.0\r\n",
       "MIDlet-1: " + u8title + ", icon.png, javabook.JavaBook"},
      {3, "MIDlet-1: " + u8title + ", /icon.png, DizeVuve\r\nMIDlet-Version: 1.0.0\r\n",
       "MIDlet-1: " + u8title + ", /icon.png, DizeVuve"},
  };
  for (const auto& c : cases) {
    const JarModuleInfo& m = *JarModuleForPhoneType(c.phone);
    std::string manifest = head + c.manifestTail + "MicroEdition-Profile: MIDP-1.0\r\n" + (c.phone == 1 ? "\r\n" : "");
    EXPECT_EQ(BuildJarManifest(m, title), manifest) << c.phone;
    std::string jad = "MIDlet-Name: " + u8title + "\r\nMIDlet-Version: " + m.Version + "\r\nMIDlet-Vendor: " + vendor +
                      "\r\nMicroEdition-Profile: MIDP-1.0\r\nMicroEdition-Configuration: CLDC-1.0\r\nMIDlet-Jar-URL: " +
                      u8title + ".jar\r\nMIDlet-Jar-Size: 4321\r\n" + c.jadTail;
    EXPECT_EQ(BuildJadText(m, title, title + ".jar", 4321), jad) << c.phone;
  }
}

TEST(JarFormats, IndexFormsAndLongStrings) {
  auto entries = Entries();
  // The Vorn index: a count, then title and "/name" lines, as phone text in mode 1.
  std::string text = "2\r\n" + G(u8"关于") + "\r\n/0.txt\r\n" + G(u8"第一章,开端") + "\r\n/1.txt\r\n";
  EXPECT_EQ(BuildJarIndexText(entries), EncodePhoneText(text, 1));

  const JarModuleInfo& ebook = *JarModuleForPhoneType(1);
  const JarModuleInfo& javabook = *JarModuleForPhoneType(2);
  const JarModuleInfo& tarn = *JarModuleForPhoneType(3);
  auto s = ReadUtfStrings(BuildJarIndexBlob(ebook, G(u8"书_01"), entries));
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0], "0");
  EXPECT_EQ(s[1], "书_01");
  EXPECT_EQ(s[2], "2");
  EXPECT_EQ(s[3], "0.txt,98,关于");
  EXPECT_EQ(s[4], "1.txt,50,第一章,开端");  // titles may hold commas
  EXPECT_EQ(s[5].substr(0, 50), std::string(28, '-') + "QuilloBookReader v1.0 ");
  EXPECT_EQ(s[5].substr(s[5].size() - 29), std::string(28, '-') + " ");

  auto j = ReadUtfStrings(BuildJarIndexBlob(javabook, "b", entries));
  ASSERT_EQ(j.size(), 5u);
  EXPECT_EQ(j[0], "b");
  auto t = ReadUtfStrings(BuildJarIndexBlob(tarn, "b", entries));
  EXPECT_EQ(t[0], "0");
  EXPECT_LT(t.back().size(), s.back().size());  // the short credits

  // A long title keeps its full length in the two length bytes; past 65535 bytes the
  // string is cut at a character boundary.
  std::string longTitle;
  for (int i = 0; i < 200; ++i) longTitle += G(u8"长");
  auto l = ReadUtfStrings(BuildJarIndexBlob(javabook, longTitle, entries));
  EXPECT_EQ(l[0].size(), 600u);
  std::string huge;
  for (int i = 0; i < 30000; ++i) huge += "\xE4\xB8\xAD";
  std::string w = WriteUtf(huge);
  std::size_t n = (static_cast<unsigned char>(w[0]) << 8) | static_cast<unsigned char>(w[1]);
  EXPECT_EQ(n, 65535u - 65535u % 3);
  EXPECT_EQ(w.size(), n + 2);
}

TEST(JarFormats, AboutTextUsesTheClockAndSettings) {
  SetBookClock([] {
    std::tm tm{};
    tm.tm_year = 2026 - 1900; tm.tm_mon = 11; tm.tm_mday = 7; tm.tm_hour = 15; tm.tm_min = 4; tm.tm_sec = 5;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  });
  CBookSettings s;
  s.BookTitle = G(u8"标题甲");
  s.BookAuthor = G(u8"作者乙");
  std::string about = JarAboutTextGbk(s);
  SetBookClock({});
  EXPECT_NE(about.find(G(u8"标题:标题甲\r\n")), std::string::npos);
  EXPECT_NE(about.find(G(u8"作者:作者乙\r\n")), std::string::npos);
  EXPECT_NE(about.find(G(u8"时间:2026年12月07日 3:04:05 下午\r\n\r\n")), std::string::npos);
  EXPECT_EQ(about.substr(0, 30), std::string(28, '-') + "\r\n");
  EXPECT_NE(about.back(), '\n');  // the home town ends the text without a line end
  EXPECT_EQ(JarCreditsBlock().substr(JarCreditsBlock().size() - 30), std::string(28, '-') + "\r\n");
}
