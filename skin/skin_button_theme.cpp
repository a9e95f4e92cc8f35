#include "skin/skin_button_theme.h"

#include <QPainter>

namespace {
constexpr int kEdge = 2;  // the system's edge width and height
}

CSkinButtonTheme::CSkinButtonTheme() = default;

void CSkinButtonTheme::DrawButtonFrame(QPainter& p, const QRect& r, const State& s) const {
  QColor outline;
  bool light = false;
  const Frame* frame = nullptr;
  if (s.disabled) {
    outline = DisabledPen;
    frame = &DisabledFrame;
  } else if (s.hot || s.pressed || s.focused) {
    outline = (s.focused && !s.hot && !s.pressed) ? OutlineNormal : OutlineHot;
    light = true;
    frame = (s.focused && !s.pressed) ? &FocusFrame : &HotFrame;
  } else {
    outline = OutlineNormal;
    frame = &NormalFrame;
  }
  // Outline: a rounded rectangle with 8 x 8 corner ellipses over the whole button.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(outline);
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1), 4, 4);
  p.restore();
  // Face and inner frame, 2 px inside (right and bottom exclusive, as the rectangle's edges).
  const int left = r.left() + kEdge, top = r.top() + kEdge;
  const int right = r.left() + r.width() - kEdge, bottom = r.top() + r.height() - kEdge;
  FillGradient(p, left, top, right, bottom, light);
  DrawFrame3D(p, left, top, right, bottom, *frame);
}

void CSkinButtonTheme::FillGradient(QPainter& p, int left, int top, int right, int bottom, bool light) {
  // Band i: red = green = 255 - i/3 (plain) or 255 - i/4 (light), blue = 255 - i/5.
  // Rows y = top .. height (height = bottom - top, inclusive), columns left .. (right-left)+1,
  // band (y * 63) / height: in button coordinates with the face 2 px inside, this covers the
  // face's columns and all its rows but the last, which the inner frame's bottom covers.
  const int height = bottom - top;
  if (height <= 0) return;
  const int endX = (right - left) + 2;
  if (endX <= left) return;
  for (int y = top; y <= height; ++y) {
    const int i = std::clamp((y * 63) / height, 0, 63);
    const int rg = 255 - (light ? i / 4 : i / 3);
    p.fillRect(left, y, endX - left, 1, QColor(rg, rg, 255 - i / 5));
  }
}

void CSkinButtonTheme::DrawFrame3D(QPainter& p, int left, int top, int right, int bottom, const Frame& f) {
  // Edges as 3-px vertical and 2-px horizontal pen strokes along the rectangle's edges.
  const int spanTop = top + 2, spanBottom = bottom - 3;
  if (spanBottom >= spanTop) {
    p.fillRect(left - 1, spanTop, 3, spanBottom - spanTop + 1, f.left);
    p.fillRect(right - 2, spanTop, 3, spanBottom - spanTop + 1, f.right);
  }
  const int from = left + 2, to = right - 2;
  if (to > from) {
    p.fillRect(from, top - 1, to - from, 2, f.top);
    p.fillRect(from, bottom - 1, to - from, 2, f.bottom);
  }
}
