// The gradient progress bar: filled width, label and gradient steps, sampled offscreen.
#include <gtest/gtest.h>

#include "skin/gradient_progress_ctrl.h"
#include "tests/framework/support/ui_test.h"

using ui_test::PixelName;

namespace {

// The bar as the dialogs set it up: solid blue, white face, green percentage.
void DialogColours(CGradientProgressCtrl& bar) {
  bar.StartColor = bar.EndColor = QColor(0x00, 0x78, 0xC8);
  bar.FaceColor = Qt::white;
  bar.LabelColor = QColor(0x64, 0xEA, 0x64);
  bar.BorderColor = Qt::black;
  bar.LabelMode = 1;
}

TEST(GradientProgressTest, FilledWidthAndLabelFollowThePosition) {
  struct Case {
    int lower, upper, pos, labelMode;
    int filled;  // of an inner width of 200
    const char* label;
  } cases[] = {
      {0, 4, 1, 1, 50, "25%"},   {0, 100, 50, 1, 100, "50%"}, {0, 100, 0, 1, 0, ""},   // at Lower: empty
      {0, 100, 100, 1, 0, ""},   // at Upper: empty, not full
      {0, 100, 3, 2, 6, "3"},    {0, 100, 3, 7, 6, "3%"},     {0, 100, 3, 0, 6, ""},
      {0, 3, 2, 1, 133, "66%"},  // truncated, not rounded
      {10, 20, 15, 1, 150, "75%"},  // Lower does not enter the width
      {0, 100, 150, 1, 0, ""},   {0, 100, -5, 1, 0, ""},
      {-10, 0, -5, 1, 0, ""},    // an upper bound of 0 divides by nothing: empty
      {-10, -2, -5, 1, 0, ""},   // a negative upper bound: empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " @" << c.pos << " mode " << c.labelMode);
    CGradientProgressCtrl bar;
    bar.SetRange(c.lower, c.upper);
    EXPECT_EQ(bar.Pos, c.lower);
    bar.SetPos(c.pos);
    bar.LabelMode = c.labelMode;
    EXPECT_EQ(bar.FilledWidth(200), c.filled);
    EXPECT_EQ(bar.LabelText().toStdString(), c.label);
  }
}

TEST(GradientProgressTest, SolidBarPaintsBorderFaceAndFilledPart) {
  CGradientProgressCtrl bar;
  DialogColours(bar);
  bar.resize(202, 20);
  bar.SetRange(0, 4);
  bar.SetPos(1);
  const QImage img = ui_test::Render(bar);
  ui_test::SaveArtefact(img, "gradient_progress_quarter");
  EXPECT_EQ(PixelName(img, 0, 10), "#000000");
  EXPECT_EQ(PixelName(img, 100, 0), "#000000");
  EXPECT_EQ(PixelName(img, 1, 1), "#0078c8");
  EXPECT_EQ(PixelName(img, 50, 18), "#0078c8");  // inner x 1..50 is the quarter
  EXPECT_EQ(PixelName(img, 51, 18), "#ffffff");
  EXPECT_EQ(PixelName(img, 190, 10), "#ffffff");
  // The green label sits in the middle of the whole bar.
  int green = 0;
  for (int y = 2; y < 18; ++y)
    for (int x = 80; x < 122; ++x) {
      const QColor c(img.pixel(x, y));
      if (c.green() > 150 && c.red() < 160 && c.blue() < 160) ++green;
    }
  EXPECT_GT(green, 0);

  bar.SetPos(4);  // at Upper: the empty face only
  const QImage full = ui_test::Render(bar);
  EXPECT_EQ(PixelName(full, 1, 1), "#ffffff");
  EXPECT_EQ(PixelName(full, 100, 10), "#ffffff");
}

TEST(GradientProgressTest, GradientShowsTheLeftPortionInWholeSteps) {
  CGradientProgressCtrl bar;  // red to blue: 255 steps over the inner width
  bar.ShowBorder = false;
  bar.FaceColor = Qt::white;
  bar.resize(255, 10);
  bar.SetRange(0, 100);
  bar.SetPos(50);  // w = 127; steps are 1 px wide; the step passing 127 is step 127
  const QImage img = ui_test::Render(bar);
  EXPECT_EQ(PixelName(img, 0, 5), "#ff0000");
  EXPECT_EQ(PixelName(img, 1, 5), "#fe0001");
  EXPECT_EQ(PixelName(img, 127, 5), "#80007f");  // the last step, a mid colour
  EXPECT_EQ(PixelName(img, 128, 5), "#ffffff");

  // Steps wider than a pixel: 255 steps of 2 px on 510.
  CGradientProgressCtrl wide;
  wide.StartColor = QColor(255, 0, 0);
  wide.EndColor = QColor(0, 0, 0);
  wide.ShowBorder = false;
  wide.FaceColor = Qt::white;
  wide.resize(255 * 2, 6);
  wide.SetRange(0, 100);
  wide.SetPos(1);  // w = 5: step 2 (x 4..5) passes it and is drawn whole
  const QImage one = ui_test::Render(wide);
  EXPECT_EQ(PixelName(one, 1, 3), "#ff0000");
  EXPECT_EQ(PixelName(one, 2, 3), "#fe0000");
  EXPECT_EQ(PixelName(one, 5, 3), "#fd0000");
  EXPECT_EQ(PixelName(one, 6, 3), "#ffffff");
}

TEST(GradientProgressTest, WithoutBorderTheFaceFillsTheBar) {
  CGradientProgressCtrl bar;
  DialogColours(bar);
  bar.ShowBorder = false;
  bar.resize(100, 10);
  const QImage img = ui_test::Render(bar);
  EXPECT_EQ(PixelName(img, 0, 0), "#ffffff");
}

}  // namespace
