// The face and frame of a skinned button: a rounded outline, a light vertical gradient face
// and a thick inner frame, orange-yellow at rest and light blue when hot, pressed or focused.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

class CSkinButtonTheme {
 public:
  struct Frame {
    QColor left, top, right, bottom;
  };
  struct State {
    bool disabled = false;
    bool pressed = false;
    bool focused = false;
    bool hot = false;  // the mouse is over the button
  };

  CSkinButtonTheme();

  // Draws face and frame over r (the button's rectangle).
  void DrawButtonFrame(QPainter& p, const QRect& r, const State& s) const;
  // 64 colour bands from white down to #EAEAF3 (plain) or #F0F0F3 (light); see the .cpp.
  static void FillGradient(QPainter& p, int left, int top, int right, int bottom, bool light);
  // The thick inner frame, colours for the left, top, right and bottom edges.
  static void DrawFrame3D(QPainter& p, int left, int top, int right, int bottom, const Frame& f);

  QColor DisabledPen{0x7F, 0x9D, 0xB9};
  Frame DisabledFrame{{0xDC, 0xDC, 0xDC}, {0xDC, 0xDC, 0xDC}, {0xDC, 0xDC, 0xDC}, {0xD2, 0xD2, 0xDC}};
  Frame NormalFrame{{0xFA, 0xC4, 0x58}, {0xFC, 0xD2, 0x79}, {0xFB, 0xCA, 0x6A}, {0xFC, 0xD2, 0x79}};
  Frame HotFrame{{0x99, 0xC6, 0xFC}, {0xA2, 0xC9, 0xFF}, {0xA2, 0xBD, 0xFC}, {0xA2, 0xC9, 0xFF}};
  Frame FocusFrame{{0x99, 0xC6, 0xFC}, {0xA2, 0xC9, 0xFF}, {0xA2, 0xBD, 0xFC}, {0xA2, 0xC9, 0xFF}};

  // Colour settings of the button: texts and outlines.
  QColor TextNormal{0x14, 0x14, 0x14};
  QColor TextHot{0x00, 0x00, 0xB4};
  QColor TextPressed{0xB9, 0x00, 0x00};
  QColor TextDisabled{0x6D, 0x6D, 0x6D};  // the system's grey text
  QColor OutlineHot{0x00, 0x00, 0x80};
  QColor OutlineNormal{0x7F, 0x9D, 0xB9};
  bool ShiftTextWhenPressed = true;
};
