// The main window with the sample project, and the dialogs of its commands, rendered
// offscreen into pictures kept for people to look at (build/.../test-artefacts/quillojar_*.png).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>
#include <cstdlib>

#include "book_engine/settings/settings_store.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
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

}  // namespace
