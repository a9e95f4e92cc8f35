// The check that runs before the application is built: which environments let Qt open a window.
#include <gtest/gtest.h>

#include "framework/display.h"

namespace {

TEST(DisplayTest, APlatformWithWhatItNeedsCounts) {
  struct Case {
    const char* platforms;
    const char* x11;
    const char* wayland;
    bool available;
  } cases[] = {
      {"", "", "", false},                    // nothing at all: Qt would abort
      {"", ":0", "", true},                   // the default takes X11 ...
      {"", "", "wayland-0", true},            // ... or Wayland
      {"xcb", "", "wayland-0", false},        // xcb needs DISPLAY
      {"xcb", ":1", "", true},
      {"wayland", ":0", "", false},           // wayland needs WAYLAND_DISPLAY
      {"wayland-egl", "", "wayland-1", true},
      {"offscreen", "", "", true},            // plug-ins that need no display
      {"minimal", "", "", true},
      {"vnc:size=800x600", "", "", true},
      {"xcb:no-grab", "", "", false},         // options do not change the plug-in
      {"wayland;xcb", ":0", "", true},        // a list: any plug-in that can start
      {"wayland;xcb", "", "", false},
      {";", "", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fw::DisplayAvailable(c.platforms, c.x11, c.wayland), c.available)
        << "'" << c.platforms << "' DISPLAY='" << c.x11 << "' WAYLAND_DISPLAY='" << c.wayland << "'";
  }
}

}  // namespace
