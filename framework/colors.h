// Colours as numbers: 0x00BBGGRR as the settings files and the controls' tables keep them
// (the red byte lowest), and 0xRRGGBB as the skin's drawing code writes them.
#pragma once

#include <QColor>
#include <cstdint>

namespace fw {

// A colour from 0x00BBGGRR; the top byte is ignored.
inline QColor Bgr(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
// 0x00BBGGRR of a colour.
inline int ToBgr(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
// A colour from 0xRRGGBB; the top byte is ignored.
inline QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace fw
