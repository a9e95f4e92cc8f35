#include "tests/framework/support/ui_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <cstdlib>

namespace ui_test {

QImage Render(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::string PixelName(const QImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return "outside";
  return QColor(image.pixel(x, y)).name().toStdString();
}

bool BlockEquals(const QImage& image, int x, int y, const QImage& picture) {
  const QImage pic = picture.convertToFormat(QImage::Format_RGB32);
  if (pic.isNull()) return false;
  for (int j = 0; j < pic.height(); ++j)
    for (int i = 0; i < pic.width(); ++i)
      if (x + i >= image.width() || y + j >= image.height() ||
          (image.pixel(x + i, y + j) & 0xFFFFFF) != (pic.pixel(i, j) & 0xFFFFFF))
        return false;
  return true;
}

void SaveArtefact(const QImage& image, const std::string& name) {
  const char* bin = std::getenv("QUILLO_BINARY_DIR");
  const QString dir = QString::fromUtf8(bin ? bin : ".") + QStringLiteral("/test-artefacts");
  QDir().mkpath(dir);
  image.save(dir + u'/' + QString::fromStdString(name) + QStringLiteral(".png"));
}

void Click(QWidget* widget, QPoint pos) {
  if (pos == QPoint(-1, -1)) {
    // Check boxes and radios take clicks on their indicator and text only.
    const bool indicator = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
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
      QApplication::sendEvent(widget, &press);
      QApplication::sendEvent(widget, &release);
    }
  }
}

bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace ui_test
