// The driver's fetch command as a whole process against a scripted peer.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "download_engine/http_text.h"
#include "tests/download_engine/loopback_peer.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace dl_test {
namespace {

struct ToolRun {
  int status = -1;
  std::vector<std::string> lines;
};

// The build folder: the test program lives in its "tests" folder.
std::string BuildDir() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
  path.resize(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));  // .../tests
  path.resize(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));  // the build folder
  return path;
}

// Runs quillo-tool with the arguments; waits at most 30 seconds for its output (and
// its error output too, with withErrors).
ToolRun RunTool(const std::vector<std::string>& args, bool withErrors = false) {
  ToolRun run;
  std::string tool = BuildDir() + "/tools/quillo-tool/quillo-tool";
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  if (rc == 0) {
    char buf[4096];
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) break;
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    int st = 0;
    waitpid(pid, &st, 0);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  close(out[0]);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cols;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    cols.push_back(line.substr(start, tab - start));
  }
  cols.push_back(line.substr(start));
  return cols;
}

TEST(FetchCommandTest, PrintsNotificationsAndResult) {
  plat::fs::TempDir dir("quillo-fetch");
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 5\r\n", "hello"));
  });
  std::string out = dir.Join("page.htm");
  ToolRun run = RunTool({"fetch", "http://127.0.0.1:" + std::to_string(peer.Port()) + "/p", out, "--timeout", "5000"});
  EXPECT_EQ(run.status, 0);
  ASSERT_GE(run.lines.size(), 5u);
  EXPECT_EQ(run.lines.front(), "2\t" + std::to_string(peer.Port()) + "\t0\t127.0.0.1");
  EXPECT_EQ(run.lines.back(), "result 0");
  bool sawHeader = false;
  for (const auto& l : run.lines) {
    auto cols = Split(l);
    if (l.rfind("result ", 0) == 0) continue;
    ASSERT_EQ(cols.size(), 4u) << l;
    if (cols[0] == "6") {
      sawHeader = true;
      EXPECT_EQ(cols[3], "HTTP/1.1 200 OK\\r\\nContent-Length: 5\\r\\n");
    }
  }
  EXPECT_TRUE(sawHeader);
  EXPECT_EQ(qt_test::ReadAll(out), "hello");
}

// On a full disk (here a file size limit that the tool inherits) the download fails as a
// write that failed, with its reason, and the old file stays as it was.
TEST(FetchCommandTest, FullDiskIsAFailedWrite) {
  plat::fs::TempDir dir("quillo-fetch");
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "ETag: \"v1\"\r\nContent-Length: 5\r\n", "hello"));
  });
  const std::string out = dir.Join("page.htm");
  qt_test::WriteAll(out, "old");
  ToolRun run;
  {
    qt_test::ScopedFileSizeLimit limit(0);
    ASSERT_TRUE(limit.Set());
    run = RunTool({"fetch", "http://127.0.0.1:" + std::to_string(peer.Port()) + "/p", out, "--timeout", "5000"},
                  true);
  }
  EXPECT_NE(run.status, 0);
  bool sawResult = false, sawReason = false;
  for (const auto& l : run.lines) {
    sawResult = sawResult || l == "result 204";
    sawReason = sawReason || l.rfind("quillo-tool: download failed with result 204: cannot write ", 0) == 0;
  }
  EXPECT_TRUE(sawResult && sawReason) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(qt_test::ReadAll(out), "old");
}

TEST(FetchCommandTest, FailureThroughProxyIsReported) {
  plat::fs::TempDir dir("quillo-fetch");
  // The proxy's thread records the greeting under the peer's lock, before it answers.
  LoopbackPeer proxy([&proxy](PeerConn& c, int) {
    proxy.Record(c.ReadExact(4));
    c.Send(std::string("\x05\xFF", 2));
  });
  ToolRun run = RunTool({"fetch", "http://127.0.0.1:1/p", dir.Join("x"), "--proxy",
                         "socks5://u:p@127.0.0.1:" + std::to_string(proxy.Port()), "--timeout", "2000"});
  EXPECT_NE(run.status, 0);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "result 100");
  // Every try greets the proxy offering no login and the login.
  const std::vector<std::string> greetings = proxy.Requests();
  ASSERT_FALSE(greetings.empty()) << "the proxy was never greeted";
  for (const std::string& greeting : greetings) EXPECT_EQ(greeting, std::string("\x05\x02\x00\x02", 4));
}

TEST(FetchCommandTest, LoginNeverPrinted) {
  plat::fs::TempDir dir("quillo-fetch");
  LoopbackPeer proxy([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 2\r\n", "ok"));
  });
  ToolRun run = RunTool({"fetch", "http://reader:s3cret@127.0.0.1:1/p", dir.Join("x"), "--proxy",
                         "http://pu:pr0xypw@127.0.0.1:" + std::to_string(proxy.Port()), "--timeout", "2000"},
                        true);
  EXPECT_EQ(run.status, 0);
  ToolRun bad = RunTool({"fetch", "http://127.0.0.1/", "f", "--proxy", "ftp://pu:pr0xypw@127.0.0.1:1"}, true);
  EXPECT_NE(bad.status, 0);
  ASSERT_EQ(bad.lines.size(), 1u);
  EXPECT_EQ(bad.lines[0], "quillo-tool: bad --proxy value: ftp://127.0.0.1:1");
  run.lines.insert(run.lines.end(), bad.lines.begin(), bad.lines.end());
  ASSERT_GT(run.lines.size(), 5u);
  for (const auto& l : run.lines) {
    EXPECT_EQ(l.find("s3cret"), std::string::npos) << l;
    EXPECT_EQ(l.find("pr0xypw"), std::string::npos) << l;
    EXPECT_EQ(l.find(dl::EncodeBase64("reader:s3cret")), std::string::npos) << l;
    EXPECT_EQ(l.find(dl::EncodeBase64("pu:pr0xypw")), std::string::npos) << l;
  }
}

TEST(FetchCommandTest, BadArgumentsAreRefused) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"fetch", "http://127.0.0.1/"},
           {"fetch", "http://127.0.0.1/", "f", "--proxy", "ftp://127.0.0.1:1"},
           {"fetch", "http://127.0.0.1/", "f", "--timeout", "soon"},
       }) {
    ToolRun run = RunTool(args);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.lines.empty());
  }
}

}  // namespace
}  // namespace dl_test
