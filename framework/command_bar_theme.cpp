#include "framework/command_bar_theme.h"

#include <QObject>
#include <QStyle>
#include <QWidget>

namespace fw {
namespace {

std::shared_ptr<QStyle>& Slot() {
  static std::shared_ptr<QStyle> theme;
  return theme;
}

// Holds a theme for as long as the bar it is a child of.
class ThemeHolder : public QObject {
 public:
  ThemeHolder(std::shared_ptr<QStyle> theme, QObject* parent) : QObject(parent), theme_(std::move(theme)) {}

 private:
  std::shared_ptr<QStyle> theme_;
};

}  // namespace

void SetCommandBarTheme(std::shared_ptr<QStyle> theme) { Slot() = std::move(theme); }

std::shared_ptr<QStyle> CommandBarTheme() { return Slot(); }

void ApplyCommandBarTheme(QWidget* bar) {
  std::shared_ptr<QStyle> theme = Slot();
  if (!theme || !bar) return;
  bar->setStyle(theme.get());
  new ThemeHolder(theme, bar);
}

}  // namespace fw
