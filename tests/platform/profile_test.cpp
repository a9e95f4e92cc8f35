#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/fs/fs.h"
#include "platform/profile/profile.h"
#include "tests/support/test_support.h"

using namespace plat;
using qt_test::G;
using qt_test::ReadAll;
using qt_test::WriteAll;

namespace {

struct IniDir {
  fs::TempDir dir{"quillo-ini"};
  std::string Path(const char* name = "QuConfig.ini") const { return dir.Join(name); }
};

}  // namespace

TEST(Profile, MissingFileOrKeyGivesTheDefault) {
  IniDir d;
  std::string ini = d.Path();
  EXPECT_EQ(profile::GetString("ConfigBase", "Producers", "def", ini, 100), "def");
  EXPECT_EQ(profile::GetInt("ConfigJar", "JarLength", 64000, ini), 64000);
  WriteAll(ini, "[ConfigJar]\nPhoneType=7\nBad=x9\nNeg= -12 \nEmpty=\n");
  EXPECT_EQ(profile::GetInt("ConfigJar", "JarLength", 64000, ini), 64000);
  EXPECT_EQ(profile::GetInt("ConfigJar", "PhoneType", 0, ini), 7);
  EXPECT_EQ(profile::GetInt("ConfigJar", "Bad", 5, ini), 0);
  EXPECT_EQ(profile::GetInt("ConfigJar", "Neg", 5, ini), -12);
  EXPECT_EQ(profile::GetString("ConfigJar", "Empty", "def", ini, 100), "");
  EXPECT_EQ(profile::GetInt("ConfigJar", "Empty", 5, ini), 5);
  EXPECT_EQ(profile::GetString("Other", "PhoneType", "def", ini, 100), "def");
}

TEST(Profile, ValuesAreCutToTheBufferAtCharacterBoundaries) {
  IniDir d;
  std::string ini = d.Path();
  // 98 ASCII bytes, then a two-byte character on bytes 98..99, then more: 120 bytes.
  std::string value = std::string(98, 'a') + G(u8"中") + std::string(20, 'b');
  ASSERT_EQ(value.size(), 120u);
  ASSERT_TRUE(profile::WriteString("ConfigBase", "Producers", value, ini));
  struct Case { int buffer; std::string want; } cases[] = {
      {100, std::string(98, 'a')},                   // 99 bytes would split the character
      {101, std::string(98, 'a') + G(u8"中")},        // 100 bytes end right after it
      {260, value},
      {1, ""},
      {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(profile::GetString("ConfigBase", "Producers", "", ini, c.buffer), c.want) << c.buffer;
  // The default is cut the same way.
  EXPECT_EQ(profile::GetString("ConfigBase", "Missing", std::string(150, 'x'), ini, 100), std::string(99, 'x'));
}

TEST(Profile, SectionsAndKeysMatchIgnoringAsciiCase) {
  IniDir d;
  std::string ini = d.Path();
  WriteAll(ini, "[configbase]\r\nPRODUCERS = Ann \r\n[" + G(u8"方案") + "]\r\nKey=v\r\n");
  EXPECT_EQ(profile::GetString("ConfigBase", "Producers", "", ini, 100), "Ann");
  EXPECT_EQ(profile::GetString(G(u8"方案"), "KEY", "", ini, 100), "v");
  ASSERT_TRUE(profile::WriteString("CONFIGBASE", "producers", "Bo", ini));
  EXPECT_EQ(ReadAll(ini), "[configbase]\r\nproducers=Bo\r\n[" + G(u8"方案") + "]\r\nKey=v\r\n");
}

TEST(Profile, WritesKeepEverythingElseOfTheFile) {
  IniDir d;
  std::string ini = d.Path();
  std::string before =
      "; settings\n[A]\nx=1\n\n[B]\ny=2\n; note\nz=3\n\n[C]\nw=4";  // no line end at the very end
  WriteAll(ini, before);
  ASSERT_TRUE(profile::WriteString("B", "z", "30", ini));   // replaced in place
  ASSERT_TRUE(profile::WriteString("A", "new", "n", ini));  // added after the section's last line
  ASSERT_TRUE(profile::WriteString("C", "v", "5", ini));    // after a last line without line end
  ASSERT_TRUE(profile::WriteString("D", "k", "", ini));     // a new section at the end
  EXPECT_EQ(ReadAll(ini), "; settings\n[A]\nx=1\nnew=n\n\n[B]\ny=2\n; note\nz=30\n\n[C]\nw=4\nv=5\n[D]\nk=\n");
}

TEST(Profile, NewFilesUseCrLfAndTheFolderMustExist) {
  IniDir d;
  std::string ini = d.Path();
  ASSERT_TRUE(profile::WriteString("S", "k", "v", ini));
  ASSERT_TRUE(profile::WriteInt("S", "n", -3, ini));
  EXPECT_EQ(ReadAll(ini), "[S]\r\nk=v\r\nn=-3\r\n");
  EXPECT_FALSE(profile::WriteString("S", "k", "v", d.dir.Join("no-such-folder/x.ini")));
}

TEST(Profile, ValuesRoundTripWithoutInjectingLines) {
  IniDir d;
  std::string ini = d.Path();
  struct Case { std::string written, read; } cases[] = {
      {" padded ", " padded "},          // outer blanks survive (stored in quotes)
      {"\"quoted\"", "\"quoted\""},
      {"'q'", "'q'"},
      {"a=b;c", "a=b;c"},
      {G(u8"誠東"), G(u8"誠東")},         // second bytes 0x5C and 0x7C
      {"first\r\nInjected=1", "first"},  // a value ends at its line break
      {"", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(profile::WriteString("S", "k", c.written, ini));
    EXPECT_EQ(profile::GetString("S", "k", "def", ini, 260), c.read) << qt_test::ToHex(c.written);
  }
  EXPECT_EQ(profile::GetString("S", "Injected", "none", ini, 260), "none");
  // Names that cannot be written as INI lines are refused, and the file is kept.
  std::string kept = ReadAll(ini);
  EXPECT_FALSE(profile::WriteString("S", "a=b", "v", ini));
  EXPECT_FALSE(profile::WriteString("S", "", "v", ini));
  EXPECT_FALSE(profile::WriteString("S]x", "k", "v", ini));
  EXPECT_FALSE(profile::WriteString("S\nx", "k", "v", ini));
  EXPECT_EQ(ReadAll(ini), kept);
}

TEST(Profile, HugeAndBinaryFilesAreReadSafely) {
  IniDir d;
  std::string ini = d.Path();
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  binary += "\n[S]\nk=v\n";
  WriteAll(ini, binary);
  EXPECT_EQ(profile::GetString("S", "k", "def", ini, 100), "v");
  ASSERT_TRUE(profile::WriteString("S", "k", "w", ini));
  EXPECT_EQ(ReadAll(ini).substr(0, 4096), binary.substr(0, 4096));  // kept byte for byte

  std::string huge = "[S]\nk=v\n" + std::string(profile::kMaxFileSize, 'x');
  WriteAll(ini, huge);
  EXPECT_EQ(profile::GetString("S", "k", "def", ini, 100), "def");
  EXPECT_FALSE(profile::WriteString("S", "k", "w", ini));  // never rewritten from a partial read
  EXPECT_EQ(fs::FileSize(ini), huge.size());

  // Within the size limit but of more lines than an INI file may have: each line would
  // become a record many times its size.
  std::string many = "[S]\nk=v\n" + std::string(profile::kMaxLines, '\n');
  ASSERT_LT(many.size(), profile::kMaxFileSize);
  WriteAll(ini, many);
  EXPECT_EQ(profile::GetString("S", "k", "def", ini, 100), "def");
  EXPECT_FALSE(profile::WriteString("S", "k", "w", ini));
  EXPECT_EQ(fs::FileSize(ini), many.size());
}

TEST(Profile, BatchGivesTheSameFileAsSingleWrites) {
  IniDir d;
  std::string one = d.Path("one.ini"), many = d.Path("many.ini");
  std::string start = "[FixLib]\nNum=1\n\n[1-1]\nID=101\n";
  WriteAll(one, start);
  WriteAll(many, start);
  struct W { const char* s; const char* k; std::string v; } writes[] = {
      {"FixLib", "Name1", G(u8"方案一")}, {"1-1", "ID", "182"}, {"1-1", "Str1", "a"}, {"1-1", "Str3", "c"},
      {"1-1", "Str2", "b"},               {"1-2", "ID", "0"},   {"fixlib", "NUM", "1"}, {"FixLib", "No", "1"},
  };
  for (const auto& w : writes) ASSERT_TRUE(profile::WriteString(w.s, w.k, w.v, one));
  {
    profile::Batch b(many);
    ASSERT_TRUE(b.Ok());
    for (const auto& w : writes) ASSERT_TRUE(b.WriteString(w.s, w.k, w.v));
    EXPECT_EQ(ReadAll(many), start);  // nothing written before the commit
    ASSERT_TRUE(b.Commit());
  }
  EXPECT_EQ(ReadAll(many), ReadAll(one));
}

TEST(Profile, WritersInParallelLoseNoKeys) {
  IniDir d;
  std::string ini = d.Path();
  constexpr int kPerWriter = 30;
  auto writer = [&](const char* section) {
    for (int i = 0; i < kPerWriter; ++i) profile::WriteInt(section, "k" + std::to_string(i), i, ini);
  };
  std::thread a(writer, "A"), b(writer, "B"), c(writer, "C");
  a.join();
  b.join();
  c.join();
  profile::Reader r(ini);
  for (const char* s : {"A", "B", "C"})
    for (int i = 0; i < kPerWriter; ++i) EXPECT_EQ(r.GetInt(s, "k" + std::to_string(i), -1), i) << s << i;
}

// What start-up tells the user of a settings file it cannot read; a missing file is no
// failure (its keys give their defaults), and a pipe is never waited for.
TEST(Profile, CheckReadableSaysWhyAFileCannotBeRead) {
  IniDir d;
  WriteAll(d.Path("good.ini"), "[ConfigBase]\r\nProducers=x\r\n");
  ASSERT_TRUE(fs::MakeDir(d.Path("folder.ini")));
  ASSERT_EQ(::mkfifo(d.Path("pipe.ini").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("good.ini", d.Path("link.ini").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.ini", d.Path("dangling.ini").c_str()), 0);
  ASSERT_EQ(::symlink("loop.ini", d.Path("loop.ini").c_str()), 0);
  WriteAll(d.Path("lines.ini"), std::string(profile::kMaxLines, '\n'));
  const struct {
    const char* name;
    const char8_t* error;  // empty: readable
  } cases[] = {
      {"good.ini", u8""},
      {"missing.ini", u8""},
      {"link.ini", u8""},
      {"folder.ini", u8"这是一个目录，不是文件。"},
      {"pipe.ini", u8"这不是普通文件，而是管道、设备或套接字。"},
      {"dangling.ini", u8"这是一个链接，它指向的文件不存在。"},
      {"loop.ini", u8"这是一个链接，它的链接层数过多或绕成了环。"},
      {"lines.ini", u8"文件的行数过多。"},
  };
  for (const auto& c : cases) {
    const Status readable = profile::CheckReadable(d.Path(c.name));
    EXPECT_EQ(readable.Ok(), !*c.error) << c.name;
    EXPECT_EQ(readable.Error(), G(c.error)) << c.name << ": " << qt_test::U(readable.Error());
  }
}
