/*
 * These tests drive the settings store through real ini files in a test folder and check both the
 * values read back and the exact bytes written. The fixture aims the store at two paths there.
 * Tests then either save, read the raw text and load again, or write the text by hand and load it.
 * The configuration and the scheme library share one ini file, while the state goes to the other.
 * The last tests cover failed saves, whose reason is read through Error() after the call, and the
 * choice of the settings folder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "book_engine/settings/settings_store.h"
#include "platform/fs/fs.h"
#include "platform/profile/profile.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;
using qt_test::ReadAll;
using qt_test::WriteAll;

namespace {

// GoogleTest builds a new fixture for each test, so paths, schemes and errors set by one test do
// not reach the next.
class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsStoreTest() {
    store.ConfigIni = home.Join("QuConfig.ini");
    store.StateIni = home.Join("korrin.ini");
  }

  // The schemes of the library after the built-in one.
  std::vector<const FixScheme*> Stored() const {
    // The pointers are borrowed from the library's chain of unique_ptr links, so collect them
    // again after a load or a Replace.
    std::vector<const FixScheme*> out;
    for (const FixScheme* s = lib.Head()->Next.get(); s; s = s->Next.get()) out.push_back(s);
    return out;
  }

  // Appends at the tail, because the chain order is what Stored() returns. The chain owns the
  // scheme and the caller gets a borrowed pointer. Changed starts at 1 so that a test can see a
  // save clear it.
  FixScheme* AddScheme(int no, const std::string& name, std::vector<FixRule> rules) {
    FixScheme* last = lib.Head();
    while (last->Next) last = last->Next.get();
    last->Next = std::make_unique<FixScheme>();
    last->Next->No = no;
    last->Next->Name = name;
    last->Next->Changed = 1;
    last->Next->Rules = std::move(rules);
    return last->Next.get();
  }

  qt_test::TestHome home;
  CSettingsStore store;
  FixSchemeLibrary lib;
};

}  // namespace

TEST_F(SettingsStoreTest, DefaultsWithoutFiles) {
  CBookSettings s;
  // Values other than the defaults go in first, which proves that loading without a file
  // overwrites them.
  s.JarLength = 5;
  s.Producers = "x";
  store.LoadConfig(s);
  EXPECT_EQ(s.Producers, G(u8"制作者"));
  EXPECT_EQ(s.ProducersEmail, G(u8"电邮@制作者"));
  EXPECT_EQ(s.SavePath, plat::fs::DefaultSavePath());
  EXPECT_EQ(s.JarLength, 64000);
  EXPECT_EQ(s.BackColor, 15597567);
  EXPECT_EQ(std::vector<int>({s.FixText, s.Htm2Txt, s.SaveFlag, s.PhoneType, s.Bjarname, s.TextHight, s.TextColor,
                              s.DeleteHhp, s.TextFormat, s.TextNameWay}),
            std::vector<int>({1, 1, 0, 0, 1, 10, 0, 1, 0, 0}));

  store.LoadFixLib(lib);
  EXPECT_EQ(lib.Head()->No, 0);
  EXPECT_EQ(lib.Head()->Name, G(u8"新方案"));
  EXPECT_TRUE(lib.Head()->Rules.empty());
  EXPECT_FALSE(lib.Head()->Next);
  EXPECT_EQ(lib.Current(), lib.Head());
}

TEST_F(SettingsStoreTest, ConfigRoundTripAndTextLimits) {
  CBookSettings s;
  s.Producers = std::string(98, 'p') + G(u8"中") + std::string(20, 'q');  // 120 bytes, a character on 98..99
  s.ProducersEmail = G(u8"作者@例子");
  s.SavePath = G(u8"/home/u/書庫");
  s.FixText = 0, s.Htm2Txt = 0, s.SaveFlag = 1, s.JarLength = 128000, s.PhoneType = 3, s.Bjarname = 0;
  s.TextHight = 14, s.TextColor = 0xC87800, s.BackColor = 0, s.DeleteHhp = 0, s.TextFormat = 2, s.TextNameWay = 1;
  ASSERT_TRUE(store.SaveConfig(s));
  CBookSettings r;
  store.LoadConfig(r);
  // The cut falls inside the two-byte character on 98..99, so the whole character goes: 98 bytes
  // remain, with no stray half at the end.
  EXPECT_EQ(r.Producers, std::string(98, 'p'));
  EXPECT_EQ(r.ProducersEmail, s.ProducersEmail);
  EXPECT_EQ(r.SavePath, s.SavePath);
  EXPECT_EQ(std::vector<int>({r.FixText, r.Htm2Txt, r.SaveFlag, r.JarLength, r.PhoneType, r.Bjarname, r.TextHight,
                              r.TextColor, r.BackColor, r.DeleteHhp, r.TextFormat, r.TextNameWay}),
            std::vector<int>({0, 0, 1, 128000, 3, 0, 14, 0xC87800, 0, 0, 2, 1}));
  std::string raw = ReadAll(store.ConfigIni);
  // Position 0 means that nothing, not even a blank line, comes before the first section.
  EXPECT_EQ(raw.find("[ConfigBase]\r\nProducers="), 0u) << raw;
  // Colours are written in decimal: 0xC87800 becomes 13137920.
  EXPECT_NE(raw.find("[ConfigChm]\r\nTextHight=14\r\nTextColor=13137920\r\nBackColor=0\r\nDeleteHhp=0\r\n"),
            std::string::npos);

  // Saving the configuration keeps the library, and the other way round.
  WriteAll(store.ConfigIni, "[FixLib]\r\nNum=1\r\nName1=keep\r\n");
  ASSERT_TRUE(store.SaveConfig(s));
  EXPECT_EQ(plat::profile::GetString("FixLib", "Name1", "", store.ConfigIni, 260), "keep");
}

TEST_F(SettingsStoreTest, SchemeLibraryRoundTrip) {
  lib.Replace(MakeBuiltInScheme(), nullptr);
  lib.Head()->Rules.push_back(FixRule{.ID = 101});  // the built-in scheme is never written
  // Several rules carry fields that their ID does not keep, such as Int3 = 9 on 111 or Int2 = 8 on
  // 120. The list named want below holds what survives the trip.
  std::vector<FixRule> rules = {
      {.ID = 111, .Int1 = 3, .Int2 = 4, .Int3 = 9},
      {.ID = 120, .Int1 = 7, .Int2 = 8},
      {.ID = 181, .Int3 = 1, .Separator = '|', .Str1 = G(u8"誠/東"), .Str2 = " b ", .Str3 = "unused"},
      {.ID = 182, .Str1 = "one", .Str2 = "two", .Str3 = "three"},
      {.ID = 183, .Str1 = "s183"},
      {.ID = 184, .Str1 = "s184"},
      {.ID = 190, .Str1 = "s190", .Str2 = "unused"},
      {.ID = 189, .Int1 = 0},  // stored as -2: a count of lines is brought to 0 or more
      {.ID = 150, .Int1 = 5, .Str1 = "unused"},
  };
  AddScheme(1, G(u8"方案一"), rules);
  FixScheme* second = AddScheme(2, "empty", {});
  lib.SetCurrent(second);
  ASSERT_TRUE(store.SaveFixLib(lib));
  for (auto* s : Stored()) EXPECT_EQ(s->Changed, 0);

  std::string raw = ReadAll(store.ConfigIni);
  // The built-in scheme has number 0 and was given a rule above, so a section starting with "[0-"
  // would show that it had been written.
  EXPECT_EQ(raw.find("[0-"), std::string::npos);
  // Sections are named by scheme number and rule position counted from 1, so rule 182, fourth in
  // the list, is in [1-4]. Str3 comes before Str2 in the file, and this text match depends on that
  // order.
  EXPECT_NE(raw.find("[1-4]\r\nID=182\r\nStr1=one\r\nStr3=three\r\nStr2=two\r\n"), std::string::npos) << raw;
  // A section with ID=0 closes each rule list. Nine rules fill [1-1] to [1-9], so the end mark is
  // [1-10]; the empty scheme has only its mark, [2-1].
  EXPECT_NE(raw.find("[1-10]\r\nID=0\r\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("[2-1]\r\nID=0\r\n"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("[2-2]"), std::string::npos);
  // Num counts the stored schemes without the built-in one, and No is the number of the current
  // scheme.
  EXPECT_EQ(plat::profile::GetInt("FixLib", "Num", -1, store.ConfigIni), 2);
  EXPECT_EQ(plat::profile::GetInt("FixLib", "No", -1, store.ConfigIni), 2);

  // The library is reset before loading, so the checks below rest on what was read from the file.
  lib.Replace(nullptr, nullptr);
  store.LoadFixLib(lib);
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(lib.Current(), stored[1]);
  EXPECT_TRUE(lib.Head()->Rules.empty());
  EXPECT_EQ(stored[0]->Name, G(u8"方案一"));
  EXPECT_EQ(stored[1]->Name, "empty");
  EXPECT_TRUE(stored[1]->Rules.empty());
  std::vector<FixRule> want = {
      {.ID = 111, .Int1 = 3, .Int2 = 4},
      {.ID = 120, .Int1 = 7},
      {.ID = 181, .Str1 = G(u8"誠/東"), .Str2 = " b "},  // Int3 0 and separator '/'
      {.ID = 182, .Str1 = "one", .Str2 = "two", .Str3 = "three"},
      {.ID = 183, .Str1 = "s183"},
      {.ID = 184, .Str1 = "s184"},
      {.ID = 190, .Str1 = "s190"},
      {.ID = 189, .Int1 = 0},  // stored as -2: a count of lines is brought to 0 or more
      {.ID = 150},
  };
  EXPECT_EQ(stored[0]->Rules, want);

  FixScheme extra;
  // The scheme number comes from the argument, and the scheme filled here is not part of the
  // library.
  store.LoadFixSchemeRules(extra, 1);
  EXPECT_EQ(extra.Rules, want);
}

TEST_F(SettingsStoreTest, CurrentSchemeNumber) {
  // With two stored schemes, a missing No selects scheme 1 and 0 selects the built-in one. Numbers
  // outside the range, here 3 and -1, fall back to 0.
  struct Case { std::string no; int current; } cases[] = {
      {"", 1}, {"No=0", 0}, {"No=1", 1}, {"No=2", 2}, {"No=3", 0}, {"No=-1", 0},
  };
  for (const auto& c : cases) {
    // Scheme 1 has no [1-2] section, yet one rule is expected: a missing section ends the list
    // just as ID=0 does. Bare line feeds are accepted on reading, though saves write CRLF.
    WriteAll(store.ConfigIni, "[FixLib]\nNum=2\n" + c.no + "\nName1=a\nName2=b\n[1-1]\nID=101\n[2-1]\nID=0\n");
    store.LoadFixLib(lib);
    EXPECT_EQ(lib.Current()->No, c.current) << c.no;
    auto stored = Stored();
    // The same library is loaded in every round, so a steady count of two shows that loading
    // replaces the schemes instead of adding to them.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->Rules.size(), 1u);
  }
  // A damaged count is bounded.
  WriteAll(store.ConfigIni, "[FixLib]\nNum=2147483647\nNo=2147483647\n");
  store.LoadFixLib(lib);
  EXPECT_EQ(Stored().size(), static_cast<std::size_t>(CSettingsStore::kMaxSchemes));
  // No lies beyond the bounded count as well, so the built-in scheme becomes current.
  EXPECT_EQ(lib.Current(), lib.Head());
}

TEST_F(SettingsStoreTest, StateFileAndFailedWrites) {
  ASSERT_TRUE(store.SaveState());
  EXPECT_EQ(ReadAll(store.StateIni), "[FenHang]\r\nNum=60\r\n[PlanNo]\r\nNo=0\r\n[Mru File]\r\nExit=0\r\n");

  // The parent folder does not exist, and saving fails instead of creating it.
  store.ConfigIni = home.Join("missing-folder/QuConfig.ini");
  lib.Replace(MakeBuiltInScheme(), nullptr);
  EXPECT_FALSE(store.SaveFixLib(lib));
  EXPECT_FALSE(store.SaveConfig(CBookSettings()));
}

// A save that fails says why, for each of the three files' saves and through the program's
// settings.
TEST_F(SettingsStoreTest, FailedSavesSayWhy) {
  plat::fs::MakeDirs(home.Join("a-folder"));
  const struct {
    const char* file;
    const char8_t* reason;
  } cases[] = {
      {"missing-folder/QuConfig.ini", u8"目录不存在。"},
      {"a-folder", u8"已经有一个同名的目录。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // SaveState writes to StateIni and the other two saves to ConfigIni, so both must point at the
    // bad path.
    store.ConfigIni = store.StateIni = home.Join(c.file);
    lib.Replace(MakeBuiltInScheme(), nullptr);
    const std::function<bool()> saves[] = {[&] { return store.SaveConfig(CBookSettings()); },
                                           [&] { return store.SaveFixLib(lib); }, [&] { return store.SaveState(); }};
    for (const auto& save : saves) {
      EXPECT_FALSE(save());
      EXPECT_EQ(store.Error(), G(c.reason));
    }
    ProgramSettings program(&store);
    // The program's settings pass on the reason given by the store they were built with.
    EXPECT_FALSE(program.SaveConfig());
    EXPECT_EQ(program.Error(), G(c.reason));
  }
  EXPECT_FALSE(ProgramSettings().SaveState());
  // This is a fresh object that has not tried to save: without a store, the reason is there from
  // the start.
  EXPECT_EQ(ProgramSettings().Error(), G(u8"没有设置文件。"));
}

namespace {

// Both programs start with their settings in the settings folder: made when it is missing,
// the two files inside it, and the store the program-wide one.
TEST(SettingsHome, TheStoreGoesToTheSettingsFolder) {
  plat::fs::TempDir dir("quillo-home");
  // Two levels are missing here, so the parent folder has to be made too.
  const std::string folder = dir.Join("new/settings");
  // The variable must be set before UseSettingsHome runs, since the folder is taken from it.
  qt_test::ScopedEnv env("QUILLO_HOME", plat::fs::OsPath(folder));
  CSettingsStore store;
  UseSettingsHome(store);
  EXPECT_TRUE(plat::fs::IsDir(folder));
  EXPECT_EQ(store.ConfigIni, folder + "/QuConfig.ini");
  EXPECT_EQ(store.StateIni, folder + "/korrin.ini");
}

}  // namespace
