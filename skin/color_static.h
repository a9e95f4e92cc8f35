// A static label with its own text colour, background colour and font.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

class CColorStatic : public QLabel {
 public:
  explicit CColorStatic(QWidget* parent = nullptr);

  // Takes effect at the next repaint; no repaint is asked for.
  void SetBkColor(const QColor& colour) { BkColor = colour; }

  QColor ForeColor{0, 0, 0};
  QColor BkColor{0xFF, 0xFF, 0xFF};
  QFont OwnFont;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
