// The scrolling credits: a static that shows its lines rising from the bottom edge, one
// pixel per timer tick, each line in the style that its last character selects (tab: title,
// line feed: group, carriage return: group title, anything else: a normal line); after the
// last line the first follows again. Everything is drawn into a client-sized work image,
// which is shown on every tick and made anew when the control changes size.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CCreditsStatic : public QWidget {
 public:
  static constexpr int CREDITS_TIMER_ID = 150;

  explicit CCreditsStatic(QWidget* parent = nullptr);

  // Splits the text (GBK) at every delimiter into the lines (empty parts kept) and starts
  // again from the first line.
  void SetCredits(std::string_view textGbk, char delimiter);
  // A non-zero value replaces the interval of that speed (0 slow, 1 medium, 2 fast); the
  // speed is used from the next StartScrolling. Returns index.
  int SetSpeed(int index, int value);
  // Colour slots: 0 background, 1 title, 2 group, 3 group title, 4 normal lines.
  void SetColor(int index, const QColor& colour);
  // False (and no timer) without lines; otherwise starts from the first line.
  bool StartScrolling();
  bool IsScrolling() const { return TimerId != 0; }
  // The interval of the running timer in ms (0 when not scrolling).
  int RunningInterval() const { return runningInterval_; }

  // One timer tick: the next line enters when the current one is in, the image scrolls one
  // pixel and is shown.
  void OnTimer();
  const QImage& WorkImage() const { return m_workImage; }

  std::array<QColor, 5> Colors;
  std::array<int, 4> Heights{21, 19, 17, 15};
  std::array<char, 3> Escapes{'\t', '\n', '\r'};
  std::array<int, 3> Speeds{70, 40, 10};
  int SpeedIndex = 1;
  std::vector<std::string> Lines;
  std::size_t NextLine = 0;
  std::string CurrentText;
  int TickCount = 1;
  int LineHeight = 15;
  int EnteredPixels = 0;
  int ScrollAmount = -1;
  bool FirstPass = true;
  int ColumnWidth = 0;
  int TimerId = 0;

 protected:
  void timerEvent(QTimerEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The style of a line by its last character: sets LineHeight and gives font and colour.
  void LineStyle(const std::string& text, QFont& font, QColor& colour);
  void ScrollStep(const QRect& client, QRect column, bool measure);

  QImage m_workImage;
  QBasicTimer timer_;
  int runningInterval_ = 0;
};
