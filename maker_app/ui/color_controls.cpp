/*
 * Draws check boxes, radio buttons, labels and a text editor in colours the caller picks, while
 * the current Qt style still draws the shapes. The editor pushes its colours into its palette
 * whenever one changes. The button and the label instead read theirs at paint time, filling the
 * background first and then drawing the content over it. All three start with the same 9-point
 * font.
 */
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "framework/text.h"
#include "maker_app/ui/color_button.h"
#include "maker_app/ui/color_controls_font.h"
#include "maker_app/ui/color_edit.h"
#include "maker_app/ui/color_static.h"

QFont ColorControlFont() {
  QFont f(fw::Qs(fw::U8(u8"宋体")));
  f.setPointSize(9);
  return f;
}

// ---- CColorEdit ----

CColorEdit::CColorEdit(QWidget* parent) : QPlainTextEdit(parent), OwnFont(ColorControlFont()) {
  setFont(OwnFont);
  ApplyColours();
}

void CColorEdit::ApplyColours() {
  QPalette pal = palette();
  // Each palette group is set, so the colours stay the same when the window loses focus or the
  // editor is disabled.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Text, ForeColor);
    pal.setColor(group, QPalette::Base, BkColor);
  }
  setPalette(pal);
  // The editor paints its text on the viewport, a separate child widget, so that is the one to
  // repaint.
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
  // Tenths of a point allow half sizes: 105 gives 10.5 points. Zero or a negative number leaves
  // the size at Qt's default.
  if (tenthsOfPoint > 0) f.setPointSizeF(tenthsOfPoint / 10.0);
  OwnFont = f;
  setFont(OwnFont);
}

// ---- CColorButton ----

CColorButton::CColorButton(Kind kind, QWidget* parent) : QAbstractButton(parent), OwnFont(ColorControlFont()), kind_(kind) {
  setCheckable(true);
  // Auto-exclusive radio buttons under one parent uncheck each other without a button group.
  setAutoExclusive(kind == Kind::RadioButton);
  setFont(OwnFont);
}

void CColorButton::InitOption(QStyleOptionButton& opt) const {
  // initFrom overwrites the state and the palette, so it must run before the changes below.
  opt.initFrom(this);
  opt.text = text();
  opt.icon = icon();
  opt.iconSize = iconSize();
  opt.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
  if (isDown()) opt.state |= QStyle::State_Sunken;
  opt.palette.setColor(QPalette::WindowText, ForeColor);
  opt.palette.setColor(QPalette::ButtonText, ForeColor);
}

QSize CColorButton::sizeHint() const {
  QStyleOptionButton opt;
  InitOption(opt);
  const QFontMetrics fm(font());
  const bool radio = kind_ == Kind::RadioButton;
  const int indicator = style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &opt, this);
  const int spacing = style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &opt, this);
  // The '&' that marks a shortcut letter is not drawn as text, so it is left out of the width:
  // "&Yes" is measured as "Yes". The height is the larger of indicator and font.
  const QSize content(indicator + spacing + fm.horizontalAdvance(QString(text()).remove(u'&')), std::max(indicator, fm.height()));
  return style()->sizeFromContents(radio ? QStyle::CT_RadioButton : QStyle::CT_CheckBox, &opt, content, this);
}

void CColorButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), BkColor);
  QStyleOptionButton opt;
  InitOption(opt);
  style()->drawControl(kind_ == Kind::RadioButton ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &opt, &p, this);
}

// ---- CColorStatic ----

CColorStatic::CColorStatic(QWidget* parent) : QLabel(parent), OwnFont(ColorControlFont()) { setFont(OwnFont); }

void CColorStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), BkColor);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, ForeColor);
  // alignment() has no shortcut flag, so it is added here; wrapping follows the label's own
  // setting.
  style()->drawItemText(&p, contentsRect(), static_cast<int>(alignment()) | Qt::TextShowMnemonic |
                                                (wordWrap() ? Qt::TextWordWrap : 0),
                        pal, isEnabled(), text(), QPalette::WindowText);
}
