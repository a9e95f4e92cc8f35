// The skinned frame: its painting sampled pixel by pixel, its shape, and its caption
// buttons and caption strip driven with the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "framework/ids.h"
#include "framework/text.h"
#include "skin/skin_dialog.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using ui_test::BlockEquals;
using ui_test::PixelName;
using ui_test::Render;

namespace {

// A skinned dialog of a chosen style with fixed contents, which notes each system command it
// receives. Style and title are taken by the constructor, but the title is applied only in
// CreateControls, when the dialog builds its contents.
class CFrameDlg : public CSkinDialog {
 public:
  explicit CFrameDlg(int style, QString title = QStringLiteral("Frame")) : title_(std::move(title)) {
    SetFrameStyle(style);
  }
  // In order of arrival; still readable after DoModal has returned, as long as the dialog object
  // lives.
  std::vector<int> sysCommands;

 protected:
  void CreateControls() override {
    setWindowTitle(title_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("client")));
    // The pixel samples count on this size.
    resize(320, 200);
  }
  // The base class goes first, so the entries added here follow those of the standard menu. Tests
  // expect to find 16 again as the command id of the second one.
  bool OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    AppendSystemMenu(0, "");
    AppendSystemMenu(16, fw::G(u8"关于(&A)"));
    return true;
  }
  void OnSysCommand(int id) override {
    // Noted before the base class acts on it, so a command that closes the dialog is recorded too.
    sysCommands.push_back(id);
    CSkinDialog::OnSysCommand(id);
  }

 private:
  QString title_;
};

// An id with no resource gives a null image of size 0 x 0, which the size test below reports.
QImage Bitmap(int id) { return QImage(QStringLiteral(":/maker/%1.png").arg(id)); }

constexpr int kAll = CSkinDialog::kMinimizeBox | CSkinDialog::kMaximizeBox | CSkinDialog::kSystemMenu;

// Run ties a script to one dialog. The cast in it holds because the dialog shown next is the
// CFrameDlg passed in. Each script has to end the dialog, by EndDialog or by a close command, or
// DoModal would not return.
class SkinDialogTest : public ui_test::UiTest {
 protected:
  // Runs script on a shown frame dialog of the given style; returns the modal result.
  int Run(CFrameDlg& dlg, const std::function<void(CFrameDlg&)>& script) {
    ui.ExpectDialog([&](fw::CDialog& d) { script(static_cast<CFrameDlg&>(d)); });
    return dlg.DoModal();
  }
};

// The positions used by the other tests build on these sizes: caption button images 21 wide stand
// side by side at w - 65, w - 44 and w - 23.
TEST_F(SkinDialogTest, BitmapsAreCompiledInWithTheirSizes) {
  const struct {
    int id, w, h;
  } sizes[] = {{4000, 21, 21}, {4001, 21, 21}, {4002, 22, 19}, {4003, 30, 17}, {4004, 21, 19},
               {4005, 21, 19}, {4006, 21, 19}, {4007, 21, 19}, {4008, 21, 19}, {4009, 21, 19}};
  for (const auto& s : sizes) {
    const QImage b = Bitmap(s.id);
    EXPECT_EQ(b.size(), QSize(s.w, s.h)) << s.id;
  }
}

TEST_F(SkinDialogTest, FramePaintsLinesBandCornersAndButtons) {
  CFrameDlg dlg(kAll);
  Run(dlg, [&](CFrameDlg& d) {
    const QImage img = Render(d);
    ui_test::SaveArtefact(img, "skin_dialog_frame");
    const int w = img.width(), h = img.height();
    // Stops here on another size, since the samples below use fixed coordinates that would then
    // hit other parts of the frame.
    ASSERT_EQ(QSize(w, h), QSize(320, 200));
    const struct {
      int x, y;
      const char* colour;
    } samples[] = {
        {1, 100, "#ffffff"},      {5, 100, "#a1a1a1"},      {w - 3, 100, "#c4c4c4"}, {w - 6, 100, "#ffffff"},
        {100, 19, "#0b0b0c"},     {100, h - 3, "#b8b8b8"},  {100, h - 6, "#ffffff"}, {30, 1, "#95a9d6"},
        {100, 100, "#ededed"},    // the client area
        {3, 100, "#ededed"},      // between the side lines: the rounded rectangle's fill
    };
    for (const auto& s : samples) EXPECT_EQ(PixelName(img, s.x, s.y), s.colour) << s.x << "," << s.y;
    // Only the first 7 of the bitmap's 30 columns are compared, because 23 + 7 = 30 is where the
    // caption text begins to cover the band.
    EXPECT_TRUE(BlockEquals(img, 23, 2, Bitmap(4003).copy(0, 0, 7, 17)));  // band starts at 23 (text from 30)
    // The 22 x 19 bitmap sits at (1, 1). Leaving out its first 3 rows and columns moves the
    // comparison to (4, 4) and leaves 19 x 16 pixels.
    EXPECT_TRUE(BlockEquals(img, 4, 4, Bitmap(4002).copy(3, 3, 19, 16)));  // its corner lies outside the shape
    EXPECT_TRUE(BlockEquals(img, w - 23, 1, Bitmap(4004)));
    EXPECT_TRUE(BlockEquals(img, w - 44, 1, Bitmap(4005)));
    EXPECT_TRUE(BlockEquals(img, w - 65, 1, Bitmap(4006)));
    // The corners' parts outside the client area.
    EXPECT_TRUE(BlockEquals(img, 1, h - 23, Bitmap(4000).copy(0, 0, 5, 21)));
    // The bitmap's top is at h - 23, so its row 17 falls on h - 6; the 4 rows from there to its
    // end are compared.
    EXPECT_TRUE(BlockEquals(img, w - 23, h - 6, Bitmap(4001).copy(0, 17, 21, 4)));
    // The shape: rounded corners are cut away, edges kept.
    const QRegion shape = d.mask();
    // A dialog without a mask would have an empty region, which contains no point, so the checks
    // for kept points below guard against that case.
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(w - 1, h - 1)));
    EXPECT_TRUE(shape.contains(QPoint(w / 2, 0)));
    EXPECT_TRUE(shape.contains(QPoint(0, h / 2)));
    EXPECT_TRUE(shape.contains(QPoint(5, 5)));
    d.EndDialog(fw::IDOK);
  });
}

TEST_F(SkinDialogTest, MissingBoxesShowFlatButtonsAndNoClose) {
  CFrameDlg dlg(0);
  Run(dlg, [&](CFrameDlg& d) {
    const QImage img = Render(d);
    const int w = img.width();
    // The images for a missing box are the same ones, 4009 and 4008, that a present box shows
    // while pressed.
    EXPECT_TRUE(BlockEquals(img, w - 44, 1, Bitmap(4009)));
    EXPECT_TRUE(BlockEquals(img, w - 65, 1, Bitmap(4008)));
    EXPECT_FALSE(BlockEquals(img, w - 23, 1, Bitmap(4004)));
    // Clicks there do nothing.
    for (int x : {w - 10, w - 30, w - 50}) {
      // The three positions lie in the hit areas of close, maximise and minimise, so the clicks do
      // reach the places where those buttons would be.
      QTest::mouseClick(&d, Qt::LeftButton, Qt::NoModifier, QPoint(x, 8));
      EXPECT_FALSE(d.IsEnded());
      EXPECT_FALSE(d.isMaximized());
      EXPECT_FALSE(d.isMinimized());
      EXPECT_EQ(d.GetPressedButton(), 0);
    }
    EXPECT_TRUE(d.sysCommands.empty());
    d.EndDialog(fw::IDOK);
  });
}

TEST_F(SkinDialogTest, CaptionButtonsHitTest) {
  CFrameDlg dlg(kAll);
  Run(dlg, [&](CFrameDlg& d) {
    // HitTestCaptionButton takes screen coordinates, so each case is offset by the window's
    // corner.
    const QPoint o = d.frameGeometry().topLeft();
    const int w = d.width();
    const struct {
      int x, y, button;
    } cases[] = {{5, 5, 4},       {19, 5, 4},      {20, 5, 0},      {w - 22, 5, 3}, {w - 1, 5, 3}, {w - 23, 5, 2},
                 {w - 43, 5, 2},  {w - 44, 5, 1},  {w - 64, 5, 1},  {w - 65, 5, 0}, {w - 10, 19, 3},
                 {w - 10, 20, 0}, {5, 20, 0},      {150, 5, 0}};
    // The cases stand on both sides of each border. Column w - 22 is the first of button 3, while
    // w - 23, where the close image begins, still counts as button 2. Row 19 hits and row 20 does
    // not.
    for (const auto& c : cases) EXPECT_EQ(d.HitTestCaptionButton(o + QPoint(c.x, c.y)), c.button) << c.x << "," << c.y;
    d.EndDialog(fw::IDOK);
  });
}

TEST_F(SkinDialogTest, PressShowsThePressedImageAndReleaseElsewhereCancels) {
  CFrameDlg dlg(kAll);
  Run(dlg, [&](CFrameDlg& d) {
    const int w = d.width();
    QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(w - 10, 8));
    EXPECT_EQ(d.GetPressedButton(), CSkinDialog::kClose);
    EXPECT_TRUE(BlockEquals(Render(d), w - 23, 1, Bitmap(4007)));
    QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, QPoint(w / 2, 100));
    EXPECT_EQ(d.GetPressedButton(), 0);
    EXPECT_TRUE(BlockEquals(Render(d), w - 23, 1, Bitmap(4004)));
    EXPECT_FALSE(d.IsEnded());
    // Pressed images of the other two buttons.
    QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(w - 30, 8));
    EXPECT_TRUE(BlockEquals(Render(d), w - 44, 1, Bitmap(4009)));
    // Column w - 100 is still in the caption but left of the last button, which begins at w - 64,
    // so the press ends without a command.
    QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, QPoint(w - 100, 8));
    QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(w - 50, 8));
    EXPECT_TRUE(BlockEquals(Render(d), w - 65, 1, Bitmap(4008)));
    QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, QPoint(w - 100, 8));
    // Losing the mouse (another window taking it) also ends the press.
    QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(w - 10, 8));
    // Sent straight to the dialog in place of another window becoming active; the press and the
    // mouse grab must both be gone afterwards.
    QEvent lost(QEvent::WindowDeactivate);
    QApplication::sendEvent(&d, &lost);
    EXPECT_EQ(d.GetPressedButton(), 0);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(BlockEquals(Render(d), w - 23, 1, Bitmap(4004)));
    // The release falls on the close button itself, so only the cancelled press keeps the dialog
    // open.
    QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, QPoint(w - 10, 8));
    EXPECT_FALSE(d.IsEnded());  // the release of a cancelled press does nothing
    EXPECT_FALSE(d.isMaximized());
    EXPECT_FALSE(d.isMinimized());
    d.EndDialog(fw::IDOK);
  });
}

TEST_F(SkinDialogTest, MaximiseRestoresAMaximisedWindowAndCloseCancels) {
  CFrameDlg dlg(kAll);
  const int result = Run(dlg, [&](CFrameDlg& d) {
    // The width is asked for at each click, because maximising changes it and the buttons keep
    // their distance from the right edge.
    auto clickButton = [&](int fromRight) {
      QTest::mouseClick(&d, Qt::LeftButton, Qt::NoModifier, QPoint(d.width() - fromRight, 8));
    };
    clickButton(30);
    EXPECT_TRUE(d.isMaximized());
    clickButton(30);
    EXPECT_FALSE(d.isMaximized());
    clickButton(10);
    EXPECT_TRUE(d.IsEnded());
  });
  // The script never calls EndDialog, so this result comes from the close button.
  EXPECT_EQ(result, fw::IDCANCEL);
  EXPECT_EQ(dlg.sysCommands, (std::vector<int>{fw::SC_MAXIMIZE, fw::SC_RESTORE, fw::SC_CLOSE}));
}

TEST_F(SkinDialogTest, SystemMenuButtonOpensTheSystemMenu) {
  CFrameDlg dlg(CSkinDialog::kSystemMenu);
  Run(dlg, [&](CFrameDlg& d) {
    // Has to be set before the click that opens the menu. The script's return value is the id
    // taken as chosen, here 16, which then arrives in OnSysCommand.
    ui.ExpectPopup([](QMenu& menu) {
      QStringList texts;
      for (QAction* a : menu.actions())
        if (!a->isSeparator()) texts << a->text();
      // Without minimise and maximise boxes the menu offers only move and close ahead of the added
      // entry.
      EXPECT_EQ(texts, (QStringList{QStringLiteral("移动(&M)"), QStringLiteral("关闭(&C)\tAlt+F4"),
                                    QStringLiteral("关于(&A)")}));
      return 16;
    });
    QTest::mouseClick(&d, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(d.sysCommands, std::vector<int>{16});
    ui.ExpectPopup([](QMenu&) { return fw::SC_CLOSE; });
    QTest::mouseClick(&d, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_TRUE(d.IsEnded());
  });
}

TEST_F(SkinDialogTest, DraggingTheTopStripMovesTheWindow) {
  CFrameDlg dlg(kAll);
  Run(dlg, [&](CFrameDlg& d) {
    const QPoint before = d.pos();
    QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(150, 8));
    // The window follows the screen position: from (150, 8) to (180, 28) is a step of (30, 20).
    // The target is mapped while the window is still in its old place, and the left button is
    // given as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 8), QPointF(d.mapToGlobal(QPoint(180, 28))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &move);
    QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, QPoint(180, 28));
    EXPECT_EQ(d.pos(), before + QPoint(30, 20));
    // A press below the strip does not move it.
    const QPoint after = d.pos();
    QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(150, 22));
    QMouseEvent move2(QEvent::MouseMove, QPointF(150, 22), QPointF(d.mapToGlobal(QPoint(190, 60))), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &move2);
    QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, QPoint(190, 60));
    EXPECT_EQ(d.pos(), after);
    d.EndDialog(fw::IDOK);
  });
}

// White caption pixels in columns [x0, x1) of the caption rows.
int WhiteIn(const QImage& img, int x0, int x1) {
  int n = 0;
  for (int y = 2; y < 19; ++y)
    for (int x = x0; x < x1; ++x)
      if (QColor(img.pixel(x, y)).lightness() > 235) ++n;
  return n;
}

TEST_F(SkinDialogTest, LongCaptionEndsInAnEllipsisBeforeTheButtons) {
  CFrameDlg shortDlg(kAll, QStringLiteral("短"));
  CFrameDlg longDlg(kAll, QString(QStringLiteral("很长的标题")).repeated(20));
  int shortRight = 0, longRight = 0;
  Run(shortDlg, [&](CFrameDlg& d) {
    const QImage img = Render(d);
    // At width 320 this covers columns 60 to 249, well past a single character that starts at
    // column 30.
    shortRight = WhiteIn(img, 60, img.width() - 70);
    d.EndDialog(fw::IDOK);
  });
  Run(longDlg, [&](CFrameDlg& d) {
    const QImage img = Render(d);
    ui_test::SaveArtefact(img, "skin_dialog_long_caption");
    longRight = WhiteIn(img, img.width() - 90, img.width() - 70);
    // Columns 252 and 253, just left of the minimise image at 255.
    EXPECT_EQ(WhiteIn(img, img.width() - 68, img.width() - 66), 0);  // the gap before the buttons stays clear
    d.EndDialog(fw::IDOK);
  });
  // The columns searched here include those searched for the long caption, so white found there
  // comes from its text and not from the frame.
  EXPECT_EQ(shortRight, 0);
  EXPECT_GT(longRight, 0);
}

}  // namespace
