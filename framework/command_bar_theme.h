// The command-bar theme slot: the style that menu bars, toolbars and popup menus built
// afterwards are drawn with. Installing a theme replaces the previous one; bars that use
// the previous one keep it alive for as long as they exist.
#pragma once

#include <memory>

class QStyle;
class QWidget;

namespace fw {

void SetCommandBarTheme(std::shared_ptr<QStyle> theme);
std::shared_ptr<QStyle> CommandBarTheme();
// Gives bar the installed theme (nothing when none is installed).
void ApplyCommandBarTheme(QWidget* bar);

}  // namespace fw
