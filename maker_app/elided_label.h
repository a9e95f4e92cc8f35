// A one-line label for a text that may be longer than the label is wide (the job status
// line, whose failures end with the reason): a text that does not fit is drawn elided in the
// middle, so that both its beginning and its end show, and its tooltip is the whole text.
// text() is always the whole text.
#pragma once

#include <QLabel>

namespace maker {

class CElidedLabel : public QLabel {
 public:
  explicit CElidedLabel(QWidget* parent = nullptr);

  // The line as it is drawn: line breaks as blanks, elided in the middle to the width.
  QString DisplayedText() const;
  // True when the text does not fit and part of it is left out.
  bool IsElided() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString OneLine() const;
};

}  // namespace maker
