// Helpers for widget tests: a fixture whose prompts, modal runs and desktop are scripted
// (an unexpected prompt or dialog fails the test), rendering, pixels and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QString>
#include <chrono>
#include <functional>
#include <string>

#include "framework/scripted_ui.h"

class QWidget;

namespace ui_test {

class UiTest : public ::testing::Test {
 protected:
  fw::ScriptedUi ui{[](const std::string& what) { ADD_FAILURE() << what; }};
};

// The widget as it paints now (offscreen).
QImage Render(QWidget& widget);
// "#rrggbb" of a pixel, "outside" beyond the image.
std::string PixelName(const QImage& image, int x, int y);
// True when the w x h block at (x, y) equals the picture's pixels.
bool BlockEquals(const QImage& image, int x, int y, const QImage& picture);
// Saves a screenshot as $QUILLO_BINARY_DIR/test-artefacts/<name>.png (for people to look at).
void SaveArtefact(const QImage& image, const std::string& name);

// The user's actions, delivered as input events.
void Click(QWidget* widget, QPoint pos = QPoint(-1, -1));
void TypeText(QWidget* widget, const QString& text);

// Processes events until cond holds or the limit passes.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace ui_test
