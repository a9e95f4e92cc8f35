// The check that runs before the application is built: which environments let Qt open a window.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/display.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The probe's answer, failing the test when it has not come within a generous bound (the probe
// itself must end much sooner); a probe that never returns is left behind.
std::optional<bool> ProbeWithin(const std::string& display, std::chrono::milliseconds bound) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> got = answer->get_future();
  std::thread([answer, display, bound] { answer->set_value(fw::X11Answers(display, bound)); }).detach();
  if (got.wait_for(60s) != std::future_status::ready) {
    ADD_FAILURE() << "the probe of DISPLAY=" << display << " never returned";
    return std::nullopt;
  }
  return got.get();
}

// An X server that takes the connection and never answers: a listener on the X port of a free
// display number on the loopback (6000 + n); the kernel takes the connections for it.
class SilentXServer {
 public:
  SilentXServer() {
    for (int n = 90; n < 200 && display_.empty(); ++n) {
      fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0)
        display_ = "127.0.0.1:" + std::to_string(n);
      else
        ::close(fd_);
    }
  }
  ~SilentXServer() {
    if (!display_.empty()) ::close(fd_);
  }
  const std::string& Display() const { return display_; }

 private:
  int fd_ = -1;
  std::string display_;
};

// Xvfb on a display number of its own choosing, told on a pipe once it takes connections.
class Xvfb {
 public:
  Xvfb() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 3);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
    const bool started = ::posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    ::close(p[1]);
    if (!started) {
      pid_ = -1;
      ::close(p[0]);
      return;
    }
    // Xvfb writes its display number and a line end when it is ready.
    std::string number;
    pollfd w{p[0], POLLIN, 0};
    char c = 0;
    while (::poll(&w, 1, 30000) > 0 && ::read(p[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(p[0]);
    if (c == '\n' && !number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(DisplayTest, APlatformWithWhatItNeedsCounts) {
  struct Case {
    const char* platforms;
    const char* x11;
    const char* wayland;
    bool x11Answers;  // whether the X server DISPLAY names accepts a connection
    bool available;
    const char* dead;  // the DISPLAY reported as not answering
  } cases[] = {
      {"", "", "", true, false, ""},                    // nothing at all: Qt would abort
      {"", ":0", "", true, true, ""},                   // the default takes X11 ...
      {"", "", "wayland-0", true, true, ""},            // ... or Wayland
      {"", ":0", "", false, false, ":0"},               // a DISPLAY whose server does not answer
      {"", ":0", "wayland-0", false, true, ""},         // Wayland needs no X server
      {"xcb", "", "wayland-0", true, false, ""},        // xcb needs DISPLAY ...
      {"xcb", ":1", "", true, true, ""},
      {"xcb", "127.0.0.1:7", "", false, false, "127.0.0.1:7"},  // ... and its server
      {"wayland", ":0", "", true, false, ""},           // wayland needs WAYLAND_DISPLAY
      {"wayland-egl", "", "wayland-1", true, true, ""},
      {"offscreen", "", "", true, true, ""},            // plug-ins that need no display
      {"offscreen", ":0", "", false, true, ""},
      {"minimal", "", "", true, true, ""},
      {"vnc:size=800x600", "", "", true, true, ""},
      {"xcb:no-grab", "", "", true, false, ""},         // options do not change the plug-in
      {"wayland;xcb", ":0", "", true, true, ""},        // a list: any plug-in that can start
      {"wayland;xcb", ":0", "", false, false, ":0"},
      {"xcb;offscreen", ":0", "", false, true, ":0"},
      {"wayland;xcb", "", "", true, false, ""},
      {";", "", "", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.platforms << "' DISPLAY='" << c.x11 << "' WAYLAND_DISPLAY='"
                                    << c.wayland << "' answers=" << c.x11Answers);
    int asked = 0;
    std::string dead = "stale";
    const bool available = fw::DisplayAvailable(
        c.platforms, c.x11, c.wayland,
        [&](std::string_view display) {
          ++asked;
          EXPECT_EQ(display, c.x11);
          return c.x11Answers;
        },
        &dead);
    EXPECT_EQ(available, c.available);
    EXPECT_EQ(dead, c.dead);
    EXPECT_LE(asked, 1);
  }
}

// The platform Qt takes from the arguments: -platform or --platform with a separate value,
// the last one given; Qt has no -platform=NAME form and leaves such an argument alone.
TEST(DisplayTest, PlatformArgumentsAreReadAsQtReadsThem) {
  struct Case {
    std::vector<std::string> args;
    const char* platforms;
  } cases[] = {
      {{}, ""},
      {{"-platform", "offscreen"}, "offscreen"},
      {{"--platform", "offscreen"}, "offscreen"},
      {{"book.proj", "--platform", "xcb", "-platform", "minimal"}, "minimal"},
      {{"-platform=offscreen"}, ""},
      {{"--platform=offscreen"}, ""},
      {{"book.proj", "--platform"}, ""},            // no value: nothing taken
      {{"-platform", "--platform", "x"}, "--platform"},  // a value is a value
  };
  for (Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("QuilloJar")};
    for (std::string& a : c.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fw::PlatformArguments given = fw::ReadPlatformArguments(static_cast<int>(argv.size()) - 1, argv.data());
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(given.platforms, c.platforms);
  }
}

// The probe itself: an X server that answers is seen, and one that takes the connection and
// never answers no longer holds the program at start-up for ever.
TEST(X11ProbeTest, AServerThatNeverAnswersCountsAsNoServer) {
  SilentXServer silent;
  ASSERT_FALSE(silent.Display().empty()) << "no free X port on the loopback for the silent server";
  EXPECT_EQ(ProbeWithin(silent.Display(), 300ms), std::optional<bool>(false));
}

TEST(X11ProbeTest, AServerThatAnswersIsSeen) {
  Xvfb server;
  ASSERT_TRUE(server.Started()) << "Xvfb could not be started (Debian package xvfb)";
  ASSERT_FALSE(server.Display().empty()) << "Xvfb never said which display it took";
  EXPECT_EQ(ProbeWithin(server.Display(), fw::kX11AnswerBound), std::optional<bool>(true));
  EXPECT_EQ(ProbeWithin(":" + std::to_string(std::stoi(server.Display().substr(1)) + 1000), fw::kX11AnswerBound),
            std::optional<bool>(false))
      << "a display number nobody serves";
}

}  // namespace
