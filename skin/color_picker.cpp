/*
 * A push button that shows a colour swatch beside its caption and opens a colour prompt when
 * clicked. The colour is held as a 24-bit number and converted to QColor for the prompt and the
 * painting.
 */
#include "skin/color_picker.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "framework/colors.h"
#include "framework/prompts.h"
#include "framework/text.h"

CColorPicker::CColorPicker(std::string_view captionGbk, QWidget* parent) : QPushButton(parent) {
  setText(fw::Qs(captionGbk));
  setAutoDefault(false);
  // Runs before the owner's notification of the same click, so the owner sees the new colour.
  connect(this, &QAbstractButton::clicked, this, [this] { Choose(); });
}

void CColorPicker::SetColor(int bgr) {
  // Keeps the low 24 bits: 0x10000FF is stored as 0x0000FF.
  color_ = bgr & 0xFFFFFF;
  update();
}

void CColorPicker::Choose() {
  // An invalid QColor stands for having no default to offer.
  const QColor offered = hasDefault_ ? fw::Bgr(default_) : QColor();
  // Without a chosen colour the old one stays.
  if (std::optional<QColor> c = fw::Prompts().ChooseColor(this, fw::Bgr(color_), offered)) SetColor(fw::ToBgr(*c));
}

QSize CColorPicker::sizeHint() const {
  QSize s = QPushButton::sizeHint();
  return {s.width() + 28, s.height()};
}

void CColorPicker::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  // The style draws the bare button; the caption is drawn below, right of the swatch.
  opt.text.clear();
  p.drawControl(QStyle::CE_PushButton, opt);
  const QRect r = rect().adjusted(6, 5, -6, -5);
  const QRect swatch(r.left(), r.top(), 20, r.height());
  p.fillRect(swatch, fw::Bgr(color_));
  p.setPen(isEnabled() ? QColor(0x40, 0x40, 0x40) : QColor(0xA0, 0xA0, 0xA0));
  p.drawRect(swatch.adjusted(0, 0, -1, -1));
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  // 26 is the swatch's 20 plus a gap of 6.
  p.drawText(r.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}
