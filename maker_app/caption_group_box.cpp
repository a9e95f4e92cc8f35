/*
 * Draws a group box in two passes, first the styled frame without its title and then the caption
 * by hand over the frame's top line.
 */
#include "maker_app/caption_group_box.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionGroupBox>

namespace maker {

CaptionGroupBox::CaptionGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
  setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid #a0a0a0; border-radius: 2px; margin-top: 9px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"));
}

void CaptionGroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionGroupBox opt;
  initStyleOption(&opt);
  // With the text cleared, the style draws the frame alone and no second, cut title under the
  // caption.
  opt.text.clear();
  style()->drawComplexControl(QStyle::CC_GroupBox, &opt, &p, this);
  const QFontMetrics fm = fontMetrics();
  // Three pixels of padding on each side: a 100 px title gets a 106 px rect.
  const QRect caption(8, 0, fm.horizontalAdvance(title()) + 6, fm.height() + 4);
  p.fillRect(caption, palette().window());
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(caption.adjusted(3, 1, -3, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
}

}  // namespace maker
