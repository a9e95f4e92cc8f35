/*
 * Drives the registry store with real files: values go in through SetString and SetDword and come
 * back through QueryValue, while the backing file is also read, replaced or moved directly. That
 * pins down both the calls and the text format, in which a key is a bracketed section and a value
 * is a line with its type in front. The tests that store values first make their own TestHome, and
 * what they expect to be absent depends on starting from an empty store.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/support/test_support.h"

using namespace plat;
using qt_test::G;

TEST(Registry, SettingsFolderFromTheEnvironment) {
  // The settings folder is looked for in a fixed order: QUILLO_HOME as it stands, then
  // XDG_CONFIG_HOME plus "/quillo", then HOME plus "/.config/quillo".
  fs::TempDir dir("quillo-reg");
  struct Case { std::string quilloHome, xdg, home, want; } cases[] = {
      {"/q/home", "/x/cfg", "/h", "/q/home"},
      {"", "/x/cfg", "/h", "/x/cfg/quillo"},
      {"", "relative/cfg", "/h", "/h/.config/quillo"},  // a relative XDG folder is ignored
      {"", "", "/h", "/h/.config/quillo"},
  };
  for (const auto& c : cases) {
    // The variables change with each case, so SettingsDir has to read the environment at every
    // call; an answer kept from the first case would fail the second.
    qt_test::ScopedEnv q("QUILLO_HOME", c.quilloHome), x("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
    EXPECT_EQ(registry::SettingsDir(), c.want) << c.quilloHome << "|" << c.xdg;
  }
  // Neither "new" nor "settings" exists in the fresh folder, so EnsureSettingsDir has to create
  // the parent as well.
  qt_test::ScopedEnv q("QUILLO_HOME", fs::OsPath(dir.Join("new/settings")));
  EXPECT_EQ(registry::StorePath(), dir.Join("new/settings") + "/registry.ini");
  EXPECT_TRUE(registry::EnsureSettingsDir());
  EXPECT_TRUE(fs::IsDir(dir.Join("new/settings")));
}

TEST(Registry, ValuesRoundTripWithTheirTypes) {
  qt_test::TestHome home;
  const std::string key = "HKLM\\Software\\QuilloJar";
  EXPECT_FALSE(registry::KeyExists(key));
  EXPECT_FALSE(registry::QueryValue(key, "ExePathName"));

  // The second byte of 誠 in GBK is 0x5C, the backslash, so the value must pass through without
  // being taken for a key separator or an escape.
  std::string path = G(u8"/opt/書誠/QuGeterDlg");
  ASSERT_TRUE(registry::SetString(key, "ExePathName", path));
  // Above 2147483647 but below 4294967295: it only survives if the number is kept and parsed as
  // unsigned 32-bit.
  ASSERT_TRUE(registry::SetDword(key, "Count", 4000000000u));
  // The long root name and the trailing backslash are normalised, so this is found again as
  // HKCR\QuJarGet.Addon. The empty value name is the key's default value, stored under "@".
  ASSERT_TRUE(registry::SetString("HKEY_CLASSES_ROOT\\QuJarGet.Addon\\", "", "Add-on"));

  auto v = registry::QueryValue("hklm\\software\\quillojar", "exepathname");  // case is ignored
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, registry::ValueType::Sz);
  EXPECT_EQ(v->text, path);
  auto n = registry::QueryValue(key, "Count");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->type, registry::ValueType::Dword);
  EXPECT_EQ(n->dword, 4000000000u);
  auto def = registry::QueryValue("HKCR\\QuJarGet.Addon", "");
  ASSERT_TRUE(def);
  EXPECT_EQ(def->text, "Add-on");

  std::string raw = qt_test::ReadAll(registry::StorePath());
  // One search text spans three lines, so it also proves that both values sit in one section, in
  // the order written, with CRLF line ends.
  EXPECT_NE(raw.find("[HKLM\\Software\\QuilloJar]\r\nExePathName=REG_SZ:" + path + "\r\nCount=REG_DWORD:4000000000\r\n"),
            std::string::npos)
      << raw;
  EXPECT_NE(raw.find("[HKCR\\QuJarGet.Addon]\r\n@=REG_SZ:Add-on\r\n"), std::string::npos) << raw;

  ASSERT_TRUE(registry::SetString(key, "ExePathName", "/usr/bin/other"));  // replaced in place
  EXPECT_EQ(registry::QueryValue(key, "ExePathName")->text, "/usr/bin/other");
  EXPECT_TRUE(registry::DeleteValue(key, "ExePathName"));
  EXPECT_FALSE(registry::DeleteValue(key, "ExePathName"));
  EXPECT_FALSE(registry::QueryValue(key, "ExePathName"));
  EXPECT_TRUE(registry::QueryValue(key, "Count"));
}

// A registry store linked to the user's own copy is written through the link: the link
// stays and the copy holds the new value (a plain file in its place would leave it stale).
TEST(Registry, ALinkedStoreIsWrittenThroughItsLink) {
  qt_test::TestHome home;
  fs::TempDir dots;
  const std::string real = dots.Join("registry.ini");
  ASSERT_TRUE(registry::SetString("HKLM\\Software\\QuilloJar", "Old", "1"));
  // The store has to be written before this, or there would be no file to move and link back to.
  ASSERT_TRUE(fs::Rename(registry::StorePath(), real));
  ASSERT_EQ(::symlink(fs::OsPath(real).c_str(), fs::OsPath(registry::StorePath()).c_str()), 0);
  ASSERT_TRUE(registry::SetString("HKLM\\Software\\QuilloJar", "ExePathName", "/opt/q/QuGeterDlg"));
  EXPECT_TRUE(fs::IsLink(registry::StorePath()));
  const std::string raw = qt_test::ReadAll(real);
  EXPECT_NE(raw.find("/opt/q/QuGeterDlg"), std::string::npos) << raw;
  // The older value survives only if the write first read the existing content through the link.
  EXPECT_NE(raw.find("Old"), std::string::npos) << raw;
}

TEST(Registry, CreateKeyAndDamagedValues) {
  qt_test::TestHome home;
  ASSERT_TRUE(registry::CreateKey("HKLM\\Software\\QuilloJar"));
  EXPECT_TRUE(registry::KeyExists("HKEY_LOCAL_MACHINE\\Software\\QuilloJar"));
  EXPECT_TRUE(registry::CreateKey("HKLM\\Software\\QuilloJar"));  // opening an existing key
  // A is larger than 32 bits can hold, B is negative, C has no type in front and D has a type
  // other than the two used here. Each must read as no value, not as a wrapped or partial one.
  qt_test::WriteAll(registry::StorePath(),
                    "[HKLM\\K]\nA=REG_DWORD:99999999999\nB=REG_DWORD:-1\nC=plain\nD=REG_BINARY:00\n");
  for (const char* name : {"A", "B", "C", "D"}) EXPECT_FALSE(registry::QueryValue("HKLM\\K", name)) << name;
}

TEST(Registry, DeleteKeyRemovesTheKeyAndEverythingBelowIt) {
  qt_test::TestHome home;
  ASSERT_TRUE(registry::SetString("HKCR\\Thing", "", "a"));
  ASSERT_TRUE(registry::SetString("HKCR\\Thing\\Sub\\Deeper", "V", "b"));
  // Shares the leading text "Thing" but is no subkey, so matching by bare prefix would wrongly
  // delete it; the next key has the same last part under another parent.
  ASSERT_TRUE(registry::SetString("HKCR\\Things", "", "neighbour"));
  ASSERT_TRUE(registry::SetString("HKCR\\Other\\Thing", "", "elsewhere"));
  EXPECT_TRUE(registry::DeleteKey("HKEY_CLASSES_ROOT\\THING\\"));
  EXPECT_FALSE(registry::KeyExists("HKCR\\Thing"));
  EXPECT_FALSE(registry::KeyExists("HKCR\\Thing\\Sub\\Deeper"));
  EXPECT_TRUE(registry::QueryValue("HKCR\\Things", ""));
  EXPECT_TRUE(registry::QueryValue("HKCR\\Other\\Thing", ""));
  EXPECT_FALSE(registry::DeleteKey("HKCR\\Thing")) << "nothing left to remove";
  // A key that exists only through its subkeys goes too.
  ASSERT_TRUE(registry::SetString("HKCR\\Only\\Below", "", "x"));
  EXPECT_TRUE(registry::DeleteKey("HKCR\\Only"));
  EXPECT_FALSE(registry::KeyExists("HKCR\\Only\\Below"));
}

// A store's file that is no file the store can use is named with what it is, so that a
// failed registration can say what stands in its way; the store stays as it was.
TEST(Registry, AStoreThatIsNoFileSaysWhatItIs) {
  struct Case {
    const char* name;
    std::function<void(const std::string& os)> plant;
    const char* why;
  } cases[] = {
      {"dangling link", [](const std::string& os) { ASSERT_EQ(::symlink((os + ".none").c_str(), os.c_str()), 0); },
       "is a link to a missing file"},
      {"loop", [](const std::string& os) { ASSERT_EQ(::symlink(os.c_str(), os.c_str()), 0); }, "is a loop of links"},
      {"pipe", [](const std::string& os) { ASSERT_EQ(::mkfifo(os.c_str(), 0600), 0); },
       "is not a regular file (a pipe, a device or a socket)"},
      {"folder", [](const std::string& os) { ASSERT_EQ(::mkdir(os.c_str(), 0700), 0); }, "is a folder, not a file"},
  };
  for (const auto& c : cases) {
    qt_test::TestHome home;
    // The plant functions create only the last path entry, so the folder must already be there.
    ASSERT_TRUE(registry::EnsureSettingsDir());
    const std::string os = fs::OsPath(registry::StorePath());
    c.plant(os);
    std::string why;
    EXPECT_FALSE(registry::SetString("HKLM\\Software\\QuilloJar", "ExePathName", "/opt/q/QuGeterDlg", &why)) << c.name;
    EXPECT_EQ(why, "the registry store " + os + " " + c.why) << c.name;
    // Cleared so that the next check sees CreateKey's own message, not the one left by SetString.
    why.clear();
    EXPECT_FALSE(registry::CreateKey("HKCR\\QuJarGet.GetUrl", &why)) << c.name;
    EXPECT_EQ(why, "the registry store " + os + " " + c.why) << c.name;
    // lstat looks at the link itself; stat would follow it and fail for the dangling link and the
    // loop even though they are still in place.
    struct stat st {};
    EXPECT_EQ(::lstat(os.c_str(), &st), 0) << c.name << ": the planted file stays";
  }
}
