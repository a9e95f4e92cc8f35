#include "framework/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fw {
namespace {

std::string_view Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

bool PluginHasDisplay(std::string_view plugin, std::string_view x11, std::string_view wayland) {
  // A plug-in may carry options after a colon ("offscreen:size=800x600").
  plugin = plugin.substr(0, plugin.find(':'));
  if (plugin.empty()) return !x11.empty() || !wayland.empty();
  if (plugin == "xcb") return !x11.empty();
  if (plugin.substr(0, 7) == "wayland") return !wayland.empty();
  return true;
}

}  // namespace

bool DisplayAvailable(std::string_view platforms, std::string_view x11, std::string_view wayland) {
  if (platforms.empty()) return PluginHasDisplay({}, x11, wayland);
  while (true) {
    const size_t end = platforms.find(';');
    const std::string_view plugin = platforms.substr(0, end);
    if (!plugin.empty() && PluginHasDisplay(plugin, x11, wayland)) return true;
    if (end == std::string_view::npos) return false;
    platforms.remove_prefix(end + 1);
  }
}

bool HasDisplay(int argc, char** argv) {
  std::string_view platforms = Env("QT_QPA_PLATFORM");
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) platforms = argv[i + 1];
  }
  return DisplayAvailable(platforms, Env("DISPLAY"), Env("WAYLAND_DISPLAY"));
}

int ReportNoDisplay(std::string_view program) {
  const std::string p(program);
  std::fprintf(stderr,
               "%s: 没有可用的图形显示，窗口无法打开。请在图形桌面中启动，"
               "或设置 DISPLAY (X11) 或 WAYLAND_DISPLAY (Wayland)。\n"
               "%s: no display is available, so the window cannot open. Start it from a graphical "
               "desktop, or set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland).\n",
               p.c_str(), p.c_str());
  return 1;
}

}  // namespace fw
