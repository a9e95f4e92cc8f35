/*
 * Checks the string helpers of the book engine: cutting paths into parts, resolving chapter files
 * against the project path, picking fields, making file names and converting between GBK, UTF-8
 * and UTF-16. Inputs are literals or bytes spelled in hex, and results are compared exactly, so a
 * change in edge behaviour shows up. The tests create no files.
 */
#include <gtest/gtest.h>

#include "book_engine/records/book_settings.h"
#include "book_engine/text/encodings.h"
#include "book_engine/text/field_string.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;
using qt_test::Hex;

TEST(PathSplit, PartsOfPaths) {
  struct Case { std::string path, drive, dir, title, ext; } cases[] = {
      {"D:\\a.b\\c", "D:", "\\a.b\\", "c", ""},
      {"readme", "", "", "readme", ""},
      {".profile", "", "", "", ".profile"},
      {"/home/u/x.tar.gz", "", "/home/u/", "x.tar", ".gz"},
      {G(u8"書\\誠.txt"), "", G(u8"書\\"), G(u8"誠"), ".txt"},  // 誠 is D5 5C
      {G(u8"誠"), "", "", G(u8"誠"), ""},
  };
  for (const auto& c : cases) {
    // The extension starts at the last dot of the file name: x.tar.gz gives x.tar and .gz, and
    // .profile is all extension. The dot in the folder a.b does not count.
    CPathSplit s(c.path);
    EXPECT_EQ(s.GetDrive(), c.drive) << c.path;
    EXPECT_EQ(s.GetDir(), c.drive + c.dir) << c.path;
    EXPECT_EQ(s.GetTitle(), c.title) << c.path;
    EXPECT_EQ(s.GetExt(), c.ext) << c.path;
  }
}

TEST(BookSettings, FullPathOfChapterFiles) {
  CBookSettings s;
  s.ProjectPath = "D:\\books\\a.proj";
  // A relative name is put behind the project file's folder with its own slashes kept. A name that
  // starts with a slash or a drive comes back as it is.
  EXPECT_EQ(s.GetFullPath("ch001.txt"), "D:\\books\\ch001.txt");
  EXPECT_EQ(s.GetFullPath("\\x\\y.txt"), "\\x\\y.txt");
  EXPECT_EQ(s.GetFullPath("E:\\z.txt"), "E:\\z.txt");
  EXPECT_EQ(s.GetFullPath(""), "D:\\books\\");
  s.ProjectPath = "/home/u/b.proj";
  EXPECT_EQ(s.GetFullPath("b_files\\001.htm"), "/home/u/b_files\\001.htm");
  EXPECT_EQ(s.GetFullPath("/abs/x"), "/abs/x");
  // A project folder deeper than 255 bytes, as Linux paths can be.
  const std::string deep = "/home/u/" + std::string(150, 'd') + "/" + G(u8"小说").append(150, 'e') + "/";
  // The folder is 314 bytes long: 8, 150, 1, 4 for the two Chinese characters in GBK, 150 and 1.
  s.ProjectPath = deep + "b.proj";
  EXPECT_EQ(s.GetFullPath("b_files\\001.htm"), deep + "b_files\\001.htm");
  EXPECT_EQ(GetDriveDir(s.ProjectPath), deep);
  EXPECT_EQ(CPathSplit(s.ProjectPath).GetFileName(), "b.proj");
}

TEST(BookSettings, DefaultsResetAndRuleCounts) {
  CBookSettings s;
  EXPECT_EQ(s.JarLength, 1);
  EXPECT_EQ(s.BackColor, 0xEDFFFF);
  EXPECT_EQ(s.TextHight, 10);
  s.BookTitle = "t";
  s.BookAuthor = "a";
  s.Rules.push_back(FixRule{.ID = 101});
  s.Reset();
  EXPECT_EQ(s.BookTitle, "t");
  EXPECT_TRUE(s.BookAuthor.empty());
  EXPECT_TRUE(s.Rules.empty());
  s.FixText = 0;
  // With FixText at 0 and no rules of its own, the object still counts one rule. It is listed only
  // when the argument is true.
  EXPECT_EQ(s.GetFixRuleCount(), 1);
  EXPECT_EQ(s.GetFixRules(true).size(), 1u);
  EXPECT_EQ(s.GetFixRules(true)[0].ID, 186);
  EXPECT_TRUE(s.GetFixRules(false).empty());
}

TEST(TextUtils, FieldsAndSafeNames) {
  CFieldString f("title;url;site");
  EXPECT_EQ(f.GetField(1, ';'), "url");
  EXPECT_EQ(f.GetField(3, ';'), "");
  // A range that runs past the end is padded with empty fields: b, nothing, nothing. An end of -1
  // below means the last field.
  EXPECT_EQ(CFieldString("a;b").GetFieldRange(1, 3, ';'), "b;;");
  EXPECT_EQ(CFieldString("a;b").GetField(5, ';'), "");
  EXPECT_EQ(CFieldString("a;b;c").GetFieldRange(1, -1, ';'), "b;c");
  EXPECT_EQ(CFieldString(G(u8"東|x")).GetField(1, '|'), "");   // 東 is 96 7C: byte-wise
  EXPECT_EQ(CFieldString(G(u8"東|x")).GetField(2, '|'), "x");

  struct Case { std::string in, out; } names[] = {
      {G(u8"第1章:开始?"), G(u8"第1章_开始_")},
      {G(u8"誠東"), G(u8"誠東")},  // second bytes 5C and 7C stay
      {"a/b\\c|d\"e<f>g*h;i", "a_b_c_d_e_f_g_h_i"},
      {"", "_"}, {".", "_"}, {"..", "_"}, {" . ", "_"},
      {"a\tb\x01", "a_b_"},
  };
  for (const auto& c : names) EXPECT_EQ(MakeSafeFileName(c.in), c.out) << qt_test::ToHex(c.in);
}

TEST(Encodings, ConvertersAtTheEdges) {
  EXPECT_EQ(AnsiToUtf8(Hex("D6 D0")), Hex("E4 B8 AD"));
  EXPECT_EQ(Utf8ToAnsi(Hex("E4 B8 AD")), Hex("D6 D0"));
  EXPECT_EQ(Utf8ToAnsi("plain ascii"), "plain ascii");
  EXPECT_EQ(Utf8ToUtf16BE(Hex("80 41 42 43")), Hex("00 42 00 43"));  // a stray 0x80 takes two bytes with it
  // The odd byte at the end has no partner and is dropped.
  EXPECT_EQ(Utf16LEToAnsi(Hex("41 00 42")), "A");
  EXPECT_EQ(AnsiToUtf16LE(G(u8"中A")), Hex("2D 4E 41 00"));
  EXPECT_EQ(AnsiToUtf16BE(Hex("41 D6")), Hex("00 41 00 3F"));  // lone lead byte at the end
  // E4 supplies 0100 and B8 supplies 111000. Six zero bits fill the rest, giving 4E 00.
  EXPECT_EQ(Utf8ToUtf16BE(Hex("E4 B8")), Hex("4E 00"));  // cut short: missing bits are zero
  EXPECT_EQ(Utf16BEToUtf8(Hex("D8 3D")), Hex("ED A0 BD"));  // a surrogate unit alone
}
