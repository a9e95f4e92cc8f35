/*
 * Splits a text into lines and scrolls them upward through an off-screen image, one pixel row per
 * timer tick. SetCredits fills the lines and StartScrolling starts the timer; each tick decides
 * which line is entering, moves the image up and redraws that line at the bottom, while paintEvent
 * merely copies the image to the widget. The column in which the lines move starts with no width
 * and grows during the first pass as wider lines arrive.
 */
#include "skin/credits_static.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QTimerEvent>
#include <algorithm>

#include "framework/text.h"

CCreditsStatic::CCreditsStatic(QWidget* parent)
    : QWidget(parent),
      Colors{QColor(0, 0, 0), QColor(0xFF, 0, 0), QColor(0xFF, 0xFF, 0), QColor(0, 0xFF, 0xFF),
             QColor(0xFF, 0xFF, 0xFF)} {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCreditsStatic::SetCredits(std::string_view text, char delimiter) {
  Lines.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(delimiter, start);
    // The part after the last delimiter is stored too, even when empty: "a,b," split at commas
    // gives three lines, and an empty text gives one.
    Lines.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  NextLine = 0;
  TickCount = 1;
  EnteredPixels = 0;
}

int CCreditsStatic::SetSpeed(int index, int value) {
  if (index < 0 || index >= static_cast<int>(Speeds.size())) return index;
  if (value != 0) Speeds[static_cast<std::size_t>(index)] = value;
  SpeedIndex = index;
  return index;
}

void CCreditsStatic::SetColor(int index, const QColor& colour) {
  if (index >= 0 && index < static_cast<int>(Colors.size())) Colors[static_cast<std::size_t>(index)] = colour;
}

bool CCreditsStatic::StartScrolling() {
  if (Lines.empty()) return false;
  m_workImage = QImage();
  runningInterval_ = Speeds[static_cast<std::size_t>(SpeedIndex)];
  timer_.start(runningInterval_, this);
  // Not the id of timer_, just a mark that IsScrolling tests; timerEvent compares with the real
  // id.
  TimerId = CREDITS_TIMER_ID;
  NextLine = 0;
  TickCount = 1;
  EnteredPixels = 0;
  return true;
}

void CCreditsStatic::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_.timerId())
    OnTimer();
  else
    QWidget::timerEvent(event);
}

void CCreditsStatic::OnTimer() {
  if (Lines.empty()) return;
  bool measure = false;
  const int t = TickCount++;
  // A line takes LineHeight ticks to enter: for 15, the tick that starts the line draws its first
  // pixel row and the ticks counted 1 to 14 draw the rest.
  if (LineHeight > 0 && t % LineHeight == 0) {
    TickCount = 1;
    CurrentText = Lines[NextLine++];
    // Read before the wrap below clears FirstPass, so the last line is still measured.
    measure = FirstPass;
    if (NextLine >= Lines.size()) {
      FirstPass = false;
      NextLine = 0;
    }
    EnteredPixels = 0;
  }
  const QRect client = rect();
  const int left = (client.width() - ColumnWidth) / 2;
  ScrollStep(client, QRect(left, 0, ColumnWidth, client.height()), measure);
  update();  // shows the work image
}

void CCreditsStatic::LineStyle(const std::string& text, QFont& font, QColor& colour) {
  int kind = 3;
  if (!text.empty()) {
    for (int i = 0; i < 3; ++i)
      if (text.back() == Escapes[static_cast<std::size_t>(i)]) kind = i;
  }
  font = QFont(QStringLiteral("Arial"));
  font.setWeight(kind < 3 ? QFont::Bold : QFont::Thin);
  font.setStyleStrategy(QFont::PreferQuality);
  // The height is the character cell's (ascent and descent), so a line fits its rows.
  const int cell = Heights[static_cast<std::size_t>(kind)];
  int pixels = std::max(cell, 2);
  font.setPixelSize(pixels);
  while (pixels > 2 && QFontMetrics(font).height() > cell) font.setPixelSize(--pixels);
  // Slot 0 is the background, so kind 0 takes colour 1 and a normal line, kind 3, takes colour 4.
  colour = Colors[static_cast<std::size_t>(kind) + 1];
  // An empty line keeps the height of the line before it.
  if (!text.empty()) LineHeight = Heights[static_cast<std::size_t>(kind)];
}

void CCreditsStatic::ScrollStep(const QRect& client, QRect column, bool measure) {
  if (client.isEmpty()) return;
  if (m_workImage.size() != client.size()) {  // none yet, or the control changed size
    ColumnWidth = std::min(ColumnWidth, client.width());
    column = QRect((client.width() - ColumnWidth) / 2, client.top(), ColumnWidth, client.height());
    m_workImage = QImage(client.size(), QImage::Format_RGB32);
    m_workImage.fill(Colors[0]);
  }
  QPainter p(&m_workImage);
  QRect strip;
  // Until a line with some width has been measured there is no column to move, so just the bottom
  // row is cleared.
  if (column.width() <= 0) {
    strip = QRect(client.left(), client.bottom(), client.width(), 1);
  } else {
    // Up by one pixel inside the column; the row left at its bottom is exposed.
    const QRect from = column.adjusted(0, 1, 0, 0);
    const QImage part = m_workImage.copy(from);
    p.drawImage(column.topLeft(), part);
    strip = QRect(column.left(), column.bottom(), column.width(), 1);
  }
  ++EnteredPixels;

  // A copy, because the style character is cut off for drawing while CurrentText must keep it to
  // select the same style on the next tick.
  std::string text = CurrentText;
  QFont font;
  QColor colour;
  LineStyle(text, font, colour);
  if (!text.empty() && (text.back() == Escapes[0] || text.back() == Escapes[1] || text.back() == Escapes[2]))
    text.pop_back();
  p.fillRect(strip, Colors[0]);

  const QString shown = fw::Qs(text);
  if (measure) {
    const int width = QFontMetrics(font).horizontalAdvance(shown);
    if (width > ColumnWidth) {
      ColumnWidth = std::min(width, client.width());
      column = QRect((client.width() - ColumnWidth) / 2, client.top(), ColumnWidth, client.height());
    }
  }
  if (shown.isEmpty() || column.width() <= 0) return;
  // The part of the line that has risen so far, redrawn on the background each step.
  const QRect box(column.left(), client.bottom() + 1 - EnteredPixels, column.width(), EnteredPixels);
  // With 5 pixels entered in a client 100 high, the box covers rows 95 to 99: the top 5 rows of
  // the line show and the clip cuts off the rest.
  p.setClipRect(box);
  p.fillRect(box, Colors[0]);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRect(box.left(), box.top(), box.width(), std::max(box.height(), LineHeight * 2)),
             Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void CCreditsStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (m_workImage.isNull())
    p.fillRect(rect(), Colors[0]);
  else
    p.drawImage(0, 0, m_workImage);
}

void CCreditsStatic::resizeEvent(QResizeEvent* event) {
  // The work image is client-sized: it is made anew at the next step.
  if (event->size() != m_workImage.size()) m_workImage = QImage();
  QWidget::resizeEvent(event);
}
