// Helpers for widget tests: a fixture whose prompts, modal runs and desktop are scripted
// (an unexpected prompt or dialog fails the test), rendering, pixels and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "framework/scripted_ui.h"
#include "platform/fs/fs.h"
#include "tests/support/test_support.h"

class QDialog;
class QTimer;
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

// Answers the next modal dialog that opens (the one find picks out of the application's active
// modal widget), from a timer in the event loop that runs it: act gets the dialog, then the
// slot answer ("accept", "reject"; none when act ends the dialog itself) is invoked. Its
// destructor, at the end of the test's scope, fails the test when no such dialog was answered.
// Nothing waits for ever: no dialog within the bound, or one that is still open the bound
// after its answer, fails the test naming what never happened, and whatever modal dialog is
// then on top is rejected so that the test goes on.
class ModalAnswer {
 public:
  ModalAnswer(std::string what, std::function<QDialog*(QWidget*)> find, std::function<void(QDialog&)> act,
              const char* answer, std::chrono::milliseconds bound = std::chrono::seconds(30));
  ~ModalAnswer();
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<QTimer> timer_;
};

// The same for the next modal dialog of the class Dialog (a QDialog).
template <class Dialog>
[[nodiscard]] ModalAnswer AnswerModal(std::string what, std::function<void(Dialog&)> act, const char* answer) {
  return ModalAnswer(std::move(what), [](QWidget* w) -> QDialog* { return qobject_cast<Dialog*>(w); },
      [act = std::move(act)](QDialog& d) { act(static_cast<Dialog&>(d)); }, answer);
}

// A program started as a user starts it from a terminal: in a working folder of its own (a
// checkout, which no chooser may propose) and with a home folder of its own, whose default
// book folder (BookFolder) is not made. Both are restored at the end of the scope.
class StartedFromATerminal {
 public:
  StartedFromATerminal();
  ~StartedFromATerminal();
  StartedFromATerminal(const StartedFromATerminal&) = delete;
  StartedFromATerminal& operator=(const StartedFromATerminal&) = delete;

  std::string WorkingFolder() const { return dir_.Join("checkout"); }
  std::string BookFolder() const { return dir_.Join("home/Quillo"); }

 private:
  plat::fs::TempDir dir_{"quillo-started"};
  qt_test::ScopedEnv home_{"HOME", dir_.Join("home")};
  std::string before_;
};

}  // namespace ui_test
