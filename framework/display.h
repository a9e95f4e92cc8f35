// Whether the windows can open, decided before the application object is built: Qt ends
// the process with an abort when its platform plug-in finds no display.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace fw {

// Whether the X server that display (a DISPLAY value) names accepts a connection.
using X11Probe = std::function<bool(std::string_view display)>;

// platforms: QT_QPA_PLATFORM or the -platform argument (a ';'-separated list of plug-ins,
// empty for Qt's default); x11 and wayland: the DISPLAY and WAYLAND_DISPLAY variables.
// True when one of the plug-ins has what it needs: xcb a DISPLAY whose server answers
// (x11Answers, asked at most once and only when it decides), wayland a WAYLAND_DISPLAY,
// others (offscreen, minimal, vnc, eglfs ...) nothing; the default takes either. When
// deadX11 is given, it gets the DISPLAY whose server did not answer (else it is emptied).
bool DisplayAvailable(std::string_view platforms, std::string_view x11, std::string_view wayland,
                      const X11Probe& x11Answers, std::string* deadX11 = nullptr);

// How long the X server may take to answer a connection before it counts as not answering.
inline constexpr std::chrono::milliseconds kX11AnswerBound{5000};

// Connects to the X server as Qt's xcb plug-in does (libxcb) and disconnects; false when the
// connection fails or the server has not answered within bound (a server that takes the
// connection and never answers: libxcb alone would wait for ever). The connection is tried
// in a child process, which ends with the thread that asked (the program's main thread), so
// call it before the program starts threads.
bool X11Answers(std::string_view display, std::chrono::milliseconds bound = kX11AnswerBound);

// What Qt takes from the arguments before it picks its plug-in: -platform NAME, also with two
// dashes (the last given counts); empty when not given. Qt has no -platform=NAME form.
struct PlatformArguments {
  std::string_view platforms;
};
PlatformArguments ReadPlatformArguments(int argc, char** argv);

// DisplayAvailable for this process: its environment, its arguments and the X server.
bool HasDisplay(int argc, char** argv, std::string* deadX11 = nullptr);

// Says on standard error, in Chinese and English, that program needs a display (and, when
// deadX11 is not empty, that the X server it names does not answer); returns the exit status
// for main.
int ReportNoDisplay(std::string_view program, std::string_view deadX11 = {});

}  // namespace fw
