// The look of the menu bars, toolbars and popup menus that skinned dialogs host: light grey
// bars with 3-D frames, etched separators, diagonal grippers, and hot/down item frames.
#pragma once

#include <QProxyStyle>

class CSkinBarTheme : public QProxyStyle {
 public:
  CSkinBarTheme();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;

  // The item frames by state (shared by toolbar buttons, menu-bar items and menu items).
  enum class ItemLook { None, Hot, Down, Checked };
  static ItemLook LookFor(bool enabled, bool selected, bool pressed, bool checked, bool popupOpen);
  static void DrawItemLook(QPainter* p, const QRect& r, ItemLook look, bool highlighted);
};
