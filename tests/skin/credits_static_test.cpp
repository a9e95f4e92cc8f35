// The scrolling credits, tick by tick: when a line enters, how far it has risen, its style
// by its last character, the speed taking effect at the next start, and the work image
// following the control's size. Read from the work image's pixels.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "skin/credits_static.h"
#include "tests/framework/support/ui_test.h"

namespace {

const QColor kBack(0, 0, 0xFF);

// The rows [top, bottom] and columns [left, right] holding pixels that are not background;
// top is -1 when there are none.
struct Ink {
  int top = -1, bottom = -1, left = -1, right = -1;
};
Ink FindInk(const QImage& img, QColor back = kBack) {
  Ink ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixelColor(x, y) == back) continue;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      ink.left = ink.left < 0 ? x : std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
    }
  return ink;
}

int Distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The palette slot nearest to the strongest ink (the pixel farthest from the background);
// -1 without ink. Edges are blends with the background, so the strongest pixel decides.
int InkSlot(const QImage& img, const QColor (&palette)[5]) {
  QColor strongest = kBack;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Distance(img.pixelColor(x, y), kBack) > Distance(strongest, kBack)) strongest = img.pixelColor(x, y);
  if (strongest == kBack) return -1;
  int best = 1;
  for (int i = 2; i < 5; ++i)
    if (Distance(strongest, palette[i]) < Distance(strongest, palette[best])) best = i;
  return best;
}

struct Credits {
  explicit Credits(const std::string& text, int width = 160, int height = 90) {
    ctrl.resize(width, height);
    ctrl.SetColor(0, kBack);
    ctrl.SetCredits(text, '|');
    EXPECT_TRUE(ctrl.StartScrolling());
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) ctrl.OnTimer();
  }
  CCreditsStatic ctrl;
};

TEST(CreditsStaticTest, CreditsSplitAtEveryDelimiterAndNeedLinesToStart) {
  CCreditsStatic ctrl;
  EXPECT_FALSE(ctrl.StartScrolling());
  EXPECT_FALSE(ctrl.IsScrolling());
  ctrl.SetCredits("a||b|", '|');
  EXPECT_EQ(ctrl.Lines, (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_TRUE(ctrl.StartScrolling());
  EXPECT_TRUE(ctrl.IsScrolling());
  EXPECT_EQ(ctrl.TimerId, CCreditsStatic::CREDITS_TIMER_ID);
}

TEST(CreditsStaticTest, FirstLineEntersOnTick15AndRisesOnePixelPerTick) {
  Credits c("MMMM|");
  c.Ticks(14);
  EXPECT_TRUE(c.ctrl.CurrentText.empty());
  EXPECT_EQ(FindInk(c.ctrl.WorkImage()).top, -1) << "the first 14 ticks are blank space";
  c.Ticks(1);
  EXPECT_EQ(c.ctrl.CurrentText, "MMMM");
  c.Ticks(14);  // the 15-pixel line is in
  const Ink in = FindInk(c.ctrl.WorkImage());
  ASSERT_GE(in.top, 0);
  EXPECT_GE(in.top, 90 - 15) << "the line has risen 15 pixels at most";
  // Centred in the control.
  EXPECT_LE(std::abs((in.left + in.right) / 2 - 80), 2) << in.left << ".." << in.right;
  ui_test::SaveArtefact(c.ctrl.WorkImage(), "credits_static_first_line");
  c.Ticks(6);  // the empty line follows: the text goes on rising
  const Ink later = FindInk(c.ctrl.WorkImage());
  EXPECT_EQ(later.top, in.top - 6);
  EXPECT_EQ(later.bottom, in.bottom - 6);
  // The control shows its work image.
  const QImage shown = ui_test::Render(c.ctrl);
  EXPECT_EQ(FindInk(shown).top, later.top);
}

TEST(CreditsStaticTest, LastCharacterChoosesHeightAndColour) {
  struct Case {
    const char* line;
    int ticks;  // pixels the line takes to enter
    int colourSlot;
  } cases[] = {{"HHH\t", 21, 1}, {"HHH\n", 19, 2}, {"HHH\r", 17, 3}, {"HHH", 15, 4}};
  const QColor colours[] = {kBack, QColor(0xFF, 0, 0), QColor(0xFF, 0xFF, 0), QColor(0, 0xFF, 0xFF),
                            QColor(0xFF, 0xFF, 0xFF)};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.colourSlot);
    Credits c(std::string(k.line) + "|x");
    c.Ticks(15);
    EXPECT_EQ(c.ctrl.CurrentText, k.line);
    c.Ticks(k.ticks - 1);
    EXPECT_EQ(c.ctrl.CurrentText, k.line) << "still entering";
    c.Ticks(1);
    EXPECT_EQ(c.ctrl.CurrentText, "x") << "the next line follows after " << k.ticks << " ticks";
    EXPECT_EQ(InkSlot(c.ctrl.WorkImage(), colours), k.colourSlot);
    EXPECT_GE(FindInk(c.ctrl.WorkImage()).top, 90 - k.ticks);
  }
}

TEST(CreditsStaticTest, LineFeedLineIsA19PixelGapAndTheListRepeats) {
  Credits c("MMMM|\n|MMMM", 160, 90);
  c.Ticks(15 + 15 + 19 + 15);  // blank, first line, gap, last line entered
  EXPECT_EQ(c.ctrl.CurrentText, "MMMM");
  EXPECT_FALSE(c.ctrl.FirstPass);
  const QImage img = c.ctrl.WorkImage();
  // The bottom 15 rows hold the last line, the 19 above them only background, and the
  // first line lies above the gap.
  auto rowHasInk = [&](int y) {
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != kBack) return true;
    return false;
  };
  for (int y = 90 - 15 - 19; y < 90 - 15; ++y) EXPECT_FALSE(rowHasInk(y)) << y;
  bool above = false;
  for (int y = 90 - 15 - 19 - 15; y < 90 - 15 - 19; ++y) above = above || rowHasInk(y);
  EXPECT_TRUE(above);
  c.Ticks(1);
  EXPECT_EQ(c.ctrl.CurrentText, "MMMM") << "the first line again";
  EXPECT_EQ(c.ctrl.NextLine, 1u);
}

TEST(CreditsStaticTest, SpeedTakesEffectAtTheNextStart) {
  Credits c("a");
  EXPECT_EQ(c.ctrl.RunningInterval(), 40);
  EXPECT_EQ(c.ctrl.SetSpeed(2, 0), 2);
  EXPECT_EQ(c.ctrl.RunningInterval(), 40);
  c.ctrl.SetSpeed(0, 100);
  EXPECT_EQ(c.ctrl.Speeds[0], 100);
  EXPECT_EQ(c.ctrl.RunningInterval(), 40);
  ASSERT_TRUE(c.ctrl.StartScrolling());
  EXPECT_EQ(c.ctrl.RunningInterval(), 100);
}

TEST(CreditsStaticTest, WorkImageFollowsTheSizeAndWideLinesAreClipped) {
  Credits c("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM|b", 120, 60);
  c.Ticks(15);
  EXPECT_EQ(c.ctrl.WorkImage().size(), QSize(120, 60));
  EXPECT_EQ(c.ctrl.ColumnWidth, 120) << "the column never grows beyond the control";
  c.ctrl.resize(200, 80);
  c.Ticks(1);
  EXPECT_EQ(c.ctrl.WorkImage().size(), QSize(200, 80));
  c.Ticks(20);
  EXPECT_LE(c.ctrl.ColumnWidth, 200);
  EXPECT_GE(FindInk(c.ctrl.WorkImage()).top, 0) << "drawing goes on in the new image";
}

}  // namespace
