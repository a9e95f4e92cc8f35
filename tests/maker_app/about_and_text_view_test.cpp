// The About box (scrolling credits, home-page link, OK) and the text view dialog: a chapter
// shown as the project's scheme turns it out, by lock, switches and file kind; stepping
// through the list; a file that cannot be read; a box that cannot be edited.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "book_engine/settings/home_page.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/about_dlg.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/project_model/project.h"
#include "maker_app/scheme_editor_dlg.h"
#include "maker_app/text_view_dlg.h"
#include "skin/color_edit.h"
#include "skin/credits_static.h"
#include "skin/hyper_link.h"
#include "skin/skin_button.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"
#include "resources/maker/maker_resources.h"

using namespace maker;

using namespace book;
using qt_test::G;
using ui_test::Click;

namespace {

class AboutDlgTest : public ui_test::UiTest {};

TEST_F(AboutDlgTest, ScrollsTheCreditsLinksHomeAndEndsWithOk) {
  CAboutDlg dlg;
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_EQ(qt_test::U(d.GetWindowText()), "关于Quillo Jar V1.00");
    CCreditsStatic& credits = *dlg.m_credits;
    EXPECT_EQ(d.GetDlgItem(res::IDC_ABOUT_CREDITS), &credits);
    EXPECT_TRUE(credits.IsScrolling());
    EXPECT_EQ(credits.RunningInterval(), 40);
    EXPECT_EQ(credits.Colors[0], QColor(0, 0, 0xFF));
    ASSERT_GE(credits.Lines.size(), 30u);
    EXPECT_NE(qt_test::U(credits.Lines[0]).find("V1.10"), std::string::npos);
    EXPECT_EQ(credits.Lines[0].back(), '\t') << "the first line is a title";
    // Let the first lines rise into view, then keep a picture of the box.
    for (int i = 0; i < 15 + 21 + 15 + 17 + 15 * 6; ++i) credits.OnTimer();
    const QImage img = ui_test::Render(d);
    ui_test::SaveArtefact(img, "quillojar_about_box");
    EXPECT_EQ(dlg.m_link->Url(), book::kDefaultHomePageUrl);
    QTest::mouseClick(dlg.m_link, Qt::LeftButton, Qt::NoModifier, dlg.m_link->rect().center());
    EXPECT_EQ(ui.DesktopCalls(), std::vector<std::string>{std::string("url ") + book::kDefaultHomePageUrl});
    Click(dlg.m_btnOk);
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
}

// A project with an HTML and a text chapter, each in a locked and an unlocked row, and one
// row whose file is missing. The project's rule replaces "apple" by "pear".
class TextViewTest : public ui_test::UiTest {
 protected:
  TextViewTest() {
    plat::fs::MakeDirs(home.Join("book_files"));
    qt_test::WriteAll(home.Join("book_files/001.htm"),
                      "<html><head><title>t</title></head><body><p>apple pie</p></body></html>");
    qt_test::WriteAll(home.Join("book_files/002.txt"), "apple <b>tart</b>\r\n");
    struct Row {
      const char8_t* title;
      const char* file;
      std::uint8_t lock;
    } rows[] = {{u8"第一章", "book_files\\001.htm", 0},
                {u8"第二章", "book_files\\002.txt", 0},
                {u8"第三章", "book_files\\001.htm", LOCK_EDIT},
                {u8"第四章", "book_files\\002.txt", LOCK_EDIT | LOCK_DOWNLOAD},
                {u8"第五章", "book_files\\gone.txt", 0}};
    ChapterList chapters;
    for (const Row& row : rows) {
      ChapterItem item;
      item.Title = G(row.title);
      item.FileName = row.file;
      item.LockFlags = row.lock;
      chapters.push_back(item);
    }
    CBookSettings written;
    written.ProjectPath = home.Join("book.proj");
    EXPECT_EQ(CProjectFile().WriteProject(written.ProjectPath, written, chapters), 1);
    EXPECT_EQ(project.Open(written.ProjectPath, false), ProjectLoad::Loaded);
    FixRule r;
    r.ID = 181;
    r.Str1 = "apple";
    r.Str2 = "pear";
    settings.Rules = {r};
    settings.FixText = 1;
    settings.Htm2Txt = 1;
  }

  // Opens the dialog on row as the main window does and runs script on it.
  void Open(int row, const std::function<void(CTextViewDlg&)>& script) {
    CTextViewDlg dlg(project, row);
    ui.ExpectDialog([&](fw::CDialog&) { script(dlg); });
    dlg.DoModal();
  }
  static std::string Shown(CTextViewDlg& d) { return d.GetDlgItemText(res::IDC_TEXTVIEW_TEXT); }
  static void SetCheck(CTextViewDlg& d, int id, int state) {
    if (d.IsDlgButtonChecked(id) != state) Click(d.GetDlgItem(id));
    ASSERT_EQ(d.IsDlgButtonChecked(id), state);
  }

  qt_test::TestHome home;
  CProject project;
  CBookSettings& settings = project.Settings();
};

TEST_F(TextViewTest, ChapterAsTheSwitchesAndTheLockSay) {
  struct Case {
    int row;  // 0 html, 1 text, 2 locked html, 3 locked text
    int tidy, html2txt;
    bool tags, replaced;
  } cases[] = {
      {0, 0, 0, true, false},  {0, 0, 1, false, false}, {0, 1, 0, true, true},   {0, 1, 1, false, true},
      {1, 0, 0, true, false},  {1, 0, 1, true, false},  {1, 1, 0, true, true},   {1, 1, 1, true, true},
      {2, 0, 0, true, false},  {2, 0, 1, true, false},  {2, 1, 0, true, false},  {2, 1, 1, true, false},
      {3, 0, 0, true, false},  {3, 0, 1, true, false},  {3, 1, 0, true, false},  {3, 1, 1, true, false},
  };
  for (int row = 0; row < 4; ++row) {
    Open(row, [&](CTextViewDlg& d) {
      const bool locked = row >= 2;
      EXPECT_EQ(qt_test::U(d.GetWindowText()), "查看文本 - " + qt_test::U(project.At(row)->Item.Title));
      for (const Case& c : cases) {
        if (c.row != row) continue;
        SCOPED_TRACE(testing::Message() << "row " << row << " tidy " << c.tidy << " html2txt " << c.html2txt);
        SetCheck(d, res::IDC_TEXTVIEW_HTML_TO_TXT, c.html2txt);
        if (!locked) SetCheck(d, res::IDC_TEXTVIEW_NEEDS_TIDY, c.tidy);
        const std::string text = Shown(d);
        EXPECT_EQ(text.find('<') != std::string::npos, c.tags) << qt_test::U(text);
        EXPECT_EQ(text.find("pear") != std::string::npos, c.replaced) << qt_test::U(text);
        EXPECT_NE(text.find(c.replaced ? "pear" : "apple"), std::string::npos) << qt_test::U(text);
        EXPECT_EQ(d.GetDlgItem(res::IDC_TEXTVIEW_NEEDS_TIDY)->isEnabled(), !locked);
        EXPECT_EQ(d.GetDlgItem(fw::IDOK)->isEnabled(), !locked && c.tidy == 1);
        EXPECT_EQ(qt_test::U(d.GetDlgItemText(res::IDC_TEXTVIEW_LOCK_MESSAGE)),
                  locked ? "本章节被编辑锁定，文本不能整理" : "");
      }
      if (row == 0) ui_test::SaveArtefact(ui_test::Render(d), "quillojar_text_view");
      Click(d.m_btnClose);
    });
  }
  // The switches were for the preview only.
  EXPECT_EQ(settings.FixText, 1);
  EXPECT_EQ(settings.Htm2Txt, 1);
}

TEST_F(TextViewTest, ArrowsStepThroughTheListAndStopAtItsEnds) {
  Open(0, [&](CTextViewDlg& d) {
    Click(d.GetDlgItem(res::IDC_TEXTVIEW_PREV_CHAPTER));
    EXPECT_EQ(d.Row, 0);
    Click(d.GetDlgItem(res::IDC_TEXTVIEW_NEXT_CHAPTER));
    EXPECT_EQ(d.Row, 1);
    EXPECT_EQ(d.FilePath, home.Join("book_files\\002.txt"));
    EXPECT_EQ(qt_test::U(d.GetWindowText()), "查看文本 - 第二章");
    EXPECT_EQ(d.Text, "pear <b>tart</b>\r\n");
    Click(d.GetDlgItem(res::IDC_TEXTVIEW_NEXT_CHAPTER));  // to the locked html chapter
    EXPECT_NE(Shown(d).find("<p>apple pie</p>"), std::string::npos);
    Click(d.GetDlgItem(res::IDC_TEXTVIEW_PREV_CHAPTER));
    EXPECT_EQ(d.Row, 1);
    d.Row = 3;
    Click(d.GetDlgItem(res::IDC_TEXTVIEW_NEXT_CHAPTER));  // to the last row, the missing file
    EXPECT_EQ(d.Row, 4);
    // A file that cannot be read says so instead of showing an empty text.
    EXPECT_EQ(qt_test::U(Shown(d)), "无法读取文件 [" + qt_test::U(home.Join("book_files\\gone.txt")) + "]: 文件不存在");
    Click(d.GetDlgItem(res::IDC_TEXTVIEW_NEXT_CHAPTER));
    EXPECT_EQ(d.Row, 4);
    Click(d.m_btnClose);
  });
}

TEST_F(TextViewTest, SchemeButtonEditsTheProjectsRules) {
  FixRule cake;
  cake.ID = 181;
  cake.Str1 = "tart";
  cake.Str2 = "cake";
  const std::vector<FixRule> before = settings.Rules;
  Open(1, [&](CTextViewDlg& d) {
    // Cancel: rules and text stay.
    ui.ExpectDialog([&](fw::CDialog& editor) {
      auto& e = dynamic_cast<CSchemeEditorDlg&>(editor);
      EXPECT_EQ(e.LibraryMode, 0);
      ASSERT_NE(e.CurrentScheme, nullptr);
      EXPECT_EQ(e.CurrentScheme->Rules, before);
      e.CurrentScheme->Rules = {cake};
      e.EndDialog(fw::IDCANCEL);
    });
    Click(d.m_btnScheme);
    EXPECT_EQ(settings.Rules, before);
    EXPECT_EQ(d.Text, "pear <b>tart</b>\r\n");
    // OK: the project takes the edited rules and the chapter is shown with them.
    ui.ExpectDialog([&](fw::CDialog& editor) {
      auto& e = dynamic_cast<CSchemeEditorDlg&>(editor);
      e.CurrentScheme->Rules = {cake};
      e.EndDialog(fw::IDOK);
    });
    Click(d.m_btnScheme);
    EXPECT_EQ(settings.Rules, std::vector<FixRule>{cake});
    EXPECT_EQ(d.Text, "apple <b>cake</b>\r\n");
    EXPECT_FALSE(d.IsEnded()) << "the dialog stays open";
    Click(d.m_btnClose);
  });
}

TEST_F(TextViewTest, ARuleLeftOutIsSaidAndTheOthersStillApply) {
  // 4097 lines, each to get 64 KB inserted: more than a chapter may grow to.
  std::string text;
  for (int i = 0; i < 4097; ++i) text += "apple\r\n";
  qt_test::WriteAll(home.Join("book_files/002.txt"), text);
  FixRule huge;
  huge.ID = 184;
  huge.Str1 = std::string(65536, 'x');
  settings.Rules.insert(settings.Rules.begin(), huge);
  std::string said;
  ui.ExpectMessage([&](const fw::MessageRequest& m) {
    said = m.text;
    return fw::IDOK;
  });
  Open(1, [&](CTextViewDlg& d) {
    EXPECT_EQ(Shown(d).substr(0, 5), "pear\n");  // the box shows line ends as LF
    Click(d.m_btnClose);
  });
  EXPECT_NE(said.find("184"), std::string::npos) << qt_test::U(said);
}

TEST_F(TextViewTest, TextBoxCannotBeEdited) {
  Open(1, [&](CTextViewDlg& d) {
    const std::string before = Shown(d);
    d.m_edit->setFocus();
    QTest::keyClicks(d.m_edit, "typed");
    QTest::keyClick(d.m_edit, Qt::Key_Backspace);
    EXPECT_EQ(Shown(d), before);
    EXPECT_TRUE(d.m_edit->isReadOnly());
    Click(d.m_btnClose);
  });
}

}  // namespace
