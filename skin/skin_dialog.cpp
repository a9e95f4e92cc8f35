/*
 * Draws a frameless dialog's caption, borders and buttons and turns mouse input on them into
 * system commands. A left press in the top 20 rows is hit-tested: on a button it sets
 * PressedButton and grabs the mouse, elsewhere it starts a window move. The release tests the
 * point again and calls OnSysCommand only if it is still on the same button. PaintFrame picks the
 * button bitmaps from PressedButton and style_, so code that changes either also asks for a
 * repaint.
 */
#include "skin/skin_dialog.h"

#include <QBitmap>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include "framework/colors.h"
#include "framework/command_bar_theme.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "skin/skin_bar_theme.h"
#include "skin/skin_button.h"

namespace {

using fw::Rgb;

}  // namespace

CSkinDialog::CSkinDialog(QWidget* parent) : fw::CDialog(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setContentsMargins(kClientMargins);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Rgb(0xEDEDED));
  setPalette(pal);
  // The background fill covers the client area, which paintEvent leaves out of its clip region.
  setAutoFillBackground(true);
}

CSkinDialog::~CSkinDialog() = default;

CSkinButton* CSkinDialog::PlaceClientButton(int id, std::string_view textGbk, int x, int y, int width, int height) {
  auto* button = new CSkinButton(textGbk);
  button->setAutoDefault(false);
  return PlaceClientItem(id, button, x, y, width, height);
}

void CSkinDialog::SetFrameStyle(int style) {
  style_ = style;
  update();
}

bool CSkinDialog::OnInitDialog() {
  PressedButton = 0;
  for (int i = 0; i < 10; ++i) m_bitmaps[i] = QPixmap(QStringLiteral(":/maker/%1.png").arg(4000 + i));
  m_fontCaption = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  fw::CDialog::OnInitDialog();
  ApplyShape();
  update();
  // Every skinned dialog installs a fresh theme for the command bars it creates.
  fw::SetCommandBarTheme(std::make_shared<CSkinBarTheme>());
  return true;
}

// ---- shape and painting ----

void CSkinDialog::ApplyShape() {
  // A rounded rectangle over the whole window with 11 x 11 corner ellipses.
  QBitmap shape(size());
  shape.fill(Qt::color0);
  QPainter p(&shape);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::color1);
  p.drawRoundedRect(QRect(0, 0, width(), height()), 5.5, 5.5);
  p.end();
  setMask(shape);
}

// The mask is a bitmap of one fixed size; without a new one, a grown window would stay cut to its
// former outline.
void CSkinDialog::resizeEvent(QResizeEvent* event) {
  fw::CDialog::resizeEvent(event);
  ApplyShape();
}

void CSkinDialog::DrawBitmap(QPainter& p, int id, int x, int y) const {
  const QPixmap& b = m_bitmaps[id - 4000];
  if (!b.isNull()) p.drawPixmap(x, y, b);
}

void CSkinDialog::PaintFrame(QPainter& p) const {
  const int w = width(), h = height();
  // A new QImage has undefined pixels, so the whole frame is filled before anything else is drawn.
  p.fillRect(0, 0, w, h, Rgb(0x000000));
  p.setPen(Rgb(0x000000));
  p.setBrush(Rgb(0xEDEDED));
  p.drawRoundedRect(QRect(0, 0, w - 2, h - 2), 7, 7);
  p.fillRect(0, 19, w, 1, Rgb(0x0B0B0C));
  const int sideH = h - 26;
  p.fillRect(1, 20, 1, sideH, Rgb(0xFFFFFF));
  p.fillRect(5, 20, 1, sideH, Rgb(0xA1A1A1));
  p.fillRect(w - 3, 20, 1, sideH, Rgb(0xC4C4C4));
  p.fillRect(w - 6, 20, 1, sideH, Rgb(0xFFFFFF));
  p.fillRect(w - 7, 20, 1, sideH, Rgb(0xA1A1A1));
  const int bottomW = w - 11;
  p.fillRect(5, h - 3, bottomW, 1, Rgb(0xB8B8B8));
  p.fillRect(5, h - 6, bottomW, 1, Rgb(0xFFFFFF));
  p.fillRect(5, h - 7, bottomW, 1, Rgb(0xA1A1A1));
  p.fillRect(10, 1, w - 20, 1, Rgb(0x95A9D6));
  // Tiles the caption every 30 px; at w = 300 the last tile starts at x = 263. The corners and
  // buttons are drawn afterwards and so lie on top.
  for (int x = 23; x < w - 33; x += 30) DrawBitmap(p, 4003, x, 2);
  DrawBitmap(p, 4000, 1, h - 23);
  DrawBitmap(p, 4001, w - 23, h - 23);
  DrawBitmap(p, 4002, 1, 1);
  if (style_ & kSystemMenu) DrawBitmap(p, PressedButton == kClose ? 4007 : 4004, w - 23, 1);
  // Without its style bit this button still appears, with the bitmap of its pressed state.
  // Minimize does likewise, while close is left out altogether.
  if (style_ & kMaximizeBox)
    DrawBitmap(p, PressedButton == kMaximize ? 4009 : 4005, w - 44, 1);
  else
    DrawBitmap(p, 4009, w - 44, 1);
  if (style_ & kMinimizeBox)
    DrawBitmap(p, PressedButton == kMinimize ? 4008 : 4006, w - 65, 1);
  else
    DrawBitmap(p, 4008, w - 65, 1);
  // The caption: white, left-aligned, vertically centred, one line, ellipsis at the end.
  const QRect textRect(QPoint(30, 0), QPoint(w - 70 - 1, 20 - 1));
  p.setFont(m_fontCaption);
  // Taken after setFont, so the title is shortened by the caption font's widths. textRect is w -
  // 100 px wide, 200 at w = 300; the max below covers windows narrower than 100 px.
  const QFontMetrics fm = p.fontMetrics();
  p.setPen(Rgb(0xFFFFFF));
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
             fm.elidedText(windowTitle(), Qt::ElideRight, std::max(0, textRect.width())));
}

void CSkinDialog::paintEvent(QPaintEvent*) {
  // Paint off screen, then copy what lies outside the client area (and inside the shape).
  QImage frame(size(), QImage::Format_RGB32);
  {
    QPainter ip(&frame);
    PaintFrame(ip);
  }
  QPainter p(this);
  QRegion outside = QRegion(rect()) - QRegion(rect().marginsRemoved(kClientMargins));
  // An empty mask means that none is set; intersecting with it would clip away the whole frame.
  if (!mask().isEmpty()) outside &= mask();
  p.setClipRegion(outside);
  p.drawImage(0, 0, frame);
}

// ---- caption buttons and moving ----

int CSkinDialog::HitTestCaptionButton(QPoint pt) const {
  // Here right is one past the last column, unlike QRect::right(). The tests run from the right
  // edge inwards, each relying on the one before: with right = 400, x = 380 is close, 360
  // maximize, 340 minimize and 335 no button.
  const QRect r = frameGeometry();
  const int left = r.x(), top = r.y(), right = r.x() + r.width();
  if (pt.y() - top >= 20) return kNone;
  if (pt.x() < left + 20) return kSysMenu;
  if (pt.x() > right - 23) return kClose;
  if (pt.x() > right - 44) return kMaximize;
  if (pt.x() > right - 65) return kMinimize;
  return kNone;
}

void CSkinDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || event->position().y() >= 20) {
    fw::CDialog::mousePressEvent(event);
    return;
  }
  const QPoint global = event->globalPosition().toPoint();
  if (const int b = HitTestCaptionButton(global)) {
    PressedButton = b;
    grabMouse();
    update();
    return;
  }
  // The top strip is the caption: drag the window by it.
  if (!(windowHandle() && windowHandle()->startSystemMove())) {
    dragging_ = true;
    // The offset keeps the grabbed point under the mouse: a press at (150, 110) on a window at
    // (100, 100) stores (50, 10), and moving to (200, 130) puts the window at (150, 120).
    dragOffset_ = global - pos();
  }
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
    return;
  }
  fw::CDialog::mouseMoveEvent(event);
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_) {
    dragging_ = false;
    return;
  }
  if (PressedButton == kNone) {
    fw::CDialog::mouseReleaseEvent(event);
    return;
  }
  const int b = PressedButton;
  // Cleared before releaseMouse, so a CancelPress set off by an ungrab finds no press to cancel.
  // The grab ends before the command runs, which leaves the mouse free for the system menu's
  // popup.
  PressedButton = kNone;
  update();
  releaseMouse();
  const QPoint global = event->globalPosition().toPoint();
  if (HitTestCaptionButton(global) != b) return;
  switch (b) {
    case kMinimize:
      if (style_ & kMinimizeBox) OnSysCommand(fw::SC_MINIMIZE);
      break;
    case kMaximize:
      if (style_ & kMaximizeBox) OnSysCommand(isMaximized() ? fw::SC_RESTORE : fw::SC_MAXIMIZE);
      break;
    case kClose:
      if (style_ & kSystemMenu) OnSysCommand(fw::SC_CLOSE);
      break;
    case kSysMenu:
      ShowSystemMenu(global);
      break;
  }
}

// Drops a press or drag without running a command. The grab is released only if this dialog still
// holds it, since an ungrab event can mean that it is already gone.
void CSkinDialog::CancelPress() {
  if (PressedButton != kNone) {
    PressedButton = kNone;
    if (QWidget::mouseGrabber() == this) releaseMouse();
    update();
  }
  dragging_ = false;
}

bool CSkinDialog::event(QEvent* event) {
  if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate) CancelPress();
  return fw::CDialog::event(event);
}

// ---- system menu ----

void CSkinDialog::AppendSystemMenu(int id, std::string labelGbk) {
  // The id of a real command must be positive, as ShowSystemMenu ignores results of 0 or less.
  extraSysMenu_.push_back(fw::MenuItem{0, id, std::move(labelGbk)});
}

void CSkinDialog::ShowSystemMenu(QPoint screenPos) {
  QMenu menu(this);
  fw::ApplyCommandBarTheme(&menu);
  auto add = [&](int id, const std::string& label, bool enabled) {
    QAction* a = menu.addAction(fw::Qs(label));
    a->setData(id);
    a->setEnabled(enabled);
  };
  const bool normal = !isMaximized() && !isMinimized();
  if (style_ & (kMinimizeBox | kMaximizeBox)) add(fw::SC_RESTORE, fw::G(u8"还原(&R)"), !normal);
  add(fw::SC_MOVE, fw::G(u8"移动(&M)"), !isMaximized());
  if (style_ & kMinimizeBox) add(fw::SC_MINIMIZE, fw::G(u8"最小化(&N)"), !isMinimized());
  if (style_ & kMaximizeBox) add(fw::SC_MAXIMIZE, fw::G(u8"最大化(&X)"), !isMaximized());
  menu.addSeparator();
  add(fw::SC_CLOSE, fw::G(u8"关闭(&C)\tAlt+F4"), (style_ & kSystemMenu) != 0);
  for (const fw::MenuItem& item : extraSysMenu_) {
    if (item.id == 0)
      menu.addSeparator();
    else
      add(item.id, item.label, true);
  }
  const int id = fw::Prompts().TrackPopup(menu, screenPos);
  if (id <= 0) return;
  // The result must match an enabled action. Separators have no data, which reads as 0, so they
  // cannot match a positive id.
  for (QAction* a : menu.actions())
    if (a->data().toInt() == id && a->isEnabled()) return OnSysCommand(id);
}

// Other ids are ignored: a derived dialog overrides this to act on its appended items and passes
// the rest on to keep the standard commands.
void CSkinDialog::OnSysCommand(int id) {
  switch (id) {
    case fw::SC_MINIMIZE: showMinimized(); break;
    case fw::SC_MAXIMIZE: showMaximized(); break;
    case fw::SC_RESTORE: showNormal(); break;
    case fw::SC_CLOSE: close(); break;
    case fw::SC_MOVE:
      if (windowHandle()) windowHandle()->startSystemMove();
      break;
    default: break;
  }
}
