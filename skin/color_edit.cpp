/*
 * Colours a plain text edit through its palette; each colour setter stores its value, then
 * reapplies both colours.
 */
#include "skin/color_edit.h"

#include "framework/text.h"
#include "skin/color_controls_font.h"

CColorEdit::CColorEdit(QWidget* parent) : QPlainTextEdit(parent), OwnFont(ColorControlFont()) {
  setFont(OwnFont);
  ApplyColours();
}

void CColorEdit::ApplyColours() {
  QPalette pal = palette();
  // Covers all three groups, so the colours stay when the window loses focus or the box is
  // disabled.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Text, ForeColor);
    pal.setColor(group, QPalette::Base, BkColor);
  }
  setPalette(pal);
  viewport()->update();
}

void CColorEdit::SetTextColor(const QColor& colour) {
  ForeColor = colour;
  ApplyColours();
}

void CColorEdit::SetBkColor(const QColor& colour) {
  BkColor = colour;
  ApplyColours();
}

void CColorEdit::SetFont(int tenthsOfPoint, std::string_view faceGbk) {
  QFont f(fw::Qs(faceGbk));
  // 105 gives 10.5 points; zero or less keeps the default size.
  if (tenthsOfPoint > 0) f.setPointSizeF(tenthsOfPoint / 10.0);
  OwnFont = f;
  setFont(OwnFont);
}
