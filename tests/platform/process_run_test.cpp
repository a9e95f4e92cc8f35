#include <gtest/gtest.h>

#include "platform/process/process.h"
#include "tests/support/test_support.h"

TEST(ProcessRun, WorkingFolderOutputAndExitStatus) {
  qt_test::TestHome home;
  const std::string before = plat::fs::CurrentDir();
  plat::process::RunOptions options;
  options.workingDir = plat::fs::OsPath(home.Path());
  auto r = plat::process::Run({"/bin/sh", "-c", "pwd; echo to-stderr >&2; exit 7"}, options);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(r.output, options.workingDir + "\nto-stderr\n");
  EXPECT_EQ(plat::fs::CurrentDir(), before);  // the caller's folder never changes

  // Output beyond the bound is read and dropped; the child is not blocked by a full pipe.
  options.maxOutput = 10;
  r = plat::process::Run({"/bin/sh", "-c", "head -c 1000000 /dev/zero; exit 0"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output.size(), 10u);

  // A missing program or working folder: not started.
  EXPECT_FALSE(plat::process::Run({home.Join("none")}, {}).started);
  options.workingDir = plat::fs::OsPath(home.Join("none"));
  EXPECT_FALSE(plat::process::Run({"/bin/true"}, options).started);
  EXPECT_FALSE(plat::process::Run({}, {}).started);
}
