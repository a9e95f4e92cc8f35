// A check box or radio button with its own text colour, background colour and font.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

class CColorButton : public QAbstractButton {
 public:
  enum class Kind { CheckBox, RadioButton };
  explicit CColorButton(Kind kind, QWidget* parent = nullptr);

  // Takes effect at the next repaint; no repaint is asked for.
  void SetBkColor(const QColor& colour) { BkColor = colour; }
  Kind GetKind() const { return kind_; }

  QColor ForeColor{0, 0, 0};
  QColor BkColor{0xFF, 0xFF, 0xFF};
  QFont OwnFont;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void InitOption(class QStyleOptionButton& option) const;
  Kind kind_;
};
