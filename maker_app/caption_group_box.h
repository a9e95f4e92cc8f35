// The main window's group box whose caption shows the project path. Its caption is drawn over
// the frame's top line in a rect a little taller than the font: the style's own title is cut at
// the font's height, and an underscore (drawn just below it) vanished from "测试_书_.proj".
#pragma once

#include <QGroupBox>

namespace maker {

class CaptionGroupBox : public QGroupBox {
 public:
  explicit CaptionGroupBox(const QString& title, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace maker
