/*
 * Covers the class that takes one chapter file through loading, formatting and saving. Load turns
 * the bytes into GBK text, choosing the decoding by byte order mark or by the charset in an HTML
 * head; Run applies rules to Text in place; Save writes Text to a given path or to one derived
 * from the object's own path. The tests that need files work in a temporary home folder and
 * compare texts, return codes and error messages. Failure tests also check that a failed step
 * keeps the earlier text.
 */
#include <gtest/gtest.h>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/text/encodings.h"
#include "tests/book_engine/formatting/fix_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using fix_test::R;
using qt_test::G;
using qt_test::Hex;

namespace {
// 4097 paragraphs, and a rule that puts 64 KB before each: more than a chapter may hold.
std::string BigParagraphText() {
  // 4097 insertions of 65,536 bytes come to 268,500,992 bytes, 64 KB more than 256 MiB, while this
  // input is just 12,291 bytes long.
  std::string t;
  for (int i = 0; i < 4097; ++i) t += "a\r\n";
  return t;
}
FixRule TooLargeInsertion() { return R(184, 0, 0, std::string(65536, 'x')); }

// The text is handed back even when Load fails, so a caller that needs to know passes rc, which
// gets 1 for a loaded file and 0 for a failure.
std::string LoadText(const std::string& path, int* rc = nullptr) {
  CFixTextFile f(path);
  int r = f.Load();
  if (rc) *rc = r;
  std::string t;
  f.GetText(t);
  return t;
}
}  // namespace

// Load has to drop the mark and convert to GBK, so the marked files must give the very bytes that
// the unmarked one holds.
TEST(FixTextFile, ByteOrderMarksGiveTheSameText) {
  qt_test::TestHome home;
  const std::string gbk = G(u8"第一章 門語\r\nABC");
  qt_test::WriteAll(home.Join("ansi.txt"), gbk);
  qt_test::WriteAll(home.Join("u16.txt"), Hex("FF FE") + AnsiToUtf16LE(gbk));
  qt_test::WriteAll(home.Join("u8.txt"), Hex("EF BB BF") + AnsiToUtf8(gbk));
  for (const char* name : {"ansi.txt", "u16.txt", "u8.txt"}) EXPECT_EQ(LoadText(home.Join(name)), gbk) << name;
}

// None of these counts as a failure: Load returns 1 even for an empty file or a lone mark. UTF-16
// is read in whole units, so FF FE 41 00 42 gives A and drops the odd 42. The text ends at the
// first zero, which is a byte in GBK and UTF-8 but a whole unit in UTF-16, where the 00 inside 41
// 00 does not count.
TEST(FixTextFile, ShortAndCutFiles) {
  qt_test::TestHome home;
  struct Case {
    const char* name;
    std::string bytes, text;
  } cases[] = {
      {"two bytes EF BB", Hex("EF BB"), ""},
      {"UTF-8 mark alone", Hex("EF BB BF"), ""},
      {"UTF-16 mark alone", Hex("FF FE"), ""},
      {"UTF-16 odd byte", Hex("FF FE 41 00 42"), "A"},
      {"one byte", "a", "a"},
      {"empty", "", ""},
      {"zero byte cuts", std::string("ab\0cd", 5), "ab"},
      {"UTF-16 zero unit cuts", Hex("FF FE 41 00 00 00 42 00"), "A"},
      {"UTF-8 zero byte cuts", Hex("EF BB BF 41 00 42"), "A"},
  };
  for (const auto& c : cases) {
    std::string path = home.Join("f.txt");
    qt_test::WriteAll(path, c.bytes);
    int rc = 0;
    EXPECT_EQ(LoadText(path, &rc), c.text) << c.name;
    EXPECT_EQ(rc, 1) << c.name;
  }
}

// Without a byte order mark, a file is decoded as UTF-8 when three things hold: an htm or html
// extension, charset=utf-8 with the dash, and a closed head around it. Letter case does not
// matter. If one of them is missing, the bytes pass through unchanged.
TEST(FixTextFile, HtmlCharset) {
  qt_test::TestHome home;
  const std::string body = "<p>中文</p>";
  struct Case {
    const char* name;
    std::string file, head;
    bool utf8;
  } cases[] = {
      {"utf-8 in head", "a.htm", "<head><meta charset=UTF-8></head>", true},
      {"upper-case html extension", "a.HTML", "<HEAD><META content=\"text/html; Charset=Utf-8\"></HEAD>", true},
      {"utf8 without dash", "a.htm", "<head><meta charset=utf8></head>", false},
      {"charset after the head", "a.htm", "<head></head><meta charset=utf-8>", false},
      {"head not closed", "a.htm", "<head><meta charset=utf-8>", false},
      {"not an html file", "a.txt", "<head><meta charset=utf-8></head>", false},
  };
  for (const auto& c : cases) {
    std::string path = home.Join(c.file);
    qt_test::WriteAll(path, c.head + body);
    // The file holds UTF-8 bytes in every case; a recognised one must come back as GBK, the others
    // byte for byte.
    std::string expected = c.utf8 ? G(c.head + body) : c.head + body;
    EXPECT_EQ(LoadText(path), expected) << c.name;
  }
}

TEST(FixTextFile, RunAndSave) {
  qt_test::TestHome home;
  std::string path = home.Join("001.htm");
  qt_test::WriteAll(path, "<p>a b</p>");
  CFixTextFile f(path);
  ASSERT_EQ(f.Load(), 1);
  // Rule 190 leaves the text alone, so Run returns 0 although it was given a rule.
  std::vector<FixRule> none = {R(190, 0, 0, ".txt")};
  EXPECT_EQ(f.Run(none), 0);
  EXPECT_EQ(f.Text, "<p>a b</p>");
  EXPECT_EQ(f.Run({R(186), R(102)}), 1);
  EXPECT_EQ(f.Text, "\r\nab\r\n");
  EXPECT_EQ(f.Run({R(121)}), 1);  // runs again over the formatted text
  EXPECT_EQ(f.Text, "\r\n\r\nab\r\n");
  // Without a path, Save writes beside 001.htm under the name 001.txt, so the source file is not
  // overwritten.
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(qt_test::ReadAll(home.Join("001.txt")), "\r\n\r\nab\r\n");
  ASSERT_TRUE(f.Save(home.Join("other.txt")));
  EXPECT_EQ(qt_test::ReadAll(home.Join("other.txt")), "\r\n\r\nab\r\n");
}

// A failed Load leaves Text as it was, so the return code, not the text, tells a caller whether it
// worked.
TEST(FixTextFile, FailuresAreReported) {
  qt_test::TestHome home;
  CFixTextFile f(home.Join("missing.txt"));
  f.Text = "kept";
  EXPECT_EQ(f.Load(), 0);
  EXPECT_EQ(f.Text, "kept");
  // A folder that cannot be written: Save fails and the old file stays.
  std::string dir = home.Join("ro");
  ASSERT_TRUE(plat::fs::MakeDirs(dir));
  qt_test::WriteAll(dir + "/out.txt", "old");
  // Mode 0500 lets the folder be listed and entered, but no file can be created or renamed in it.
  ASSERT_EQ(::chmod(plat::fs::OsPath(dir).c_str(), 0500), 0);
  bool writable = ::access(plat::fs::OsPath(dir).c_str(), W_OK) == 0;  // root ignores modes
  if (!writable) {
    EXPECT_FALSE(f.Save(dir + "/out.txt"));
    EXPECT_EQ(qt_test::ReadAll(dir + "/out.txt"), "old");
  }
  ::chmod(plat::fs::OsPath(dir).c_str(), 0700);
  // Save does not create missing folders on the way to its target.
  EXPECT_FALSE(f.Save(home.Join("no/such/folder/out.txt")));
  EXPECT_FALSE(f.Save(home.Path()));  // a folder is no file
  // An object without a path has nothing from which to derive a default target.
  CFixTextFile nameless;
  EXPECT_FALSE(nameless.Save());
}

TEST(FixTextFile, AFileThatCannotBeReadSaysWhy) {
  qt_test::TestHome home;
  ASSERT_TRUE(plat::fs::MakeDirs(home.Join("folder.txt")));
  // Larger than a chapter may be, without taking the room: a sparse file.
  const std::string huge = home.Join("huge.txt");
  qt_test::WriteAll(huge, "x");
  // The size is one byte above kMaxFileBytes, so a limit check that is off by even one would let
  // the file in.
  ASSERT_EQ(::truncate(plat::fs::OsPath(huge).c_str(), static_cast<off_t>(CFixTextFile::kMaxFileBytes) + 1), 0);
  const struct {
    const char* name;
    const char8_t* why;
  } cases[] = {
      {"missing.txt", u8"文件不存在"},
      {"folder.txt", u8"不是普通文件"},
      {"huge.txt", u8"文件太大"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFixTextFile f(home.Join(c.name));
    f.Text = "kept";
    EXPECT_EQ(f.Load(), 0);
    EXPECT_EQ(f.Text, "kept");
    EXPECT_EQ(f.Error(), G(u8"无法读取文件 [") + home.Join(c.name) + "]: " + G(c.why));
  }
  // A load that works clears the reason of the one before.
  CFixTextFile f(home.Join("missing.txt"));
  EXPECT_EQ(f.Load(), 0);
  qt_test::WriteAll(home.Join("there.txt"), "ab");
  EXPECT_EQ(f.Load(home.Join("there.txt")), 1);
  EXPECT_TRUE(f.Error().empty());
}

TEST(FixTextFile, RuleWhoseOutputIsTooLargeIsLeftOutAndReported) {
  // A rule whose output would pass the largest chapter a program reads: the rules before and
  // after it still take effect, and the file says which rule it left out.
  CFixTextFile f;
  f.Text = BigParagraphText();
  std::string want;  // 112, then 184 left out, then 110 (nothing to trim)
  // Rule 112 puts a blank before each of the 4097 paragraphs, but the empty piece after the last
  // break gets none.
  for (int i = 0; i < 4097; ++i) want += " a\r\n";
  // The failing rule must hand on its input untouched, so 110 still sees the output of 112. Run
  // returns 1 because 112 changed the text.
  EXPECT_EQ(f.Run({R(112), TooLargeInsertion(), R(110)}), 1);
  EXPECT_EQ(f.Text.size(), want.size());
  // EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print texts of 16,388 bytes.
  EXPECT_TRUE(f.Text == want);
  // FailedRules holds zero-based places in the rule list, not rule codes; the code 184 appears in
  // Error instead.
  EXPECT_EQ(f.FailedRules(), std::vector<int>{1});
  EXPECT_NE(f.Error().find("184"), std::string::npos) << f.Error();

  // Only the failing rule: nothing changed, and that is said too.
  f.Text = BigParagraphText();
  EXPECT_EQ(f.Run({R(102), TooLargeInsertion()}), 0);
  EXPECT_TRUE(f.Text == BigParagraphText());
  EXPECT_EQ(f.FailedRules(), std::vector<int>{1});
  // The next run starts afresh.
  f.Text = "a\r\nb";
  EXPECT_EQ(f.Run({R(112)}), 1);
  EXPECT_EQ(f.Text, " a\r\n b");
  EXPECT_TRUE(f.FailedRules().empty());
  EXPECT_TRUE(f.Error().empty());
}

TEST(FixTextFile, SaveWithoutTargetReplacesTheExtension) {
  qt_test::TestHome home;
  std::string book = home.Join("book");
  ASSERT_TRUE(plat::fs::MakeDirs(book));
  // The backslash counts as a folder separator, so the file lands inside book as 001.txt. Text is
  // set without a Load, which shows that the constructor's path is enough for the default target.
  CFixTextFile f(book + "\\001.htm");
  f.Text = "x";
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(qt_test::ReadAll(book + "/001.txt"), "x");
}
