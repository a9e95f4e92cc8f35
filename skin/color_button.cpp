/*
 * Draws a check box or radio button through the current Qt style, but with its own colours and
 * font. The size hint and the painting both start from the same style option, so what is measured
 * matches what is drawn.
 */
#include "skin/color_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "skin/color_controls_font.h"

CColorButton::CColorButton(Kind kind, QWidget* parent) : QAbstractButton(parent), OwnFont(ColorControlFont()), kind_(kind) {
  setCheckable(true);
  // Checking one radio button unchecks its siblings under the same parent; check boxes stay
  // independent.
  setAutoExclusive(kind == Kind::RadioButton);
  setFont(OwnFont);
}

void CColorButton::InitOption(QStyleOptionButton& opt) const {
  opt.initFrom(this);
  opt.text = text();
  opt.icon = icon();
  opt.iconSize = iconSize();
  opt.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
  if (isDown()) opt.state |= QStyle::State_Sunken;
  // Set in both roles, since styles differ in which one they use for the label.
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
  // The '&' that marks the shortcut letter takes no room, so it is left out of the measured width.
  const QSize content(indicator + spacing + fm.horizontalAdvance(QString(text()).remove(u'&')), std::max(indicator, fm.height()));
  return style()->sizeFromContents(radio ? QStyle::CT_RadioButton : QStyle::CT_CheckBox, &opt, content, this);
}

void CColorButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Filled first, because the style draws just the indicator and label on top.
  p.fillRect(rect(), BkColor);
  QStyleOptionButton opt;
  InitOption(opt);
  style()->drawControl(kind_ == Kind::RadioButton ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &opt, &p, this);
}
