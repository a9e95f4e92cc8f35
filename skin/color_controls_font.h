// The font that the colour controls give themselves: "宋体", 9 points.
#pragma once

#include <QFont>

QFont ColorControlFont();
