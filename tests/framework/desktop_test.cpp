// The real desktop's open: a file or folder goes to xdg-open, which the call does not wait
// for, and whatever keeps it from being opened (it is missing, there is no xdg-open, or
// xdg-open ends with a failure) is told to the caller once, with why.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <optional>
#include <sys/stat.h>

#include "framework/desktop.h"
#include "platform/fs/fs.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

namespace {

using qt_test::G;
using qt_test::U;

class DesktopOpenTest : public ::testing::Test {
 protected:
  // An xdg-open of the test's in a folder of its own, first on PATH.
  void FakeOpener(const std::string& body) {
    ASSERT_TRUE(plat::fs::MakeDirs(home.Join("bin")));
    const std::string path = home.Join("bin/xdg-open");
    qt_test::WriteAll(path, "#!/bin/sh\n" + body + "\n");
    ASSERT_EQ(::chmod(plat::fs::OsPath(path).c_str(), 0700), 0);
  }

  qt_test::TestHome home;
  // Only the test's own folder: no opener unless the test makes one.
  qt_test::ScopedEnv path{"PATH", plat::fs::OsPath(home.Join("bin"))};
};

TEST_F(DesktopOpenTest, OpeningAFolderSaysWhyItWasNotOpened) {
  const std::string folder = home.Join(G(u8"成果"));
  ASSERT_TRUE(plat::fs::MakeDirs(folder));
  const std::string marker = plat::fs::OsPath(home.Join("opened"));
  struct Case {
    const char* name;
    std::string opener;  // the script's body; empty: no xdg-open
    std::string target;
    bool started;
    std::vector<std::string> why;  // what the reason holds; none: opened
  } cases[] = {
      // The opener's error output is no pipe: what it starts may outlive this program.
      {"opened", "[ -p /proc/self/fd/2 ] && exit 3; printf %s \"$1\" > '" + marker + "'", folder, true, {}},
      // A status of 4 may be the opened program's own, when the opener waited for it.
      {"opened, then the program failed", "printf %s \"$1\" > '" + marker + "'; exit 4", folder, true, {}},
      {"no program for it",
       "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3", folder, true,
       {"退出码3", "找不到打开它所需的程序", "no method available for opening"}},
      {"missing", "exit 0", home.Join("gone"), false, {"不存在"}},
      {"no xdg-open", "", folder, false, {"找不到打开程序 xdg-open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::fs::RemoveFile(home.Join("bin/xdg-open"));
    if (!c.opener.empty()) FakeOpener(c.opener);
    int told = 0;
    std::string why;
    const bool started = fw::Desktop().OpenFile(c.target, [&](const std::string& reason) {
      ++told;
      why = U(reason);
    });
    EXPECT_EQ(started, c.started);
    if (c.why.empty()) {
      // Opened: the opener got the folder, and its end (handled in the event loop) says nothing.
      EXPECT_TRUE(ui_test::WaitUntil([&] {
        std::string got;
        return plat::fs::ReadFile(home.Join("opened"), got) && got == plat::fs::OsPath(folder);
      }))
          << "the opener never got the folder";
      EXPECT_TRUE(ui_test::WaitUntil([] { return fw::PendingOpeners() == 0; })) << "the opener's end was never handled";
      EXPECT_EQ(told, 0) << why;
      plat::fs::RemoveFile(home.Join("opened"));
      continue;
    }
    EXPECT_TRUE(ui_test::WaitUntil([] { return fw::PendingOpeners() == 0; })) << "the opener's end was never handled";
    EXPECT_EQ(told, 1);
    for (const std::string& part : c.why) EXPECT_NE(why.find(part), std::string::npos) << why;
  }
}

}  // namespace
