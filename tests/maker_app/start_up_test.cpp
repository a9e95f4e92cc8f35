// QuilloJar's start-up: the project path from the arguments, the settings store in the
// settings folder, the registered program path, and the settings written at the end.
#include <gtest/gtest.h>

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

}  // namespace
