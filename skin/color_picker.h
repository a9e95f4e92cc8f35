// A colour picker button: shows its colour as a swatch beside its caption and, when clicked,
// asks for a new colour through the prompts seam. Colours are kept as stored values in the
// 0x00BBGGRR byte order of the settings files.
#pragma once

#include <QPushButton>
#include <string_view>

class CColorPicker : public QPushButton {
 public:
  explicit CColorPicker(std::string_view captionGbk, QWidget* parent = nullptr);

  int GetColor() const { return color_; }
  void SetColor(int bgr);
  // The colour the chooser offers as its default (the system colour the picker stands for);
  // none until set.
  void SetDefaultColor(int bgr) {
    default_ = bgr & 0xFFFFFF;
    hasDefault_ = true;
  }
  int GetDefaultColor() const { return default_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override;

 private:
  void Choose();

  int color_ = 0;
  int default_ = 0;
  bool hasDefault_ = false;
};
