#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "tests/support/test_support.h"

using namespace plat;

namespace {

// A child that writes each of its arguments on a line of its own into the file $0.
const char* kEchoArgs = "for a; do printf '[%s]\\n' \"$a\"; done > \"$0\"";

}  // namespace

TEST(Process, ArgumentsReachTheChildUnchanged) {
  fs::TempDir dir("quillo-proc");
  std::string out = dir.Join("args.txt");
  std::vector<std::string> tricky = {"two words", "\"quoted\"", "a;b", "$(touch x)", "'single'", "", "back\\slash", "*"};
  std::vector<std::string> argv = {"/bin/sh", "-c", kEchoArgs, out};
  argv.insert(argv.end(), tricky.begin(), tricky.end());
  auto r = process::Run(argv, {});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
  std::string want;
  for (const auto& a : tricky) want += "[" + a + "]\n";
  EXPECT_EQ(qt_test::ReadAll(out), want);
  EXPECT_FALSE(fs::Exists(dir.Join("x")));
}

TEST(Process, ExitCodesStartFailuresAndOpenFiles) {
  EXPECT_EQ(process::Run({"/bin/sh", "-c", "exit 7"}, {}).exitCode, 7);
  EXPECT_EQ(process::Run({"sh", "-c", "exit 3"}, {}).exitCode, 3);  // found on PATH
  EXPECT_FALSE(process::Run({"/no/such/program"}, {}).started);
  EXPECT_FALSE(process::Run({}, {}).started);
  EXPECT_FALSE(process::Run({""}, {}).started);

  // A descriptor the caller left open (without close-on-exec) is not passed on.
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 3);
  std::string probe = "test -e /dev/fd/" + std::to_string(fd) + " && exit 1; exit 0";
  EXPECT_EQ(process::Run({"/bin/sh", "-c", probe}, {}).exitCode, 0);
  ::close(fd);
}

// A detached start leaves no child to reap and no thread; the program gets its arguments,
// a session of its own and /dev/null as standard input and output.
TEST(Process, StartDetachedLeavesNothingBehind) {
  fs::TempDir dir("quillo-proc");
  const std::string out = dir.Join("detached.txt");
  const std::string script = "i=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1); "
                             "{ for a; do printf '[%s]\\n' \"$a\"; done; cut -d' ' -f6 /proc/$$/stat; "
                             "echo \"$i\"; echo \"$o\"; } > \"$0.part\"; mv \"$0.part\" \"$0\"";
  ASSERT_TRUE(process::StartDetached({"/bin/sh", "-c", script, out, "two words", ""}));
  ASSERT_TRUE(qt_test::WaitFor([&] { return fs::IsFile(out); })) << "the detached program never wrote " << out;
  const std::string got = qt_test::ReadAll(out);
  EXPECT_EQ(got.substr(0, got.find('\n', got.find("[]")) + 1), "[two words]\n[]\n");
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 5) << got;
  EXPECT_NE(got.find("/dev/null\n/dev/null\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("[]\n" + std::to_string(::getsid(0)) + "\n"), std::string::npos) << "a session of its own";
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_FALSE(process::StartDetached({"/nonexistent/program"}));
  EXPECT_FALSE(process::StartDetached({"no-such-program-on-path-quillo"}));
  EXPECT_FALSE(process::StartDetached({}));
}
