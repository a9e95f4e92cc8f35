// The main window with the sample project, and the dialogs of its commands, rendered
// offscreen into pictures kept for people to look at (build/.../test-artefacts/quillojar_*.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

#include "book_engine/settings/settings_store.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/elided_label.h"
#include "resources/maker/maker_resources.h"
#include "maker_app/quillo_jar_dlg.h"
#include "tests/maker_app/main_window_fixture.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace maker;

using namespace book;

namespace {

using ScreenshotTest = MainWindowTest;

TEST_F(ScreenshotTest, MainWindowWithTheSampleProject) {
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(std::string(std::getenv("QUILLO_SOURCE_DIR")) + "/resources/sample/sample.proj");
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_EQ(Peer(dlg).m_list->GetItemCount(), 5);
    Peer(dlg).m_list->SelectRow(1, true);
    dlg.UpdateButtons();
    dlg.UpdateCommands();
    const QImage img = ui_test::Render(d);
    ui_test::SaveArtefact(img, "quillojar_main_window");
    EXPECT_EQ(img.size(), d.size());
  });
  dlg.DoModal();
}

// The group box's caption shows the project path whole: its underscores and their lower edge.
TEST_F(ScreenshotTest, ProjectPathCaptionKeepsItsUnderscores) {
  CQuilloJarDlg dlg(program);
  ui.ExpectDialog([&](fw::CDialog& d) {
    const std::string path = "/tmp/" + fw::G(u8"测试_书_.proj");
    d.SetDlgItemText(res::IDC_PROJECT_GROUP, path);
    QWidget* group = d.GetDlgItem(res::IDC_PROJECT_GROUP);
    const QImage img = ui_test::Render(*group);
    ui_test::SaveArtefact(ui_test::Render(d), "quillojar_underscore_caption");
    // The caption's underscores are drawn: below the text's baseline, dark pixels under the
    // title run across the width of the characters before them.
    const QFontMetrics fm(group->font());
    const int width = fm.horizontalAdvance(QString::fromUtf8(u8"/tmp/测试_书_.proj"));
    int lowest = -1;
    for (int y = 0; y < fm.height() + 12 && y < img.height(); ++y)
      for (int x = 8; x < 8 + width + 10 && x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 100) lowest = std::max(lowest, y);
    int underscoreRow = 0;
    for (int x = 8; x < 8 + width + 10 && x < img.width(); ++x) underscoreRow += qGray(img.pixel(x, lowest)) < 100;
    EXPECT_GE(underscoreRow, fm.horizontalAdvance(QStringLiteral("__")) - 2)
        << "lowest dark row " << lowest;
    d.EndDialog(fw::IDCANCEL);
  });
  dlg.DoModal();
}

// The dialogs of the main window's commands, each over the sample project.
TEST_F(ScreenshotTest, DialogsOfTheProjectAndChapterCommands) {
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(std::string(std::getenv("QUILLO_SOURCE_DIR")) + "/resources/sample/sample.proj");
  const auto shoot = [&](const char* name) {
    ui.ExpectDialog([name](fw::CDialog& d) {
      const QImage img = ui_test::Render(d);
      ui_test::SaveArtefact(img, name);
      EXPECT_EQ(img.size(), d.size());
    });
  };
  ui.ExpectDialog([&](fw::CDialog&) {
    Peer(dlg).m_list->SelectRow(1, true);
    ui.ExpectDialog([](fw::CDialog& d) {
      d.SetDlgItemText(res::IDC_NEW_DIRECTORY, "/home/user/Quillo");
      d.SetDlgItemText(res::IDC_NEW_FILE_NAME, fw::G(u8"茶园小记"));
      d.SetDlgItemText(res::IDC_NEW_TITLE, fw::G(u8"茶园小记"));
      const QImage img = ui_test::Render(d);
      ui_test::SaveArtefact(img, "quillojar_new_project");
    });
    dlg.OnNewProject();
    shoot("quillojar_chapter_properties");
    dlg.OnChapterProperties();
    shoot("quillojar_change_title");
    dlg.OnChangeChapterTitle();
    dlg.Project().Settings().Intro = fw::G(u8"一本关于茶园四季的小书。\r\n春天采茶，夏天制茶。");
    shoot("quillojar_introduction");
    dlg.OnEditIntroduction();
  });
  dlg.DoModal();
}

// A failed build's reason ends its status line: at the window's own size the line is drawn
// elided in the middle, so that its beginning and the end of the reason show, and its tooltip
// holds the whole text; a line that fits is drawn whole and has no tip.
TEST_F(ScreenshotTest, AFailuresReasonShowsAtTheEndOfTheStatusLineAndWholeInItsTip) {
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(std::string(std::getenv("QUILLO_SOURCE_DIR")) + "/resources/sample/sample.proj");
  ui.ExpectDialog([&](fw::CDialog& d) {
    auto* line = d.Item<CElidedLabel>(res::IDC_JOB_STATUS);
    BuildProgress start;
    start.Code = BUILD_START;
    start.Value1 = 5;
    start.Text1 = "/tmp/chm";
    Peer(dlg).m_jobs.OnBuildProgress(start);
    EXPECT_FALSE(line->IsElided());
    EXPECT_EQ(line->DisplayedText(), line->text());

    BuildProgress failed;
    failed.Code = BUILD_ERROR;
    failed.Value1 = BUILD_ERR_COMPILE;
    failed.Text1 = fw::G(u8"/home/读者/Quillo/chm/一本名字很长很长的连载小说/一本名字很长很长的连载小说.chm");
    failed.Text2 = fw::G(u8"CHM编译器 /usr/bin/chmcmd 出错,退出码2。 输出: Writing CHM ../一本名字很长很长的连载小说.chm\n"
                         u8"Error: 磁盘空间不足 disk full");
    Peer(dlg).m_jobs.OnBuildProgress(failed);
    const std::string whole = "错误! 错误码:19 CHM电子书编译失败[" + qt_test::U(failed.Text1) + "]" + qt_test::U(failed.Text2);
    ASSERT_EQ(line->text().toStdString(), whole);

    // What is drawn at the window's size: the beginning, and the reason's end.
    ASSERT_TRUE(line->IsElided());
    const QString shown = line->DisplayedText();
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(u8"错误! 错误码:19"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("disk full"))) << shown.toStdString();
    const int advance = line->fontMetrics().horizontalAdvance(shown);
    EXPECT_LE(advance, line->contentsRect().width());
    // The ink reaches the end of the shown text and stays inside the line.
    const QImage img = ui_test::Render(*line);
    int rightmost = -1;
    for (int x = 0; x < img.width(); ++x)
      for (int y = 0; y < img.height(); ++y)
        if (qGray(img.pixel(x, y)) < 128) rightmost = x;
    EXPECT_GE(rightmost, line->contentsRect().left() + advance - line->fontMetrics().horizontalAdvance(QChar('l')) - 4);
    EXPECT_LT(rightmost, img.width() - 1);

    // The tip is the whole text, line break included.
    const QPoint at(line->width() / 2, line->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, line->mapToGlobal(at));
    QApplication::sendEvent(line, &help);
    EXPECT_TRUE(ui_test::WaitUntil([] { return QToolTip::isVisible(); })) << "the tip never showed";
    EXPECT_EQ(QToolTip::text().toStdString(), whole);
    QToolTip::hideText();

    ui_test::SaveArtefact(ui_test::Render(d), "quillojar_long_failure_reason");
    d.EndDialog(fw::IDCANCEL);
  });
  dlg.DoModal();
}

}  // namespace
