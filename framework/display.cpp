#include "framework/display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace fw {
namespace {

std::string_view Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

}  // namespace

bool DisplayAvailable(std::string_view platforms, std::string_view x11, std::string_view wayland,
                      const X11Probe& x11Answers, std::string* deadX11) {
  if (deadX11) deadX11->clear();
  std::optional<bool> answered;  // the X server is asked once, when a plug-in needs it
  auto x11Usable = [&] {
    if (x11.empty()) return false;
    if (!answered) {
      answered = x11Answers(x11);
      if (!*answered && deadX11) *deadX11 = std::string(x11);
    }
    return *answered;
  };
  auto pluginHasDisplay = [&](std::string_view plugin) {
    // A plug-in may carry options after a colon ("offscreen:size=800x600").
    plugin = plugin.substr(0, plugin.find(':'));
    if (plugin.empty()) return !wayland.empty() || x11Usable();
    if (plugin == "xcb") return x11Usable();
    if (plugin.substr(0, 7) == "wayland") return !wayland.empty();
    return true;
  };
  if (platforms.empty()) return pluginHasDisplay({});
  while (true) {
    const size_t end = platforms.find(';');
    const std::string_view plugin = platforms.substr(0, end);
    if (!plugin.empty() && pluginHasDisplay(plugin)) return true;
    if (end == std::string_view::npos) return false;
    platforms.remove_prefix(end + 1);
  }
}

bool X11Answers(std::string_view display, std::chrono::milliseconds bound) {
  // libxcb waits without a bound for a server that takes the connection and never answers:
  // the connection is tried in a child process, which is ended when it has not told its
  // answer in time. The programs ask before they start any thread.
  const std::string name(display);
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe[0]);
    ::close(pipe[1]);
    return false;
  }
  if (child == 0) {
    // The child ends with the program: one killed while it waits here leaves no connection
    // waiting for ever behind. It may have ended before the signal was asked for.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() != parent) ::_exit(0);
    ::close(pipe[0]);
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const char answer = xcb_connection_has_error(connection) == 0 ? 'y' : 'n';
    xcb_disconnect(connection);  // also for a connection in error, which xcb_connect always returns
    [[maybe_unused]] const ssize_t written = ::write(pipe[1], &answer, 1);
    ::_exit(0);
  }
  ::close(pipe[1]);
  char answer = 'n';
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{pipe[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && ::read(pipe[0], &answer, 1) != 1) answer = 'n';  // the child died without a word
    if (ready <= 0) ::kill(child, SIGKILL);  // no answer in time
    break;
  }
  ::close(pipe[0]);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return answer == 'y';
}

PlatformArguments ReadPlatformArguments(int argc, char** argv) {
  PlatformArguments given;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (arg.substr(0, 2) == "--") arg.remove_prefix(1);  // Qt reads --name as -name
    if (i + 1 >= argc) break;
    if (arg == "-platform") given.platforms = argv[++i];
  }
  return given;
}

bool HasDisplay(int argc, char** argv, std::string* deadX11) {
  const PlatformArguments given = ReadPlatformArguments(argc, argv);
  const std::string_view platforms = !given.platforms.empty() ? given.platforms : Env("QT_QPA_PLATFORM");
  return DisplayAvailable(platforms, Env("DISPLAY"), Env("WAYLAND_DISPLAY"),
                          [](std::string_view display) { return X11Answers(display); }, deadX11);
}

int ReportNoDisplay(std::string_view program, std::string_view deadX11) {
  const std::string p(program), x11(deadX11);
  if (!x11.empty()) {
    std::fprintf(stderr, "%s: DISPLAY=%s 指定的 X 服务器没有应答。\n%s: the X server DISPLAY=%s names does not answer.\n",
                 p.c_str(), x11.c_str(), p.c_str(), x11.c_str());
  }
  std::fprintf(stderr,
               "%s: 没有可用的图形显示，窗口无法打开。请在图形桌面中启动，"
               "或设置 DISPLAY (X11) 或 WAYLAND_DISPLAY (Wayland)。\n"
               "%s: no display is available, so the window cannot open. Start it from a graphical "
               "desktop, or set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland).\n",
               p.c_str(), p.c_str());
  return 1;
}

}  // namespace fw
