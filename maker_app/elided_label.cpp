/*
 * Paints a label's text as one line shortened in the middle, and shows the full text as a tooltip
 * when the line is shortened. Painting and the tooltip test both take the string from
 * DisplayedText, which works it out anew from the current font and width, so they agree.
 */
#include "maker_app/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QToolTip>

namespace maker {

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

QString CElidedLabel::OneLine() const {
  static const QRegularExpression kBreaks(QStringLiteral("[\r\n]+"));
  return text().replace(kBreaks, QStringLiteral(" "));
}

QString CElidedLabel::DisplayedText() const {
  return fontMetrics().elidedText(OneLine(), Qt::ElideMiddle, contentsRect().width());
}

// Compared with OneLine rather than text(), so that a line break turned into a blank does not
// count as elision.
bool CElidedLabel::IsElided() const { return DisplayedText() != OneLine(); }

bool CElidedLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // The whole text where the line leaves part of it out; no tip where it all shows.
    if (IsElided())
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QLabel::event(event);
}

void CElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), DisplayedText(), foregroundRole());
}

}  // namespace maker
