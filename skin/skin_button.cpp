/*
 * Paints a push button with the colours and frame of its own theme object. Enter and leave events
 * track the mouse and ask for a repaint; painting gathers the button's state, lets the theme draw
 * the frame and then centres icon and caption as one block.
 */
#include "skin/skin_button.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyle>

#include "framework/text.h"

CSkinButton::CSkinButton(QWidget* parent) : QPushButton(parent), theme_(std::make_unique<CSkinButtonTheme>()) {
  setAttribute(Qt::WA_Hover);
}

CSkinButton::CSkinButton(std::string_view textGbk, QWidget* parent) : CSkinButton(parent) {
  setText(fw::Qs(textGbk));
}

CSkinButton::~CSkinButton() = default;

void CSkinButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  QPushButton::enterEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  QPushButton::leaveEvent(event);
}

QSize CSkinButton::sizeHint() const {
  const QFontMetrics fm(font());
  QSize s(fm.horizontalAdvance(text()) + 16, fm.height() + 10);
  if (!icon().isNull()) s.rwidth() += iconSize().width() + 4;
  if (!icon().isNull()) s.setHeight(std::max(s.height(), iconSize().height() + 8));
  return s.expandedTo(QSize(75, 23));
}

void CSkinButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  CSkinButtonTheme::State s;
  s.disabled = !isEnabled();
  s.pressed = isDown() || isChecked();  // a checked button stays pressed
  s.focused = hasFocus();
  s.hot = hot_ && !s.disabled;
  theme_->DrawButtonFrame(p, rect(), s);

  QColor ink = theme_->TextNormal;
  // The order matters: a button pressed under the mouse takes the hot colour, and the pressed
  // colour shows when the mouse is elsewhere, as on a checked button.
  if (s.disabled) ink = theme_->TextDisabled;
  else if (s.hot) ink = theme_->TextHot;
  else if (s.pressed) ink = theme_->TextPressed;

  // Icon and caption centred together, one line, transparent background.
  QRect area = rect();
  // Moving the area shifts icon and caption together while the frame stays in place.
  if (s.pressed && theme_->ShiftTextWhenPressed) area.translate(1, 1);
  const QFontMetrics fm(font());
  const QString caption = text();
  // The & that marks a mnemonic is not drawn, so it must not count towards the width.
  const int textW = fm.horizontalAdvance(QString(caption).remove(u'&'));
  const bool hasIcon = !icon().isNull();
  const QSize is = hasIcon ? iconSize() : QSize();
  const int gap = hasIcon && !caption.isEmpty() ? 4 : 0;
  const int total = is.width() + gap + textW;
  // A 16-pixel icon, the gap of 4 and 40 pixels of text make 60; in a button 100 wide the icon
  // starts at 20 and the caption at 40.
  int x = area.left() + (area.width() - total) / 2;
  if (hasIcon) {
    const QPixmap pm = icon().pixmap(is, s.disabled ? QIcon::Disabled : QIcon::Normal);
    p.drawPixmap(x, area.top() + (area.height() - is.height()) / 2, pm);
    x += is.width() + gap;
  }
  p.setPen(ink);
  p.setFont(font());
  p.drawText(QRect(x, area.top(), area.right() - x + 1, area.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
}
