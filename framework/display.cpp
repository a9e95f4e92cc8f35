#include "framework/display.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool X11Answers(std::string_view display) {
  const std::string name(display);
  xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
  const bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);  // also for a connection in error, which xcb_connect always returns
  return ok;
}

bool HasDisplay(int argc, char** argv, std::string* deadX11) {
  std::string_view platforms = Env("QT_QPA_PLATFORM");
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) platforms = argv[i + 1];
  }
  return DisplayAvailable(platforms, Env("DISPLAY"), Env("WAYLAND_DISPLAY"), X11Answers, deadX11);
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
