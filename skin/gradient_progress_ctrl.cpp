/*
 * Draws a progress bar in its own paintEvent from its own bounds and position. SetRange and SetPos
 * store these, pass them to the underlying QProgressBar and ask for a repaint; painting then lays
 * down border, face, filled part and label in that order. A position on or outside either bound
 * leaves the face empty and without a label.
 */
#include "skin/gradient_progress_ctrl.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* parent) : QProgressBar(parent) {
  FaceColor = QColor(0xF0, 0xF0, 0xF0);
  setAttribute(Qt::WA_OpaquePaintEvent);  // only paintEvent draws; no background erase
  setTextVisible(false);
}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
  Lower = lower;
  Upper = upper;
  Pos = lower;
  // Deliberate: the underlying control keeps 16-bit bounds; the drawing uses Lower, Upper and Pos.
  setRange(static_cast<std::int16_t>(lower), static_cast<std::int16_t>(upper));
  update();
}

void CGradientProgressCtrl::SetPos(int pos) {
  Pos = pos;
  // QProgressBar ignores a value outside its own bounds, so value() can differ from Pos.
  setValue(pos);
  update();
}

int CGradientProgressCtrl::FilledWidth(int innerWidth) const {
  // Only strictly inside the range, and only for a positive upper bound: Pos / Upper of
  // the inner width, truncated, never beyond the inner width.
  if (!(Lower < Pos && Pos < Upper) || Upper <= 0 || innerWidth <= 0) return 0;
  // Position 1 of 3 over 100 pixels gives 33.3 and fills 33.
  const double w = static_cast<double>(Pos) / Upper * innerWidth;
  return std::clamp(static_cast<int>(std::trunc(std::clamp(w, 0.0, static_cast<double>(innerWidth)))), 0,
                    innerWidth);
}

QString CGradientProgressCtrl::LabelText() const {
  if (LabelMode == 0 || !(Lower < Pos && Pos < Upper) || Upper <= 0) return {};
  if (LabelMode == 2) return QString::number(Pos);
  // Position 2 of 3 gives 66.67 and shows 66%; as Pos stays below Upper, 100% never appears.
  const double percent = static_cast<double>(Pos) * 100.0 / Upper;
  return QString::number(static_cast<long long>(std::trunc(percent))) + u'%';
}

void CGradientProgressCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  QRect inner = r;
  if (ShowBorder) {
    p.fillRect(r, BorderColor);
    inner.adjust(1, 1, -1, -1);
  }
  p.fillRect(inner, FaceColor);
  const int w = FilledWidth(inner.width());
  if (w <= 0) return;
  DrawGradient(p, inner, w);
  const QString label = LabelText();
  if (!label.isEmpty()) {
    p.setPen(LabelColor);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, label);
  }
}

void CGradientProgressCtrl::DrawGradient(QPainter& p, const QRect& inner, int w) const {
  // Equal colours must leave here: n below would be 0 and the width would be divided by it.
  if (StartColor == EndColor) {
    p.fillRect(inner.left(), inner.top(), w, inner.height(), StartColor);
    return;
  }
  const int dR = EndColor.red() - StartColor.red();
  const int dG = EndColor.green() - StartColor.green();
  const int dB = EndColor.blue() - StartColor.blue();
  const int n = std::max({std::abs(dR), std::abs(dG), std::abs(dB)});
  // The steps span the whole inner width, not just the filled part, so the colour at a given x
  // stays the same while the bar grows. Red to blue needs 255 steps; over 510 pixels each is 2
  // wide.
  const double step = static_cast<double>(inner.width()) / n;
  for (int i = 0; i < n; ++i) {
    const int x0 = inner.left() + static_cast<int>(std::trunc(i * step));
    const int x1 = inner.left() + static_cast<int>(std::trunc((i + 1) * step));
    const int red = static_cast<int>(std::trunc(StartColor.red() + i * static_cast<double>(dR) / n)) & 0xFF;
    const int green = static_cast<int>(std::trunc(StartColor.green() + i * static_cast<double>(dG) / n)) & 0xFF;
    const int blue = static_cast<int>(std::trunc(StartColor.blue() + i * static_cast<double>(dB) / n)) & 0xFF;
    // In a bar narrower than n pixels, some steps come out with no width and draw nothing.
    p.fillRect(x0, inner.top(), x1 - x0, inner.height(), QColor(red, green, blue));
    if (x1 > w) break;  // the step that passes w is the last; it is not cut at w
  }
}
