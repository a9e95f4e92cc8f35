// The progress bar of the job and download dialogs: a border, an empty face, a filled part
// in one colour or a colour gradient, and an optional centred percentage or position.
#pragma once

#include <QColor>
#include <QProgressBar>

class CGradientProgressCtrl : public QProgressBar {
 public:
  explicit CGradientProgressCtrl(QWidget* parent = nullptr);

  void SetRange(int lower, int upper);
  void SetPos(int pos);

  // The dialogs set these directly after construction.
  int Lower = 0;
  int Upper = 100;
  int Pos = 0;
  QColor StartColor{0xFF, 0x00, 0x00};
  QColor EndColor{0x00, 0x00, 0xFF};
  QColor FaceColor;  // the system's button face
  QColor LabelColor{0xFF, 0xFF, 0xFF};
  QColor BorderColor{0x00, 0x00, 0x00};
  int LabelMode = 0;  // 0 no text, 2 the position, anything else the percentage
  bool ShowBorder = true;

  // The width of the filled part for an inner width (0 when nothing is filled).
  int FilledWidth(int innerWidth) const;
  // The text shown, empty when none.
  QString LabelText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawGradient(QPainter& p, const QRect& inner, int w) const;
};
