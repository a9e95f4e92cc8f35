// QuilloJar's start-up: the project path from the arguments, the settings store in the
// settings folder, the registered program path, and the settings written at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include "framework/ids.h"
#include "framework/text.h"
#include "platform/registry/program_paths.h"
#include "resources/maker/maker_resources.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/quillo_jar_app.h"
#include "maker_app/quillo_jar_dlg.h"
#include "tests/maker_app/quillo_jar_dlg_peer.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace maker;

using namespace book;

using qt_test::G;

namespace {

TEST(ProjectPathFromArgsTest, ArgumentsKeepTheirCase) {
  const struct {
    std::vector<std::string> args;
    std::string path;
  } cases[] = {
      {{}, ""},
      {{""}, ""},
      {{"/Home/Book/My Novel.PROJ"}, "/Home/Book/My Novel.PROJ"},
      {{"  \tbook.proj  "}, "book.proj"},
      {{"My", "Book.proj"}, "My Book.proj"},
      {{"\"quoted\".proj"}, "\"quoted\".proj"},
      {{G(u8"/书/茶园.proj")}, G(u8"/书/茶园.proj")},
  };
  for (const auto& c : cases) EXPECT_EQ(ProjectPathFromArgs(c.args), c.path) << c.path;
}

class StartUpTest : public ui_test::UiTest {
 protected:
  qt_test::TestHome home;
};

TEST_F(StartUpTest, RunsTheMainWindowWithTheSettingsInTheSettingsFolder) {
  // The settings folder does not exist yet: start-up makes it.
  qt_test::ScopedEnv env("QUILLO_HOME", home.Join("Settings Dir"));
  const std::string project = std::string(std::getenv("QUILLO_SOURCE_DIR")) + "/resources/sample/sample.proj";
  ui.ExpectDialog([&](fw::CDialog& d) {
    auto& dlg = dynamic_cast<CQuilloJarDlg&>(d);
    EXPECT_EQ(dlg.Session().CommandLineProject, project);
    EXPECT_EQ(dlg.Project().Settings().ProjectPath, project);
    EXPECT_EQ(Peer(dlg).m_list->GetItemCount(), 5);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_BOOK_TITLE), G(u8"茶园小记"));
    dlg.EndDialog(fw::IDCANCEL);
  });
  CQuilloJarApp app;
  EXPECT_FALSE(app.InitInstance({project}));
  EXPECT_EQ(app.ExitInstance(), 0);

  const std::string dir = home.Join("Settings Dir");
  EXPECT_EQ(app.m_store.ConfigIni, dir + "/QuConfig.ini");
  EXPECT_EQ(app.m_store.StateIni, dir + "/korrin.ini");
  EXPECT_TRUE(plat::fs::IsFile(dir + "/QuConfig.ini"));
  EXPECT_TRUE(plat::fs::IsFile(dir + "/korrin.ini"));
  EXPECT_FALSE(plat::fs::Exists(plat::fs::ModuleDir() + "QuConfig.ini")) << "nothing beside the program";

  const auto exe = plat::registry::QueryValue(plat::registry::kQuilloJarKey, plat::registry::kExeCreateBookNameValue);
  ASSERT_TRUE(exe.has_value());
  EXPECT_EQ(exe->text, fw::Gbk(QCoreApplication::applicationFilePath()));
  EXPECT_TRUE(plat::fs::IsFile(dir + "/registry.ini"));
}

// A settings file that is there but cannot be read is named at start-up, before the main
// window opens with the defaults; the link to nothing is left as it is.
TEST_F(StartUpTest, AnUnreadableSettingsFileIsNamedBeforeTheWindowOpens) {
  qt_test::ScopedEnv env("QUILLO_HOME", home.Path());
  const std::string config = home.Join("QuConfig.ini");
  ASSERT_EQ(::symlink("nowhere.ini", config.c_str()), 0);
  ui.ExpectMessage([&](const fw::MessageRequest& m) {
    EXPECT_EQ(m.text, G(u8"设置文件无法读取，这次运行不用其中的设置:\n") + config + "\n" + G(u8"这是一个链接，它指向的文件不存在。\n"));
    EXPECT_EQ(m.caption, "QuilloJar");
    return fw::IDOK;
  });
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_NE(dynamic_cast<CQuilloJarDlg*>(&d), nullptr);
    d.EndDialog(fw::IDCANCEL);
  });
  // The file it could not read is not replaced when the window closes, and that is said too.
  ui.ExpectMessage([&](const fw::MessageRequest& m) {
    EXPECT_NE(m.text.find(config), std::string::npos) << qt_test::U(m.text);
    return fw::IDOK;
  });
  CQuilloJarApp app;
  EXPECT_FALSE(app.InitInstance({}));
  EXPECT_TRUE(ui.AllTaken());
  EXPECT_TRUE(plat::fs::IsLink(config));
}

}  // namespace
