// The colour edit, button and static, and a whole skinned window for people to look at.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QTest>

#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "skin/color_button.h"
#include "skin/color_edit.h"
#include "skin/color_static.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/page_tab_ctrl.h"
#include "skin/skin_button.h"
#include "skin/skin_dialog.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using ui_test::PixelName;

namespace {

// The first font checks read the control's defaults, so they have to run before the SetFont calls
// further down replace them.
TEST(ColorEditTest, TakesAWholeChapterAndItsColoursAndFont) {
  CColorEdit edit;
  EXPECT_EQ(edit.font().family(), QStringLiteral("宋体"));
  EXPECT_EQ(edit.font().pointSize(), 9);
  const QString chapter = QString(QStringLiteral("第一章 天下大势，分久必合。\n")).repeated(20000);  // ~300k characters
  edit.setPlainText(chapter);
  EXPECT_EQ(edit.toPlainText(), chapter);  // the whole text, far beyond an edit's usual limit
  edit.resize(200, 100);
  edit.SetBkColor(QColor(0x20, 0x40, 0x60));
  edit.SetTextColor(QColor(0xFF, 0xFF, 0x00));
  const QImage img = ui_test::Render(edit);
  // The match is exact, so the sampled point must be one that no yellow glyph touches.
  EXPECT_EQ(PixelName(img, 100, 95), "#204060");
  // The size is in tenths of a point: 105 becomes 10.5, which is why the check reads pointSizeF
  // and not the whole-number pointSize. The second call has to replace both the family and the
  // size left by the first.
  edit.SetFont(120, fw::G(u8"黑体"));
  edit.SetFont(105, "Noto Sans");
  EXPECT_EQ(edit.font().family(), QStringLiteral("Noto Sans"));
  EXPECT_DOUBLE_EQ(edit.font().pointSizeF(), 10.5);
  EXPECT_EQ(edit.OwnFont, edit.font());
}

// Runs the dialog modally from member values to controls and back: choice and check start at 1,
// show up as checked buttons, are changed by clicks, and must both be 0 after OK.
TEST(ColorButtonTest, RadiosAndChecksPaintTheirBackgroundAndExchangeData) {
  class CPageDlg : public fw::CDialog {
   public:
    // choice is an index into the id list given to dx.Radio, so 1 means button 7001. Both values
    // start at 1 so that the final 0 can only come from the exchange on OK.
    int choice = 1, check = 1;
    // These stay null until CreateControls runs, so they are used only from inside the dialog
    // script.
    CColorButton* radio[2] = {};
    CColorButton* box = nullptr;
    CColorStatic* label = nullptr;

   protected:
    void CreateControls() override {
      // Constructing the layout on the dialog makes it the parent of every widget added to the
      // grid, so the dialog deletes the controls and the raw pointers own nothing.
      auto* grid = new QGridLayout(this);
      for (int i = 0; i < 2; ++i) {
        radio[i] = new CColorButton(CColorButton::Kind::RadioButton);
        radio[i]->setText(QStringLiteral("radio %1").arg(i));
        grid->addWidget(radio[i], i, 0);
        // The ids have to agree with those in DoDataExchange, which finds the controls by number.
        AddControl(7000 + i, radio[i]);
      }
      box = new CColorButton(CColorButton::Kind::CheckBox);
      box->setText(QStringLiteral("check"));
      grid->addWidget(box, 2, 0);
      AddControl(7010, box);
      label = new CColorStatic;
      label->setText(fw::Qs(fw::G(u8"删除文件开始处行数:")));
      grid->addWidget(label, 3, 0);
      AddControl(7020, label);
    }
    // One routine serves both directions: it checks the buttons from the members when the dialog
    // opens and writes the buttons' state back on OK.
    void DoDataExchange(fw::DataExchange& dx) override {
      dx.Radio({7000, 7001}, choice);
      dx.Check(7010, check);
    }
  } dlg;
  // Any string handed to this callback becomes a test failure.
  fw::ScriptedUi ui([](const std::string& w) { ADD_FAILURE() << w; });
  // The script is queued before DoModal, which blocks until the script closes the dialog. It
  // captures dlg because the fw::CDialog reference it receives does not expose the test's own
  // members.
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_FALSE(dlg.radio[0]->isChecked());
    EXPECT_TRUE(dlg.radio[1]->isChecked());
    EXPECT_TRUE(dlg.box->isChecked());
    // The click point stays near the left edge at half height, however wide the layout stretches
    // the button.
    ui_test::Click(dlg.radio[0], QPoint(6, dlg.radio[0]->height() / 2));
    ui_test::Click(dlg.box, QPoint(6, dlg.box->height() / 2));
    EXPECT_FALSE(dlg.radio[1]->isChecked());  // one of a group

    for (CColorButton* b : {dlg.radio[1], dlg.box}) b->SetBkColor(QColor(0xE6, 0xE6, 0xE6));
    dlg.label->SetBkColor(QColor(0x10, 0x20, 0x30));
    const QImage r = ui_test::Render(*dlg.radio[1]);
    // The samples are taken at the top right, away from the indicator and the text.
    EXPECT_EQ(PixelName(r, r.width() - 2, 1), "#e6e6e6");
    const QImage l = ui_test::Render(*dlg.label);
    EXPECT_EQ(PixelName(l, l.width() - 1, 0), "#102030");
    EXPECT_EQ(dlg.label->font().family(), QStringLiteral("宋体"));
    ui_test::Click(d.GetDlgItem(7000));  // (already checked) a click changes nothing
    // Closing through the OK command is what brings the buttons' state back into choice and check
    // before DoModal returns.
    d.OnCommand(fw::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
  EXPECT_EQ(dlg.choice, 0);
  EXPECT_EQ(dlg.check, 0);
}

// A whole skinned window with every control, kept as a screenshot.
TEST(SkinnedWindowTest, ScreenshotOfAWindowWithEveryControl) {
  class CShowcaseDlg : public CSkinDialog {
   public:
    CShowcaseDlg() { SetFrameStyle(kMinimizeBox | kSystemMenu); }
    // The tab control receives raw pointers while this vector owns the pages. As a member of the
    // derived class it is destroyed before the base class deletes its child widgets, so the pages
    // go before the tab control.
    std::vector<std::unique_ptr<fw::CDialog>> pages;

   protected:
    void CreateControls() override {
      setWindowTitle(QStringLiteral("Quillo ruzoz - 未命名.proj"));
      auto* grid = new QGridLayout(this);
      auto* tabs = new CPageTabCtrl;
      tabs->setMinimumSize(360, 150);
      for (const char8_t* t : {u8"基本", u8"整理", u8"目录", u8"JAR书", u8"CHM书", u8"PDF书", u8"TXT书"}) {
        // Each page lives on the heap, so the pointer given to AddPage stays valid when the vector
        // grows.
        pages.push_back(std::make_unique<fw::CDialog>());
        tabs->AddPage(fw::G(t), pages.back().get(), 5021);
      }
      grid->addWidget(tabs, 0, 0, 1, 3);
      auto* sample = new CColorEdit;
      sample->setPlainText(QStringLiteral("  生成的CHM 电子书的文字颜色及背景颜色如本示例! 请选定最适合的搭配!"));
      sample->SetTextColor(QColor(0x00, 0x00, 0x80));
      sample->SetBkColor(QColor(0xFF, 0xFF, 0xE0));
      sample->setMaximumHeight(48);
      grid->addWidget(sample, 1, 0, 1, 3);
      auto* bar = new CGradientProgressCtrl;
      // Equal start and end colours give a solid fill instead of a gradient.
      bar->StartColor = bar->EndColor = QColor(0x00, 0x78, 0xC8);
      bar->FaceColor = Qt::white;
      bar->LabelColor = QColor(0x64, 0xEA, 0x64);
      bar->LabelMode = 1;
      bar->SetRange(0, 100);
      // SetRange moves the position to the lower bound, so SetPos has to follow it. Here 42 of 100
      // gives the label 42%.
      bar->SetPos(42);
      bar->setFixedHeight(18);
      grid->addWidget(bar, 2, 0, 1, 3);
      grid->addWidget(new CSkinButton(fw::G(u8"确定(&O)")), 3, 0);
      grid->addWidget(new CSkinButton(fw::G(u8"Reset(&R)")), 3, 1);
      grid->addWidget(new CSkinButton(fw::G(u8"取消(&C)")), 3, 2);
      // Called once all seven pages have been added, so that it covers each of them.
      tabs->CreatePages();
      resize(420, 330);
    }
  } dlg;
  fw::ScriptedUi ui([](const std::string& w) { ADD_FAILURE() << w; });
  ui.ExpectDialog([&](fw::CDialog& d) {
    const QImage img = ui_test::Render(d);
    ui_test::SaveArtefact(img, "skinned_window");
    // Only this one pixel is asserted; the rest of the window is judged from the saved image.
    EXPECT_EQ(PixelName(img, 5, img.height() / 2), "#a1a1a1");
    d.EndDialog(fw::IDOK);
  });
  dlg.DoModal();
}

}  // namespace
