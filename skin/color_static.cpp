/*
 * Paints a label by hand: the background colour first, then the text through the widget's style,
 * keeping the label's own alignment and word-wrap settings.
 */
#include "skin/color_static.h"

#include <QPainter>
#include <QStyle>

#include "skin/color_controls_font.h"

CColorStatic::CColorStatic(QWidget* parent) : QLabel(parent), OwnFont(ColorControlFont()) { setFont(OwnFont); }

void CColorStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), BkColor);
  // Works on a copy, so the widget's own palette stays unchanged.
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, ForeColor);
  style()->drawItemText(&p, contentsRect(), static_cast<int>(alignment()) | Qt::TextShowMnemonic |
                                                (wordWrap() ? Qt::TextWordWrap : 0),
                        pal, isEnabled(), text(), QPalette::WindowText);
}
