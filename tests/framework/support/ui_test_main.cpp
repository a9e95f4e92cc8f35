// main of the widget test programs: the framework's application, offscreen by default.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QUILLO_SOURCE_DIR", QUILLO_SOURCE_DIR, 0);
  setenv("QUILLO_BINARY_DIR", QUILLO_BINARY_DIR, 0);
  ::testing::InitGoogleTest(&argc, argv);
  fw::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
