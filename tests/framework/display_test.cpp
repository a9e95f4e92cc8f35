// The check that runs before the application is built: which environments let Qt open a window.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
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
#include "platform/fs/fs.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A probe's answer, failing the test when it has not come within a generous bound (the probe
// itself must end much sooner); a probe that never returns is left behind. One that returns
// is joined, so that its thread has let go of the answer before it is read.
std::optional<bool> AnswerWithin(const std::string& what, std::function<bool()> probe) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> got = answer->get_future();
  std::thread asking([answer, probe = std::move(probe)] { answer->set_value(probe()); });
  if (got.wait_for(60s) != std::future_status::ready) {
    asking.detach();
    ADD_FAILURE() << "the probe of " << what << " never returned";
    return std::nullopt;
  }
  asking.join();
  return got.get();
}

std::optional<bool> ProbeWithin(const std::string& display, std::chrono::milliseconds bound) {
  return AnswerWithin("DISPLAY=" + display, [display, bound] { return fw::X11Answers(display, bound); });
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

// A Wayland compositor's socket at path. As a compositor that answers, it takes one
// connection, reads the client's wl_display.sync and sends its callback's done event and the
// callback's deletion; closing, it takes the connection and closes it at once; silent, it
// never takes it (the kernel does, and the client waits).
class FakeCompositor {
 public:
  enum Kind { kAnswers, kCloses, kSilent };
  FakeCompositor(const std::string& path, Kind kind) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return;
    path.copy(a.sun_path, path.size());
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0;
    if (listening_ && kind != kSilent) {
      serving_ = std::thread([this, kind] {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        std::uint32_t request[3] = {};
        if (kind == kAnswers && ::recv(c, request, sizeof request, MSG_WAITALL) == sizeof request) {
          sync_ = request[0] == 1 && request[1] == ((12u << 16) | 0u);
          const std::uint32_t events[6] = {request[2], (12u << 16) | 0u, 1,   // wl_callback.done
                                            1, (12u << 16) | 1u, request[2]};  // wl_display.delete_id
          [[maybe_unused]] const ssize_t sent = ::send(c, events, sizeof events, MSG_NOSIGNAL);
        }
        ::close(c);
      });
    }
  }
  ~FakeCompositor() {
    if (serving_.joinable()) {
      ::shutdown(fd_, SHUT_RDWR);  // a connection never taken ends the wait in accept
      serving_.join();
    }
    ::close(fd_);
  }
  bool Listening() const { return listening_; }
  bool SawSync() {  // once the connection is served
    if (serving_.joinable()) serving_.join();
    return sync_;
  }

 private:
  int fd_ = -1;
  bool listening_ = false;
  bool sync_ = false;
  std::thread serving_;
};

TEST(DisplayTest, APlatformWithWhatItNeedsCounts) {
  struct Case {
    const char* platforms;
    const char* x11;
    const char* wayland;
    bool x11Answers;  // whether the X server DISPLAY names accepts a connection
    bool available;
    const char* dead;             // the DISPLAY reported as not answering
    bool waylandPlugin = true;    // whether Qt finds the Wayland plug-in asked for
    bool waylandAnswers = true;   // whether the compositor WAYLAND_DISPLAY names answers
  } cases[] = {
      {"", "", "", true, false, ""},                    // nothing at all: Qt would abort
      {"", ":0", "", true, true, ""},                   // the default takes X11 ...
      {"", "", "wayland-0", true, true, ""},            // ... or Wayland
      {"", ":0", "", false, false, ":0"},               // a DISPLAY whose server does not answer
      {"", ":0", "wayland-0", false, true, ""},         // Wayland needs no X server
      // A WAYLAND_DISPLAY that Qt cannot use (no plug-in, a compositor that does not answer
      // or no socket at all): Qt falls back to X, which must answer.
      {"", "", "wayland-0", true, false, "", false, true},
      {"", ":0", "wayland-0", true, true, "", false, true},
      {"", ":0", "wayland-0", false, false, ":0", false, true},
      {"", "", "wayland-0", true, false, "", true, false},
      {"", ":0", "wayland-0", true, true, "", true, false},
      {"", ":0", "wayland-0", false, false, ":0", true, false},
      {"xcb", "", "wayland-0", true, false, ""},        // xcb needs DISPLAY ...
      {"xcb", ":1", "", true, true, ""},
      {"xcb", "127.0.0.1:7", "", false, false, "127.0.0.1:7"},  // ... and its server
      {"wayland", ":0", "", true, false, ""},           // wayland needs WAYLAND_DISPLAY ...
      {"wayland", ":0", "wayland-0", true, false, "", false, true},  // ... its plug-in ...
      {"wayland", ":0", "wayland-0", true, false, "", true, false},  // ... and its compositor
      {"wayland-egl", "", "wayland-1", true, true, ""},
      {"wayland-egl", "", "wayland-1", true, false, "", false, true},
      {"offscreen", "", "", true, true, ""},            // plug-ins that need no display
      {"offscreen", ":0", "", false, true, ""},
      {"offscreen", "", "wayland-0", true, true, "", false, false},
      {"minimal", "", "", true, true, ""},
      {"vnc:size=800x600", "", "", true, true, ""},
      {"xcb:no-grab", "", "", true, false, ""},         // options do not change the plug-in
      {"XCB", "", "", true, false, ""},                 // nor does the case of its name
      {"Wayland", "", "wayland-0", true, false, "", true, false},
      {"wayland;xcb", ":0", "", true, true, ""},        // a list: any plug-in that can start
      {"wayland;xcb", ":0", "", false, false, ":0"},
      {"xcb;offscreen", ":0", "", false, true, ":0"},
      {"wayland;xcb", "", "", true, false, ""},
      {"wayland;xcb", ":0", "wayland-0", false, false, ":0", true, false},
      {";", "", "", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.platforms << "' DISPLAY='" << c.x11 << "' WAYLAND_DISPLAY='"
                                    << c.wayland << "' x11 answers=" << c.x11Answers << " plug-in="
                                    << c.waylandPlugin << " compositor answers=" << c.waylandAnswers);
    int x11Asked = 0, waylandAsked = 0;
    std::string dead = "stale";
    const fw::DisplayProbes probes{
        [&](std::string_view display) {
          ++x11Asked;
          EXPECT_EQ(display, c.x11);
          return c.x11Answers;
        },
        [&](std::string_view display) {
          ++waylandAsked;
          EXPECT_EQ(display, c.wayland);
          return c.waylandAnswers;
        },
        [&](std::string_view plugin) {
          // The default asks for Qt's own choice, "wayland"; a list for the plug-in it names.
          const std::string_view listed(c.platforms);
          EXPECT_EQ(plugin, listed.find("wayland-egl") != listed.npos ? "wayland-egl" : "wayland");
          return c.waylandPlugin;
        },
    };
    const bool available = fw::DisplayAvailable(c.platforms, c.x11, c.wayland, probes, &dead);
    EXPECT_EQ(available, c.available);
    EXPECT_EQ(dead, c.dead);
    EXPECT_LE(x11Asked, 1);
    EXPECT_LE(waylandAsked, 1);
  }
}

// The platform Qt takes from the arguments: -platform or --platform with a separate value,
// the last one given; Qt has no -platform=NAME form and leaves such an argument alone.
TEST(DisplayTest, PlatformArgumentsAreReadAsQtReadsThem) {
  struct Case {
    std::vector<std::string> args;
    const char* platforms;
    const char* pluginPath;
  } cases[] = {
      {{}, "", ""},
      {{"-platform", "offscreen"}, "offscreen", ""},
      {{"--platform", "offscreen"}, "offscreen", ""},
      {{"book.proj", "--platform", "xcb", "-platform", "minimal"}, "minimal", ""},
      {{"-platform=offscreen"}, "", ""},
      {{"--platform=offscreen"}, "", ""},
      {{"book.proj", "--platform"}, "", ""},            // no value: nothing taken
      {{"-platform", "-platformpluginpath", "x"}, "-platformpluginpath", ""},  // a value is a value
      {{"--platformpluginpath", "/opt/qt/platforms", "-platform", "wayland"}, "wayland", "/opt/qt/platforms"},
      {{"-platformpluginpath", "/a", "-platformpluginpath", "/b"}, "", "/b"},
  };
  for (Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("QuilloJar")};
    for (std::string& a : c.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fw::PlatformArguments given = fw::ReadPlatformArguments(static_cast<int>(argv.size()) - 1, argv.data());
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(given.platforms, c.platforms);
    EXPECT_EQ(given.pluginPath, c.pluginPath);
  }
}

// Qt's plug-ins as Qt finds them, by the keys in their metadata (in any case): the xcb and
// offscreen ones come with the project's Qt packages, a name no plug-in declares is not found.
TEST(DisplayTest, PlatformPluginsAreFoundByTheirKeys) {
  EXPECT_TRUE(fw::PlatformPluginInstalled("xcb"));
  EXPECT_TRUE(fw::PlatformPluginInstalled("offscreen"));
  EXPECT_TRUE(fw::PlatformPluginInstalled("XCB")) << "Qt takes the keys in any case";
  EXPECT_FALSE(fw::PlatformPluginInstalled("wayland-none"));
  EXPECT_FALSE(fw::PlatformPluginInstalled("wayland-none", "/nonexistent"));
  EXPECT_FALSE(fw::PlatformPluginInstalled(""));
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
  EXPECT_EQ(ProbeWithin(server.Display(), fw::kDisplayAnswerBound), std::optional<bool>(true));
  EXPECT_EQ(ProbeWithin(":" + std::to_string(std::stoi(server.Display().substr(1)) + 1000), fw::kDisplayAnswerBound),
            std::optional<bool>(false))
      << "a display number nobody serves";
}

// The compositor's probe: Wayland counts only where a compositor answers the round trip Qt's
// plug-in makes at its start; no socket, a socket closed at once and one whose compositor
// never answers (where Qt would wait for ever) count as none, each within the bound.
TEST(WaylandProbeTest, ACompositorThatAnswersIsSeen) {
  plat::fs::TempDir runtime("quillo-wayland");
  ASSERT_TRUE(runtime.Ok());
  {
    FakeCompositor compositor(runtime.Join("wayland-1"), FakeCompositor::kAnswers);
    ASSERT_TRUE(compositor.Listening());
    EXPECT_EQ(AnswerWithin("wayland-1", [&] { return fw::WaylandAnswers("wayland-1", runtime.Path()); }), true);
    EXPECT_TRUE(compositor.SawSync()) << "the probe did not ask for a round trip";
  }
  FakeCompositor compositor(runtime.Join("elsewhere"), FakeCompositor::kAnswers);
  ASSERT_TRUE(compositor.Listening());
  EXPECT_EQ(AnswerWithin("an absolute path",
                         [&] { return fw::WaylandAnswers(runtime.Join("elsewhere"), "/nonexistent"); }),
            true);
}

TEST(WaylandProbeTest, NoAnsweringCompositorCountsAsNone) {
  plat::fs::TempDir runtime("quillo-wayland");
  ASSERT_TRUE(runtime.Ok());
  FakeCompositor answers(runtime.Join("wayland-0"), FakeCompositor::kAnswers);
  FakeCompositor closes(runtime.Join("wayland-closes"), FakeCompositor::kCloses);
  FakeCompositor silent(runtime.Join("wayland-silent"), FakeCompositor::kSilent);
  ASSERT_TRUE(answers.Listening() && closes.Listening() && silent.Listening());
  // The runtime folder by a relative path (from the working folder up to the root, then down),
  // which the Wayland client library refuses.
  std::string relative;
  for (int up = 0; up < 16; ++up) relative += "../";
  relative += runtime.Path().substr(1);
  struct Case {
    std::string display, runtimeDir;
  } cases[] = {
      {"wayland-9", runtime.Path()},           // no socket of that name
      {"wayland-0", ""},                       // a name without a runtime folder ...
      {"wayland-0", relative},                 // ... or with one that is not absolute
      {runtime.Join("none"), runtime.Path()},  // an absolute path to nothing
      {"wayland-closes", runtime.Path()},
      {"wayland-silent", runtime.Path()},
      {"", runtime.Path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("WAYLAND_DISPLAY=" + c.display + " XDG_RUNTIME_DIR=" + c.runtimeDir);
    EXPECT_EQ(AnswerWithin(c.display, [&] { return fw::WaylandAnswers(c.display, c.runtimeDir, 300ms); }), false);
  }
}

}  // namespace
