// The main window with the sample project, and the dialogs of its commands, rendered
// offscreen into pictures kept for people to look at (build/.../test-artefacts/quillojar_*.png).
#include <gtest/gtest.h>

#include <QLabel>
#include <cstdlib>

#include "book_engine/settings/settings_store.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
#include "resources/maker/maker_resources.h"
#include "maker_app/quillo_jar_dlg.h"
#include "tests/maker_app/main_window_fixture.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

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
    Peer(dlg).m_project.Intro = fw::G(u8"一本关于茶园四季的小书。\r\n春天采茶，夏天制茶。");
    shoot("quillojar_introduction");
    dlg.OnEditIntroduction();
  });
  dlg.DoModal();
}

}  // namespace
