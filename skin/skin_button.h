// The push button of every dialog: drawn by CSkinButtonTheme, with dark text that turns
// blue under the mouse and dark red while pressed, and an icon beside a centred caption.
#pragma once

#include <QPushButton>
#include <memory>
#include <string_view>

#include "skin/skin_button_theme.h"

class CSkinButton : public QPushButton {
 public:
  explicit CSkinButton(QWidget* parent = nullptr);
  CSkinButton(std::string_view textGbk, QWidget* parent = nullptr);
  ~CSkinButton() override;

  CSkinButtonTheme& Theme() { return *theme_; }
  bool IsHot() const { return hot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  QSize sizeHint() const override;

 private:
  std::unique_ptr<CSkinButtonTheme> theme_;
  bool hot_ = false;
};
