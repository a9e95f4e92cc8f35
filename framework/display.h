// Whether the windows can open, decided before the application object is built: Qt ends
// the process with an abort when its platform plug-in finds no display.
#pragma once

#include <string_view>

namespace fw {

// platforms: QT_QPA_PLATFORM or the -platform argument (a ';'-separated list of plug-ins,
// empty for Qt's default); x11 and wayland: the DISPLAY and WAYLAND_DISPLAY variables.
// True when one of the plug-ins has what it needs: xcb a DISPLAY, wayland a WAYLAND_DISPLAY,
// others (offscreen, minimal, vnc, eglfs ...) nothing; the default takes either.
bool DisplayAvailable(std::string_view platforms, std::string_view x11, std::string_view wayland);

// DisplayAvailable for this process: its environment and its arguments.
bool HasDisplay(int argc, char** argv);

// Says on standard error, in Chinese and English, that program needs a display; returns the
// exit status for main.
int ReportNoDisplay(std::string_view program);

}  // namespace fw
