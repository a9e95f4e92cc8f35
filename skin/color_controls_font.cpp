/*
 * Builds the font from a GBK face name converted for Qt.
 */
#include "skin/color_controls_font.h"

#include "framework/text.h"

QFont ColorControlFont() {
  QFont f(fw::Qs(fw::G(u8"宋体")));
  f.setPointSize(9);
  return f;
}
