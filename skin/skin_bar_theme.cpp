/*
 * Draws grey bars, popup menus and their items on top of the Fusion style and passes the elements
 * it does not handle on to that style. Panels, grippers, separators and tool buttons arrive as
 * primitives, bar areas and menu items as controls. Both paths turn an item's state flags into a
 * look with LookFor and paint it with DrawItemLook, so buttons and menu entries share the same
 * frames.
 */
#include "skin/skin_bar_theme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "framework/colors.h"

namespace {

using fw::Rgb;

const QColor kBack = Rgb(0xEDEDED);

void Line(QPainter* p, int x1, int y1, int x2, int y2, const QColor& c) {
  p->setPen(c);
  p->drawLine(x1, y1, x2, y2);
}

// A 1-pixel frame: c1 on the top and left edges, c2 on the bottom and right.
void Frame3D(QPainter* p, const QRect& r, const QColor& c1, const QColor& c2) {
  p->fillRect(r.left(), r.top(), r.width(), 1, c1);
  p->fillRect(r.left(), r.top(), 1, r.height(), c1);
  // Drawn after the top and left edges, so the bottom-left and top-right corner pixels take c2.
  p->fillRect(r.left(), r.bottom(), r.width(), 1, c2);
  p->fillRect(r.right(), r.top(), 1, r.height(), c2);
}

void DockedBar(QPainter* p, const QRect& r) {
  p->fillRect(r, kBack);
  Frame3D(p, r, Rgb(0xF5F5F5), Rgb(0xC4C4C4));
}

void PopupFrame(QPainter* p, const QRect& r) {
  Frame3D(p, r, Rgb(0x999999), Rgb(0x999999));
  Frame3D(p, r.adjusted(1, 1, -1, -1), Rgb(0xFFFFFF), Rgb(0xCECECE));
}

}  // namespace

// The proxy style takes ownership of the Fusion style given to it.
CSkinBarTheme::CSkinBarTheme() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

CSkinBarTheme::ItemLook CSkinBarTheme::LookFor(bool enabled, bool selected, bool pressed, bool checked,
                                              bool popupOpen) {
  // The first matching rule decides: disabled suppresses every look, then checked counts, then
  // open or pressed. An item held pressed after the mouse has left it drops from Down to Hot, but
  // a checked one stays Down.
  if (!enabled) return ItemLook::None;
  if (checked) return (selected || pressed) ? ItemLook::Down : ItemLook::Checked;
  if (popupOpen || (selected && pressed)) return ItemLook::Down;
  if (selected || pressed) return ItemLook::Hot;
  return ItemLook::None;
}

void CSkinBarTheme::DrawItemLook(QPainter* p, const QRect& r, ItemLook look, bool highlighted) {
  // Hot and Down fill the same rectangle again, so this grey remains visible just for None and
  // Checked.
  if (highlighted) p->fillRect(r, Rgb(0xDDDDDD));
  switch (look) {
    case ItemLook::None: break;
    case ItemLook::Checked: Frame3D(p, r, Rgb(0x999999), Rgb(0xFFFFFF)); break;
    case ItemLook::Hot:
      p->fillRect(r, Rgb(0xF5F5F5));
      Frame3D(p, r, Rgb(0x5C5C5C), Rgb(0x5C5C5C));
      Frame3D(p, r.adjusted(1, 1, -1, -1), Rgb(0xFFFFFF), Rgb(0xCECECE));
      break;
    case ItemLook::Down:
      p->fillRect(r, Rgb(0xCCCCCC));
      Frame3D(p, r, Rgb(0x5C5C5C), Rgb(0x5C5C5C));
      Frame3D(p, r.adjusted(1, 1, -1, -1), Rgb(0xCCCCCC), Rgb(0xFFFFFF));
      break;
  }
}

void CSkinBarTheme::drawPrimitive(PrimitiveElement element, const QStyleOption* opt, QPainter* p,
                                  const QWidget* widget) const {
  const QRect& r = opt->rect;
  switch (element) {
    case PE_PanelMenuBar:
    case PE_PanelToolBar:
      DockedBar(p, r);
      return;
    case PE_PanelMenu:
      p->fillRect(r, kBack);
      return;
    case PE_FrameMenu:
      PopupFrame(p, r);
      return;
    case PE_IndicatorToolBarHandle:
      if (opt->state & State_Horizontal) {
        // Each stroke is a grey diagonal with a white one a pixel below it, which looks etched. In
        // a handle 30 high starting at row 0, the strokes begin at y 7, 12, 17 and 22.
        for (int y = r.top() + 7; y + 1 < r.bottom() - 4; y += 5) {
          Line(p, r.left() + 3, y + 1, r.left() + 7, y - 3, Rgb(0xFFFFFF));
          Line(p, r.left() + 3, y, r.left() + 7, y - 4, Rgb(0x999999));
        }
      } else {
        for (int x = r.left() + 4; x < r.right() - 4; x += 5) {
          Line(p, x, r.top() + 7, x + 4, r.top() + 3, Rgb(0x999999));
          Line(p, x, r.top() + 8, x + 4, r.top() + 4, Rgb(0xFFFFFF));
        }
      }
      return;
    case PE_IndicatorToolBarSeparator:
      // A horizontal toolbar gets an upright line with 4 pixels free at each end: 24 high gives a
      // line of 16. Below 8 the length is held at 0 instead of turning negative.
      if (opt->state & State_Horizontal)
        p->fillRect(r.center().x(), r.top() + 4, 1, std::max(0, r.height() - 8), Rgb(0xA1A1A1));
      else
        p->fillRect(r.left() + 4, r.center().y(), std::max(0, r.width() - 8), 1, Rgb(0xA1A1A1));
      return;
    case PE_PanelButtonTool: {
      const bool enabled = opt->state & State_Enabled;
      const bool selected = opt->state & State_MouseOver;
      const bool pressed = opt->state & State_Sunken;
      const bool checked = opt->state & State_On;
      DrawItemLook(p, r, LookFor(enabled, selected, pressed, checked, false), enabled && (selected || pressed));
      return;
    }
    default:
      QProxyStyle::drawPrimitive(element, opt, p, widget);
  }
}

void CSkinBarTheme::drawControl(ControlElement element, const QStyleOption* opt, QPainter* p,
                                const QWidget* widget) const {
  switch (element) {
    case CE_MenuBarEmptyArea:
      p->fillRect(opt->rect, kBack);
      return;
    case CE_ToolBar:
      DockedBar(p, opt->rect);
      return;
    case CE_MenuBarItem:
      // An option of another type gives null here, and the item is then left to the base style at
      // the end of the method.
      if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt)) {
        p->fillRect(mi->rect, kBack);
        const bool enabled = mi->state & State_Enabled;
        const bool selected = mi->state & State_Selected;
        // The sunken state is passed as popupOpen, which gives Down even when the item is not
        // selected.
        const bool open = mi->state & State_Sunken;
        DrawItemLook(p, mi->rect, LookFor(enabled, selected, false, false, open), enabled && (selected || open));
        drawItemText(p, mi->rect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, mi->palette,
                     enabled, mi->text, QPalette::ButtonText);
        return;
      }
      break;
    case CE_MenuItem:
      if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt)) {
        p->fillRect(mi->rect, kBack);
        if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
          // A grey row with a white row under it forms a groove, 14 pixels in from both sides: an
          // item 160 wide gets a line of 132.
          const int y = mi->rect.center().y();
          p->fillRect(mi->rect.left() + 14, y, std::max(0, mi->rect.width() - 28), 1, Rgb(0xCECECE));
          p->fillRect(mi->rect.left() + 14, y + 1, std::max(0, mi->rect.width() - 28), 1, Rgb(0xFFFFFF));
          return;
        }
        const bool enabled = mi->state & State_Enabled;
        const bool selected = mi->state & State_Selected;
        DrawItemLook(p, mi->rect, LookFor(enabled, selected, false, false, false), enabled && selected);
        // The base style still draws the item's contents over the look painted above. It gets a
        // copy without the selected state and with the menu's grey as background, because its own
        // highlight would cover that look; the caller's option is const and stays as it was.
        QStyleOptionMenuItem plain(*mi);
        plain.state &= ~State_Selected;
        plain.palette.setColor(QPalette::Window, kBack);
        plain.palette.setColor(QPalette::Base, kBack);
        QProxyStyle::drawControl(element, &plain, p, widget);
        return;
      }
      break;
    default:
      break;
  }
  QProxyStyle::drawControl(element, opt, p, widget);
}

int CSkinBarTheme::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ToolBarHandleExtent:
    case PM_ToolBarSeparatorExtent:
      // On a horizontal toolbar the gripper strokes reach from offset 3 to offset 7, so a smaller
      // extent would cut them.
      return 8;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}
