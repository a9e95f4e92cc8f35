// The programs find each other through the registry store, and start each other with
// GBK arguments that reach the child byte for byte as UTF-8.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fs/fs.h"
#include "platform/process/command_line.h"
#include "platform/registry/program_paths.h"
#include "platform/registry/registry.h"
#include "tests/support/test_support.h"

using namespace plat::registry;
using plat::process::RunCommandLine;
using qt_test::G;

TEST(ProgramPaths, DownloaderPathAndStartingPrograms) {
  qt_test::TestHome home;
  EXPECT_EQ(ReadDownloaderPath(), "");  // the downloader never ran
  ASSERT_TRUE(SetDword(kQuilloJarKey, kExePathNameValue, 5));
  EXPECT_EQ(ReadDownloaderPath(), "");  // not a text
  std::string exe = G(u8"/opt/下载/QuGeterDlg");
  ASSERT_TRUE(SetString(kQuilloJarKey, kExePathNameValue, exe));
  EXPECT_EQ(ReadDownloaderPath(), exe);

  // RunCommandLine does not wait: the child writes its arguments and renames the file into
  // place when it is done.
  std::string out = home.Join(G(u8"參數.txt"));
  std::string script = "for a; do printf '[%s]\\n' \"$a\"; done > \"$0.part\" && mv \"$0.part\" \"$0\"";
  ASSERT_NE(RunCommandLine({"/bin/sh", "-c", script, out, "http://127.0.0.1/a b?c=\"d\";e", G(u8"書名")}), 0);
  ASSERT_TRUE(qt_test::WaitFor([&] { return plat::fs::Exists(out); }))
      << "the program RunCommandLine started never wrote " << qt_test::U(out);
  EXPECT_EQ(qt_test::ReadAll(out), "[http://127.0.0.1/a b?c=\"d\";e]\n[" + qt_test::U(G(u8"書名")) + "]\n");
  EXPECT_EQ(RunCommandLine({home.Join("missing-program")}), 0);
  EXPECT_EQ(RunCommandLine({}), 0);
}
