/*
 * Drives widgets the way a user would and reads back what they paint. The harder half answers
 * modal dialogs: exec() blocks the test, so ModalAnswer polls from a timer that the dialog's own
 * event loop runs. Its State moves from looking for the dialog, to answered, to ended, with a
 * deadline for each of the two waits. The object must therefore exist before the call that opens
 * the dialog, and its destructor makes the last check.
 */
#include "tests/framework/support/ui_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QKeyEvent>
#include <QRadioButton>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <unistd.h>

namespace ui_test {

// The fixed format has no alpha channel, so pixels of different renderings can be compared
// directly.
QImage Render(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::string PixelName(const QImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return "outside";
  return QColor(image.pixel(x, y)).name().toStdString();
}

bool BlockEquals(const QImage& image, int x, int y, const QImage& picture) {
  const QImage pic = picture.convertToFormat(QImage::Format_RGB32);
  // A null picture has no pixels, so the loops below would find no difference and report a match.
  if (pic.isNull()) return false;
  for (int j = 0; j < pic.height(); ++j)
    for (int i = 0; i < pic.width(); ++i)
      if (x + i >= image.width() || y + j >= image.height() ||
          (image.pixel(x + i, y + j) & 0xFFFFFF) != (pic.pixel(i, j) & 0xFFFFFF))
        return false;
  return true;
}

void SaveArtefact(const QImage& image, const std::string& name) {
  // The environment variable wins over the path compiled in.
  const char* bin = std::getenv("QUILLO_BINARY_DIR");
  const QString dir = QString::fromUtf8(bin ? bin : QUILLO_BINARY_DIR) + QStringLiteral("/test-artefacts");
  // QImage::save does not create missing folders.
  QDir().mkpath(dir);
  image.save(dir + u'/' + QString::fromStdString(name) + QStringLiteral(".png"));
}

void Click(QWidget* widget, QPoint pos) {
  // The default argument (-1, -1) means that the function picks the spot itself.
  if (pos == QPoint(-1, -1)) {
    // Check boxes and radios take clicks on their indicator and text only.
    const bool indicator = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
    // A check box 20 pixels high is clicked at (6, 10), on its indicator; the centre of a wide one
    // could lie beyond its text.
    pos = indicator ? QPoint(6, widget->height() / 2) : widget->rect().center();
  }
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

void TypeText(QWidget* widget, const QString& text) {
  for (QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClick(widget, ch.toLatin1());
    } else {
      // Characters without a key: the text a keyboard (or input method) would give.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      // sendEvent delivers before it returns, so events on the stack are fine here.
      QApplication::sendEvent(widget, &press);
      QApplication::sendEvent(widget, &release);
    }
  }
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of zero. It runs once per round, so it must bear being called repeatedly.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Held by both the ModalAnswer and the timer's callback, so the destructor can see how far the
// callback got.
struct ModalAnswer::State {
  std::string what;
  std::function<QDialog*(QWidget*)> find;
  std::function<void(QDialog&)> act;
  // Only the pointer is kept, so the string must outlive the timer, as a literal does.
  const char* answer;
  std::chrono::milliseconds bound;
  std::chrono::steady_clock::time_point deadline;  // for the dialog, then for its end
  bool answered = false;
  bool reported = false;  // a failure was reported (and modal dialogs on top are being ended)
  // Becomes null when the dialog is deleted, so later ticks do not touch a dead object.
  QPointer<QDialog> dialog;
};

namespace {

// What the application's top modal widget is, for a failure message.
std::string TopModal() {
  QWidget* top = QApplication::activeModalWidget();
  if (!top) return "no modal widget";
  return std::string(top->metaObject()->className()) + " \"" + top->windowTitle().toStdString() + '"';
}

// "30 s", "200 ms"
std::string Span(std::chrono::milliseconds span) {
  // Whole seconds are shortened: 30000 gives "30 s", while 1500 stays "1500 ms".
  return span.count() % 1000 == 0 ? std::to_string(span.count() / 1000) + " s" : std::to_string(span.count()) + " ms";
}

// Ends the top modal widget (a dialog is rejected, anything else closed).
void EndTopModal() {
  QWidget* top = QApplication::activeModalWidget();
  if (auto* d = qobject_cast<QDialog*>(top)) d->reject();
  else if (top) top->close();
}

}  // namespace

ModalAnswer::ModalAnswer(std::string what, std::function<QDialog*(QWidget*)> find, std::function<void(QDialog&)> act,
                         const char* answer, std::chrono::milliseconds bound)
    : state_(std::make_shared<State>()), timer_(std::make_unique<QTimer>()) {
  state_->what = std::move(what);
  state_->find = std::move(find);
  state_->act = std::move(act);
  state_->answer = answer;
  state_->bound = bound;
  // The first wait counts from construction, so slow work before the dialog opens uses up part of
  // the bound.
  state_->deadline = std::chrono::steady_clock::now() + bound;
  timer_->setInterval(10);
  QTimer* timer = timer_.get();
  QObject::connect(timer, &QTimer::timeout, [s = state_, timer] {
    const auto now = std::chrono::steady_clock::now();
    if (!s->answered) {
      // find also gets null, whenever no modal widget is active, and must cope with it;
      // qobject_cast does.
      if (QDialog* d = s->find(QApplication::activeModalWidget())) {
        s->answered = true;
        s->dialog = d;
        // Set before act runs, so the time that act and the slot take counts towards the second
        // wait.
        s->deadline = now + s->bound;
        s->act(*d);
        // act may already have deleted the dialog, hence the second test. On the same thread the
        // slot runs directly, so if it opens a modal question of its own, this call returns only
        // after that question has ended.
        if (s->answer && s->dialog) QMetaObject::invokeMethod(d, s->answer);
      } else if (now >= s->deadline) {
        ADD_FAILURE() << "no " << s->what << " opened within " << Span(s->bound) << " (on top: " << TopModal() << ")";
        // Keeps the destructor from reporting the same missing dialog again.
        s->reported = true;
        timer->stop();
        EndTopModal();
      }
      return;
    }
    if (!s->dialog || !s->dialog->isVisible()) {
      timer->stop();  // answered and ended
      return;
    }
    if (now < s->deadline) return;
    // The failure is added once, but the timer keeps running: other modal dialogs may lie above
    // this one, and each tick ends only the top one.
    if (!s->reported) {
      s->reported = true;
      ADD_FAILURE() << "the " << s->what << " was still open " << Span(s->bound) << " after it was answered"
                    << (s->answer ? std::string(" (") + s->answer + ")" : std::string()) << "; on top: " << TopModal();
    }
    EndTopModal();  // until the dialog itself has ended
  });
  timer_->start();
}

// The old folder is stored before chdir replaces it. The checks are EXPECT because ASSERT returns
// from the function, which a constructor does not allow.
StartedFromATerminal::StartedFromATerminal() : before_(plat::fs::CurrentDir()) {
  EXPECT_TRUE(plat::fs::MakeDirs(dir_.Join("home")));
  EXPECT_TRUE(plat::fs::MakeDirs(WorkingFolder()));
  EXPECT_EQ(::chdir(WorkingFolder().c_str()), 0);
}

// The destructor body runs before the members are destroyed, so the process has left the temporary
// folder by the time dir_ goes.
StartedFromATerminal::~StartedFromATerminal() { EXPECT_EQ(::chdir(plat::fs::OsPath(before_).c_str()), 0); }


ModalAnswer::~ModalAnswer() {
  timer_->stop();
  // (The timer reports a dialog that never came only while an event loop runs it.)
  if (!state_->answered && !state_->reported) ADD_FAILURE() << "no " << state_->what << " opened";
}

}  // namespace ui_test
