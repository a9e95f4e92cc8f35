/*
 * Writes small files through CUnicodeFile and compares their bytes with hand-made ones. HeaderMode
 * is set before Open, and lines follow until Close. The flag passed with each line chooses between
 * UTF-16 and unchanged bytes.
 */
#include <gtest/gtest.h>

#include "book_engine/text/unicode_file.h"
#include "platform/fs/fs.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;
using qt_test::Hex;
using qt_test::ReadAll;
using qt_test::ToHex;

namespace {

TEST(UnicodeFile, HeadersAndLines) {
  plat::fs::TempDir dir("quillo-uni");
  // In mode 1 ten digits give the byte count of the text behind the header: AB takes 4 bytes, and
  // the two-line case 2 + 2 + 2 = 6. The digits are single bytes, while CR and LF take two each.
  struct Case {
    const char* name;
    int headerMode;
    std::vector<std::string> lines;
    std::string expect;
  } cases[] = {
      {"mode 1 with AB", 1, {"AB"}, Hex("FF FE 30 30 30 30 30 30 30 30 30 34 0D 00 0A 00 41 00 42 00")},
      {"mode 0, two lines, one mark", 0, {"a\n", G(u8"中\n")}, Hex("FF FE 61 00 0A 00 2D 4E 0A 00")},
      {"mode 1, two lines", 1, {"a\n", G(u8"中")}, Hex("FF FE") + "0000000006" + Hex("0D 00 0A 00 61 00 0A 00 2D 4E")},
      {"mode 0, nothing written", 0, {}, ""},
      {"mode 1, nothing written", 1, {}, ""},
      {"mode 1, an empty line", 1, {""}, Hex("FF FE") + "0000000000" + Hex("0D 00 0A 00")},
  };
  for (const auto& c : cases) {
    std::string path = dir.Join("out.txt");
    CUnicodeFile f;
    f.HeaderMode = c.headerMode;
    ASSERT_TRUE(f.Open(path)) << c.name;
    for (const auto& line : c.lines) EXPECT_TRUE(f.WriteLine(line, 1)) << c.name;
    EXPECT_EQ(f.Unicode, c.lines.empty() ? 0 : 1) << c.name;
    EXPECT_TRUE(f.Close()) << c.name;
    EXPECT_EQ(ToHex(ReadAll(path)), ToHex(c.expect)) << c.name;
  }
}

TEST(UnicodeFile, AnsiLinesAreWrittenAsTheyAre) {
  plat::fs::TempDir dir("quillo-uni");
  CUnicodeFile f;
  f.HeaderMode = 1;
  ASSERT_TRUE(f.Open(dir.Join("a.txt")));
  EXPECT_TRUE(f.WriteLine(G(u8"中\r\n"), 0));
  // A line written with flag 0 brings neither mark nor header, even in mode 1.
  EXPECT_EQ(f.Unicode, 0);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(ToHex(ReadAll(dir.Join("a.txt"))), "D6 D0 0D 0A");
}

TEST(UnicodeFile, FailuresAreReported) {
  plat::fs::TempDir dir("quillo-uni");
  CUnicodeFile f;
  EXPECT_FALSE(f.Open(dir.Join("absent/a.txt")));
  EXPECT_FALSE(f.WriteLine("x", 1));
  EXPECT_FALSE(f.Close());
  // A device that takes no data: the buffered writes fail at the latest when closing.
  CUnicodeFile full;
  full.HeaderMode = 1;
  // Writes to this Linux device fail for lack of space. Where it cannot be opened, the check is
  // skipped.
  if (full.Open("/dev/full")) {
    bool ok = full.WriteLine(std::string(100000, 'x'), 1);
    ok = full.Close() && ok;
    EXPECT_FALSE(ok);
  }
}

}  // namespace
