// The skinned button: face and frame by state, sampled pixel by pixel, and the text colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "framework/ids.h"
#include "framework/text.h"
#include "skin/skin_button.h"
#include "skin/skin_dialog.h"
#include "tests/framework/support/ui_test.h"

using ui_test::PixelName;

namespace {

// Paints the frame through the theme alone, with no widget involved, so a test chooses the state
// directly. The image starts out magenta, which none of the expected colours is, so a pixel left
// unpainted reads as #ff00ff.
QImage Draw(const CSkinButtonTheme::State& s, QSize size = QSize(75, 23)) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::magenta);
  QPainter p(&img);
  CSkinButtonTheme().DrawButtonFrame(p, img.rect(), s);
  return img;
}

// Samples one pixel for each part of the frame, in the middle of its side and so away from the
// corners. The table also fixes which state wins: hot or pressed decides the dark outline, focus
// alone changes only the inner frame and face, and disabled overrides hot.
TEST(SkinButtonThemeTest, OutlineFaceAndInnerFrameByState) {
  struct Case {
    const char* name;
    CSkinButtonTheme::State state;
    const char *outline, *left, *top, *right, *bottom, *lastFaceRow;
  } cases[] = {
      {"rest", {}, "#7f9db9", "#fac458", "#fcd279", "#fbca6a", "#fcd279", "#eaeaf3"},
      {"hot", {.hot = true}, "#000080", "#99c6fc", "#a2c9ff", "#a2bdfc", "#a2c9ff", "#f0f0f3"},
      {"pressed", {.pressed = true}, "#000080", "#99c6fc", "#a2c9ff", "#a2bdfc", "#a2c9ff", "#f0f0f3"},
      {"focused", {.focused = true}, "#7f9db9", "#99c6fc", "#a2c9ff", "#a2bdfc", "#a2c9ff", "#f0f0f3"},
      {"focused and hot", {.focused = true, .hot = true}, "#000080", "#99c6fc", "#a2c9ff", "#a2bdfc", "#a2c9ff", "#f0f0f3"},
      {"disabled", {.disabled = true}, "#7f9db9", "#dcdcdc", "#dcdcdc", "#dcdcdc", "#d2d2dc", "#eaeaf3"},
      {"disabled under the mouse", {.disabled = true, .hot = true}, "#7f9db9", "#dcdcdc", "#dcdcdc", "#dcdcdc", "#d2d2dc", "#eaeaf3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = Draw(c.state);
    const int w = img.width(), h = img.height();
    EXPECT_EQ(PixelName(img, w / 2, 0), c.outline);
    EXPECT_EQ(PixelName(img, w / 2, h - 2 + 1), c.outline);  // bottom outline row h-1
    EXPECT_EQ(PixelName(img, 0, h / 2), c.outline);
    EXPECT_EQ(PixelName(img, 2, h / 2), c.left);
    EXPECT_EQ(PixelName(img, w / 2, 2), c.top);
    // Mirrors column 2 on the left: at width 75, column 72 has two columns to its right.
    EXPECT_EQ(PixelName(img, w - 3, h / 2), c.right);
    EXPECT_EQ(PixelName(img, w / 2, h - 2), c.bottom);
    // At height 23 this is row 19, band 19 * 63 / 19 = 63, the end colour of the gradient.
    EXPECT_EQ(PixelName(img, w / 2, h - 4), c.lastFaceRow);
    // Row 3 is band 3 * 63 / 19 = 9: plain 255-3, light 255-2; blue 255-1.
    const bool light = !c.state.disabled && (c.state.hot || c.state.pressed || c.state.focused);
    EXPECT_EQ(PixelName(img, w / 2, 3), light ? "#fdfdfe" : "#fcfcfe");
  }
}

// With a height of 63 the band number equals the row, so expected colours follow from the row:
// band 30 is 255 - 30 / 3 = 245 (f5) in red and green, or 255 - 30 / 4 = 248 (f8) when light, and
// 255 - 30 / 5 = 249 (f9) in blue.
TEST(SkinButtonThemeTest, GradientBandsRunFromWhiteToTheirEndColour) {
  for (bool light : {false, true}) {
    QImage img(40, 70, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    CSkinButtonTheme::FillGradient(p, 0, 0, 20, 63, light);
    p.end();
    EXPECT_EQ(PixelName(img, 5, 0), "#ffffff");
    EXPECT_EQ(PixelName(img, 5, 63), light ? "#f0f0f3" : "#eaeaf3");  // band 63
    EXPECT_EQ(PixelName(img, 5, 30), light ? "#f8f8f9" : "#f5f5f9");  // band 30
    EXPECT_EQ(PixelName(img, 5, 64), "#ff00ff");                      // rows end at the height
    EXPECT_EQ(PixelName(img, 21, 0), "#ffffff");                     // columns up to (right - left) + 2
    EXPECT_EQ(PixelName(img, 22, 0), "#ff00ff");
  }
}

// The face runs from row 2 to h - 2, so these heights give it 0 and 1 rows. The zero matters
// because the band number comes from a division by the face height.
TEST(SkinButtonThemeTest, AButtonTooLowForAFacePaintsNoGradientRows) {
  for (int h : {4, 5}) {
    QImage img(40, h, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    CSkinButtonTheme::FillGradient(p, 2, 2, 38, h - 2, false);
    p.end();
    for (int y = 0; y < h; ++y) EXPECT_EQ(PixelName(img, 20, y), "#ff00ff") << h << " " << y;
  }
}

// Pixels of a text colour family in the button's middle band.
int InkPixels(const QImage& img, bool (*family)(const QColor&)) {
  int n = 0;
  // The margins keep the frame out of the count. Without them the hot outline #000080, whose blue
  // is 128, would pass as Bluish and the text check would hold with no blue text at all.
  for (int y = 5; y < img.height() - 5; ++y)
    for (int x = 6; x < img.width() - 6; ++x)
      if (family(QColor(img.pixel(x, y)))) ++n;
  return n;
}
bool Reddish(const QColor& c) { return c.red() > 120 && c.green() < 90 && c.blue() < 90; }
bool Bluish(const QColor& c) { return c.blue() > 120 && c.red() < 90 && c.green() < 90; }
bool Dark(const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
// Green is not looked at; red and blue lying within 11 of each other is enough to tell grey from
// the red and blue text colours.
bool Grey(const QColor& c) { return c.red() > 80 && c.red() < 160 && std::abs(c.red() - c.blue()) < 12; }

class SkinButtonTest : public ui_test::UiTest {};

TEST_F(SkinButtonTest, TextColourFollowsTheButtonsState) {
  class CButtonsDlg : public CSkinDialog {
   public:
    // Null until CreateControls has run, so it is read only inside the dialog script.
    CSkinButton* button = nullptr;

   protected:
    void CreateControls() override {
      // The layout belongs to the dialog, and addWidget makes the button the dialog's child, so Qt
      // deletes both with it.
      auto* layout = new QVBoxLayout(this);
      button = new CSkinButton(fw::G(u8"退  出"));
      button->setMinimumSize(90, 28);
      layout->addWidget(button);
      AddControl(1021, button);
      resize(200, 120);
    }
  } dlg;
  // The script is registered before DoModal, which runs it while the dialog is up. It must end the
  // dialog itself for DoModal to return.
  ui.ExpectDialog([&](fw::CDialog& d) {
    CSkinButton* b = dlg.button;
    QImage rest = ui_test::Render(*b);
    EXPECT_GT(InkPixels(rest, Dark), 0);
    EXPECT_EQ(InkPixels(rest, Reddish) + InkPixels(rest, Bluish), 0);
    // Pressed from the keyboard (mouse elsewhere): dark red text, shifted by one pixel.
    b->setDown(true);
    QImage pressed = ui_test::Render(*b);
    EXPECT_GT(InkPixels(pressed, Reddish), 0);
    EXPECT_EQ(PixelName(pressed, b->width() / 2, 0), "#000080");
    b->setDown(false);
    // Under the mouse: blue text, dark blue outline.
    QEnterEvent enter(QPointF(b->rect().center()), QPointF(b->rect().center()), QPointF(b->mapToGlobal(b->rect().center())));
    // sendEvent delivers at once, so IsHot can be asked on the next line; the real pointer stays
    // where it is.
    QApplication::sendEvent(b, &enter);
    ASSERT_TRUE(b->IsHot());
    QImage hot = ui_test::Render(*b);
    EXPECT_GT(InkPixels(hot, Bluish), 0);
    EXPECT_EQ(PixelName(hot, b->width() / 2, 0), "#000080");
    // Pressed under the mouse: still the hot colour.
    b->setDown(true);
    EXPECT_GT(InkPixels(ui_test::Render(*b), Bluish), 0);
    b->setDown(false);
    // Disabled: grey text, grey inner frame, whatever the mouse does.
    b->setEnabled(false);
    QImage off = ui_test::Render(*b);
    EXPECT_GT(InkPixels(off, Grey), 0);
    // The test has sent no leave event since the enter event above, so this also shows that
    // disabled wins over hot for the text.
    EXPECT_EQ(InkPixels(off, Bluish) + InkPixels(off, Reddish), 0);
    EXPECT_EQ(PixelName(off, 2, b->height() / 2), "#dcdcdc");
    ui_test::SaveArtefact(ui_test::Render(d), "skin_button_dialog");
    d.EndDialog(fw::IDOK);
  });
  dlg.DoModal();
}

TEST_F(SkinButtonTest, PressedTextMovesOnePixelDownAndRight) {
  CSkinButton b(std::string("OK"));
  b.resize(80, 26);
  b.Theme().TextPressed = Qt::black;  // same ink in both states: only the place differs
  b.Theme().TextNormal = Qt::black;
  // Returns the smallest rectangle around the dark pixels. Uniting a null QRect with a pixel gives
  // that pixel, so the box stays empty when nothing dark was found.
  auto inkBox = [&] {
    const QImage img = ui_test::Render(b);
    QRect box;
    // The margins skip the outline: the pressed one, #000080, has a lightness of 64 and would
    // stretch the box over the whole button.
    for (int y = 4; y < img.height() - 4; ++y)
      for (int x = 5; x < img.width() - 5; ++x)
        if (QColor(img.pixel(x, y)).lightness() < 100) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRect up = inkBox();
  b.setDown(true);
  const QRect down = inkBox();
  // Two empty boxes would both start at (0, 0), so missing text is reported here and not as a
  // wrong shift.
  ASSERT_FALSE(up.isEmpty());
  EXPECT_EQ(down.topLeft(), up.topLeft() + QPoint(1, 1));
}

}  // namespace
