// An edit box with its own text colour, background colour and font, and no length limit.
#pragma once

#include <QColor>
#include <QFont>
#include <QPlainTextEdit>
#include <string_view>

class CColorEdit : public QPlainTextEdit {
 public:
  explicit CColorEdit(QWidget* parent = nullptr);

  void SetTextColor(const QColor& colour);
  void SetBkColor(const QColor& colour);
  // Size in tenths of a point; face name in GBK.
  void SetFont(int tenthsOfPoint, std::string_view faceGbk);

  QColor ForeColor{0, 0, 0};
  QColor BkColor{0xFF, 0xFF, 0xFF};
  QFont OwnFont;

 private:
  void ApplyColours();
};
