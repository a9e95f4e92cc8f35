// The new-project dialog on its own: the title that follows the file name, the folder
// chooser, and what OK accepts, refuses, asks and makes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/new_project_dlg.h"
#include "maker_app/project_settings_dlg.h"
#include "resources/maker/maker_resources.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace maker;

using namespace res;
using qt_test::G;
using qt_test::U;

namespace {

// Runs the new-project dialog alone, without the main window. Each test queues a script with
// ui.ExpectDialog and then calls DoModal, which hands the shown dialog to that script; the script
// types or clicks and sees that the dialog ends, and any checks on dlg.settings follow once
// DoModal has returned. Whatever opens inside a click, be it a message box, a folder chooser or
// the settings dialog, needs its answer queued before that click.
class NewProjectDlgTest : public ui_test::UiTest {
 protected:
  qt_test::TestHome home;
};

TEST_F(NewProjectDlgTest, TitleFollowsTheTypedFileName) {
  CNewProjectDlg dlg;
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(IDC_NEW_AS_INDEX));
    EXPECT_FALSE(d.IsDlgButtonChecked(IDC_NEW_AS_PACKAGE));
    auto* file = d.Item<QLineEdit>(IDC_NEW_FILE_NAME);
    // The colon and the question mark each become an underscore, so "a:b?" reads "a_b_", and the
    // title copies the corrected name rather than the typed one.
    ui_test::TypeText(file, QStringLiteral("a:b?"));
    EXPECT_EQ(d.GetDlgItemText(IDC_NEW_FILE_NAME), "a_b_");
    EXPECT_EQ(d.GetDlgItemText(IDC_NEW_TITLE), "a_b_");
    // Once the title has been set to something unrelated, more typing in the file name must leave
    // it alone.
    d.SetDlgItemText(IDC_NEW_TITLE, "Other");
    ui_test::TypeText(file, QStringLiteral("c"));
    EXPECT_EQ(d.GetDlgItemText(IDC_NEW_TITLE), "Other");
    // Deleting the whole name leaves it empty (not a placeholder).
    file->selectAll();
    QTest::keyClick(file, Qt::Key_Delete);
    EXPECT_EQ(d.GetDlgItemText(IDC_NEW_FILE_NAME), "");
    d.EndDialog(fw::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
}

TEST_F(NewProjectDlgTest, OkChecksMakesSafeAndAsks) {
  // Sets up the name clash for the last two cases. The bytes are compared after the loop, because
  // even an accepted overwrite must leave the file as it was.
  qt_test::WriteAll(home.Join("taken.proj"), "old");
  struct Case {
    const char* name;
    std::string dir, file, title;
    std::vector<int> answers;  // message boxes, in order
    int result;
    std::string path;  // the project path on OK
  } cases[] = {
      {"plain", home.Path(), "book", "T", {}, fw::IDOK, home.Join("book.proj")},
      {"trailing separators", home.Path() + "//\\", "book", "T", {}, fw::IDOK, home.Join("book.proj")},
      {"no title", home.Path(), "book", "", {fw::IDOK}, 0, ""},
      {"no file name", home.Path(), "", "T", {fw::IDOK}, 0, ""},
      {"no folder", "", "book", "T", {fw::IDOK}, 0, ""},
      {"name leaving the folder", home.Path(), "../x", "T", {}, fw::IDOK, home.Join(".._x.proj")},
      {"missing folder is made", home.Join("new/deeper"), "book", "T", {}, fw::IDOK, home.Join("new/deeper/book.proj")},
      {"existing file, keep it", home.Path(), "taken", "T", {fw::IDNO}, 0, ""},
      {"existing file, go on", home.Path(), "taken", "T", {fw::IDYES}, fw::IDOK, home.Join("taken.proj")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNewProjectDlg dlg;
    dlg.Directory = c.dir;
    ui.ExpectDialog([&](fw::CDialog& d) {
      // As typed by the user (the settings dialog can hand back any name too).
      d.SetDlgItemText(IDC_NEW_FILE_NAME, c.file);
      d.SetDlgItemText(IDC_NEW_TITLE, c.title);
      d.CheckDlgButton(IDC_NEW_AS_INDEX, 0);
      d.CheckDlgButton(IDC_NEW_AS_PACKAGE, 1);
      // The boxes open while the click is being handled, so their answers are queued first;
      // AllTaken then shows that none of them failed to appear.
      for (int answer : c.answers) ui.ExpectMessage(answer);
      ui_test::Click(d.GetDlgItem(fw::IDOK));
      EXPECT_TRUE(ui.AllTaken());
      EXPECT_EQ(d.IsEnded(), c.result == fw::IDOK);
      if (!d.IsEnded()) {
        EXPECT_EQ(d.GetDlgItemText(IDC_NEW_TITLE), c.title) << "the typed values stay";
        // A refused OK leaves the dialog open, so the script must end it or DoModal would not
        // return. The 0 is what the refused cases list as their result.
        d.EndDialog(0);
      }
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
    if (c.result == fw::IDOK) {
      EXPECT_EQ(dlg.settings.ProjectPath, c.path);
      EXPECT_EQ(dlg.settings.BookTitle, c.title);
      // Cuts the path at its last slash: "new/deeper/book.proj" gives "new/deeper", which did not
      // exist before OK.
      EXPECT_TRUE(plat::fs::IsDir(c.path.substr(0, c.path.rfind('/'))));
    }
  }
  EXPECT_EQ(qt_test::ReadAll(home.Join("taken.proj")), "old") << "the dialog writes no file";
  // The messages add up over all cases. The first two cases expect none, so m[0] comes from the
  // one with no title.
  const std::vector<fw::MessageRequest>& m = ui.Messages();
  ASSERT_GE(m.size(), 1u);
  EXPECT_EQ(U(m[0].text), "没有输入书名或者JAR文件名,请输入!");
  EXPECT_EQ(U(m[0].caption), "没有输入书名或者JAR文件名,请输入!");
}

// A folder whose name ends in the byte 0x5C (the second byte of 誠), typed with or without
// separators after it: the project goes inside that folder, which is made when missing.
TEST_F(NewProjectDlgTest, AFolderNamedWithABackslashByteAtItsEnd) {
  for (const std::string& name : qt_test::NamesEndingInBackslashByte()) {
    const std::string dir = home.Join(name);
    // With "\\" added, the typed text ends in two 0x5C bytes: the first belongs to the character,
    // and only the second is a separator. Stripping both would name another folder.
    for (const std::string& typed : {dir, dir + "\\", dir + "//"}) {
      SCOPED_TRACE(qt_test::ToHex(typed));
      CNewProjectDlg dlg;
      dlg.Directory = typed;
      ui.ExpectDialog([&](fw::CDialog& d) {
        d.SetDlgItemText(IDC_NEW_FILE_NAME, "book");
        d.SetDlgItemText(IDC_NEW_TITLE, "T");
        ui_test::Click(d.GetDlgItem(fw::IDOK));
        // Reached only if OK was refused: it lets DoModal return, so the test fails on the result
        // instead of waiting.
        if (!d.IsEnded()) d.EndDialog(0);
      });
      EXPECT_EQ(dlg.DoModal(), fw::IDOK);
      EXPECT_EQ(dlg.settings.ProjectPath, dir + "/book.proj");
      // The plain form comes first and finds no folder, so OK has to make it; the two forms with
      // separators then meet an existing one.
      EXPECT_TRUE(plat::fs::IsDir(dir));
    }
  }
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(NewProjectDlgTest, BrowseAndConfigurationFillTheFields) {
  CNewProjectDlg dlg;
  dlg.Directory = home.Path();
  dlg.settings.ProjectPath = home.Join(G(u8"未命名"));
  ui.ExpectDialog([&](fw::CDialog& d) {
    // An empty optional stands for a cancelled chooser, after which the folder field must keep its
    // value.
    ui.ExpectFolder(std::nullopt);
    ui_test::Click(d.GetDlgItem(IDC_NEW_BROWSE));
    EXPECT_EQ(d.GetDlgItemText(IDC_NEW_DIRECTORY), home.Path());
    EXPECT_EQ(ui.FileRequests().back().initialPath, home.Path());
    ui.ExpectFolder(home.Join("picked"));
    ui_test::Click(d.GetDlgItem(IDC_NEW_BROWSE));
    EXPECT_EQ(d.GetDlgItemText(IDC_NEW_DIRECTORY), home.Join("picked"));

    d.SetDlgItemText(IDC_NEW_FILE_NAME, "typed");
    ui.ExpectDialog([](fw::CDialog& s) {
      // The cast to a reference throws if the button opened some other kind of dialog.
      auto& settings = dynamic_cast<CProjectSettingsDlg&>(s);
      EXPECT_EQ(settings.settings.BookFileName, "typed");
      settings.settings.BookFileName = "fromSettings";
      settings.settings.BookTitle = "Title";
      // This value is not read back from a field here; the check after DoModal shows that OK hands
      // on the nested dialog's settings too.
      settings.settings.JarLength = 12345;
      s.EndDialog(fw::IDOK);
    });
    ui_test::Click(d.GetDlgItem(IDC_NEW_CONFIG));
    EXPECT_EQ(d.GetDlgItemText(IDC_NEW_FILE_NAME), "fromSettings");
    EXPECT_EQ(d.GetDlgItemText(IDC_NEW_TITLE), "Title");
    ui_test::Click(d.GetDlgItem(fw::IDOK));
  });
  ASSERT_EQ(dlg.DoModal(), fw::IDOK);
  EXPECT_EQ(dlg.settings.JarLength, 12345);
  // Both parts replace earlier values: the folder comes from the second chooser, the name from the
  // settings dialog instead of "typed", and the preset ProjectPath is gone.
  EXPECT_EQ(dlg.settings.ProjectPath, home.Join("picked/fromSettings.proj"));
}

}  // namespace
