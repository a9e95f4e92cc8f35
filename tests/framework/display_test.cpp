// The check that runs before the application is built: which environments let Qt open a window.
#include <gtest/gtest.h>

#include <string>

#include "framework/display.h"

namespace {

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

}  // namespace
