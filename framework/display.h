// Whether the windows can open, decided before the application object is built: Qt ends
// the process with an abort when its platform plug-in finds no display.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace fw {

// What the check asks of the system, each at most once and only when the answer decides:
// whether the X server a DISPLAY value names answers, whether the Wayland compositor a
// WAYLAND_DISPLAY value names answers, and whether Qt finds a platform plug-in of a name.
struct DisplayProbes {
  std::function<bool(std::string_view display)> x11Answers;
  std::function<bool(std::string_view display)> waylandAnswers;
  std::function<bool(std::string_view plugin)> pluginInstalled;
};

// platforms: QT_QPA_PLATFORM or the -platform argument (a ';'-separated list of plug-ins,
// empty for Qt's default); x11 and wayland: the DISPLAY and WAYLAND_DISPLAY variables.
// True when one of the plug-ins has what it needs: xcb a DISPLAY whose server answers, a
// wayland plug-in that Qt finds and a WAYLAND_DISPLAY whose compositor answers, others
// (offscreen, minimal, vnc, eglfs ...) nothing; the default takes Wayland where it is usable,
// else X (as Qt falls back to xcb). When deadX11 is given, it gets the DISPLAY whose server
// did not answer (else it is emptied).
bool DisplayAvailable(std::string_view platforms, std::string_view x11, std::string_view wayland,
                      const DisplayProbes& probes, std::string* deadX11 = nullptr);

// How long a display server may take to answer a connection before it counts as not answering.
inline constexpr std::chrono::milliseconds kDisplayAnswerBound{5000};

// Connects to the X server as Qt's xcb plug-in does (libxcb) and disconnects; false when the
// connection fails or the server has not answered within bound (a server that takes the
// connection and never answers: libxcb alone would wait for ever). The connection is tried
// in a child process, which ends with the thread that asked (the program's main thread), so
// call it before the program starts threads.
bool X11Answers(std::string_view display, std::chrono::milliseconds bound = kDisplayAnswerBound);

// Connects to the Wayland compositor display names (a socket name in runtimeDir, the
// XDG_RUNTIME_DIR, or an absolute path) and asks it for a round trip, as Qt's Wayland plug-in
// does at its start; false when there is no such socket, it refuses, or the compositor has
// not answered within bound.
bool WaylandAnswers(std::string_view display, std::string_view runtimeDir,
                    std::chrono::milliseconds bound = kDisplayAnswerBound);

// Whether Qt would find a platform plug-in of this name (its key, as in QT_QPA_PLATFORM):
// in pluginPath (QT_QPA_PLATFORM_PLUGIN_PATH or -platformpluginpath) when given, and in the
// platforms folder of Qt's plug-in paths (QT_PLUGIN_PATH, Qt's own, the program's folder).
// Reads the plug-ins' metadata without loading them and without an application object.
bool PlatformPluginInstalled(std::string_view plugin, std::string_view pluginPath = {});

// What Qt takes from the arguments before it picks its plug-in: -platform NAME and
// -platformpluginpath PATH, each also with two dashes (the last given counts); empty when
// not given. Qt has no -platform=NAME form.
struct PlatformArguments {
  std::string_view platforms;
  std::string_view pluginPath;
};
PlatformArguments ReadPlatformArguments(int argc, char** argv);

// DisplayAvailable for this process: its environment, its arguments, the installed plug-ins
// and the display servers.
bool HasDisplay(int argc, char** argv, std::string* deadX11 = nullptr);

// Says on standard error, in Chinese and English, that program needs a display (and, when
// deadX11 is not empty, that the X server it names does not answer); returns the exit status
// for main.
int ReportNoDisplay(std::string_view program, std::string_view deadX11 = {});

}  // namespace fw
