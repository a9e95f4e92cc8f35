// The main window's project and program commands, end to end through the command table:
// add, reorder, save and reopen; saves that fail or are refused; damaged files opened; the
// question before another project replaces a modified one; the two edits; the settings,
// the introduction and what goes to the desktop.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <signal.h>
#include <sys/resource.h>

#include "book_engine/settings/home_page.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/intro_dlg.h"
#include "maker_app/new_project_dlg.h"
#include "maker_app/project_settings_dlg.h"
#include "platform/zip/zip.h"
#include "resources/maker/maker_resources.h"
#include "skin/skin_button.h"
#include "tests/maker_app/main_window_fixture.h"

using namespace maker;

using namespace book;
using namespace res;
using qt_test::G;
using qt_test::U;

namespace {

class ProjectCommandsTest : public MainWindowTest {
 protected:
  // A project "a.proj" of two chapters whose files exist.
  std::string WriteProject(const std::string& name = "a.proj") {
    CBookSettings s;
    s.BookTitle = G(u8"旧书");
    s.BookFileName = "old";
    ChapterList chapters(2);
    for (int i = 0; i < 2; ++i) {
      chapters[i].Title = G(u8"第") + std::to_string(i + 1) + G(u8"章");
      chapters[i].FileName = "c" + std::to_string(i + 1) + ".txt";
      chapters[i].Index = i + 1;
      qt_test::WriteAll(home.Join(chapters[i].FileName), std::string(100 * (i + 1), 'x'));
    }
    const std::string path = home.Join(name);
    WriteProjectFile(path, s, chapters);
    return path;
  }

  static std::vector<std::string> Column(CQuilloJarDlg& d, int col) {
    std::vector<std::string> out;
    for (int r = 0; r < d.Project().Count(); ++r) out.push_back(Peer(d).m_list->GetItemText(r, col));
    return out;
  }

  static ChapterList Load(const std::string& path) {
    CBookSettings s;
    s.ProjectPath = path;
    ChapterList chapters;
    EXPECT_EQ(s.LoadProject(chapters), 1);
    return chapters;
  }
};

TEST_F(ProjectCommandsTest, AddReorderSaveReopenKeepsTheRowOrderAndStampsNewRecords) {
  const std::string a = home.Join("a.txt"), b = home.Join("b.txt");
  qt_test::WriteAll(a, std::string(1536, 'a'));
  qt_test::WriteAll(b, std::string(512, 'b'));
  const std::string saved = home.Join("book.proj");
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    ui.ExpectOpenFiles({a, b});
    ASSERT_TRUE(d.OnCommand(ID_ADD_FILES));
    EXPECT_EQ(Column(d, 3), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Column(d, 6), (std::vector<std::string>{"1.50K", "0.50K"}));
    EXPECT_TRUE(d.Project().IsModified());
    EXPECT_TRUE(d.IsCommandEnabled(ID_SAVE_PROJECT));
    // Move b to the top: its number moves with it.
    Peer(d).m_list->SelectRow(1, true);
    ASSERT_TRUE(d.OnCommand(ID_MOVE_TO_TOP));
    EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"02", "01"}));
    EXPECT_EQ(Column(d, 4), (std::vector<std::string>{b, a}));
    // A title with a colon pair and a line break is stored in the file's form.
    ChapterRows(d).Retitle(1, "a::x\r\ny");
    d.SetDlgItemText(IDC_BOOK_TITLE, G(u8"新书"));
    // The untitled project asks for a name.
    ui.ExpectSaveFile(saved);
    ASSERT_TRUE(d.OnCommand(ID_SAVE_PROJECT));
    EXPECT_EQ(ui.FileRequests().back().defaultExt, "proj");
    EXPECT_FALSE(d.Project().IsModified());
    EXPECT_EQ(U(d.GetWindowText()), "手机小说生成器 Quillo Creater - book.proj");
    EXPECT_EQ(U(d.GetDlgItemText(IDC_PROJECT_STATUS)), "工程文件: < " + U(saved) + " > 已保存...");
    EXPECT_EQ(d.GetDlgItemText(IDC_PROJECT_GROUP), saved);

    const ChapterList records = Load(saved);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Title, "b");
    EXPECT_EQ(records[0].FileName, b);
    EXPECT_EQ(records[0].OrigPath, b);
    EXPECT_EQ(records[0].Index, 1);
    EXPECT_EQ(records[0].FileSize, 512);
    EXPECT_EQ(records[1].Title, "a[=3A]xy");
    EXPECT_EQ(records[1].OrigTitle, "a[=3A]xy");
    EXPECT_EQ(records[1].Index, 2);
    EXPECT_EQ(records[1].FileSize, 1536);
    EXPECT_EQ(std::string(records[1].UpdateTime).size(), 15u);

    // Reopened: numbered afresh, in the saved order, each row with its record.
    ASSERT_EQ(d.OpenProject(saved), ProjectLoad::Loaded);
    EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"01", "02"}));
    EXPECT_EQ(Column(d, 4), (std::vector<std::string>{b, a}));
    EXPECT_EQ(d.GetDlgItemText(IDC_BOOK_TITLE), G(u8"新书"));
    ASSERT_NE(d.Project().Record(1), nullptr);
    EXPECT_EQ(d.Project().Record(1)->FileName, a);
    // A second save writes the records as they are, without asking for a name.
    d.Project().SetModified(1);
    ASSERT_TRUE(d.OnCommand(ID_SAVE_PROJECT));
    EXPECT_EQ(Load(saved)[1].Title, "a[=3A]xy");
    d.OnFileExit();
  });
}

TEST_F(ProjectCommandsTest, FailedSaveKeepsTheOldFileAndTheModifiedState) {
  const std::string path = WriteProject();
  const std::string before = qt_test::ReadAll(path);
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  Run(dlg, [&](CQuilloJarDlg& d) {
    ui.ExpectOpenFiles({home.Join("c1.txt")});
    d.OnCommand(ID_ADD_FILES);
    // Every write beyond a few bytes fails, as on a full or unwritable disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    ui.ExpectMessage([](const fw::MessageRequest& r) {
      EXPECT_NE(U(r.text).find("工程文件保存失败"), std::string::npos) << U(r.text);
      return fw::IDOK;
    });
    const bool ran = d.OnCommand(ID_SAVE_PROJECT);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(d.Project().IsModified());
    EXPECT_EQ(U(d.GetDlgItemText(IDC_PROJECT_STATUS)).find("已保存"), std::string::npos);
    EXPECT_EQ(qt_test::ReadAll(path), before);
    // The exit button does not close over a failed save either.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    ui.ExpectMessage(fw::IDOK);
    ui_test::Click(Peer(d).m_btnExit);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(d.IsEnded());
    EXPECT_EQ(qt_test::ReadAll(path), before);
    // Once the disk takes it, the exit button saves and closes.
    ui_test::Click(Peer(d).m_btnExit);
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(Load(path).size(), 3u);
}

TEST_F(ProjectCommandsTest, DamagedOrForeignFilesKeepTheOpenProject) {
  const std::string good = WriteProject();
  std::string binary = qt_test::ReadAll(good);
  const struct {
    const char* name;
    std::string bytes;
    ProjectLoad load;
    const char* message;
  } cases[] = {
      {"cut.proj", binary.substr(0, binary.size() - 20), ProjectLoad::Unreadable,
       "不能读取工程文件：工程文件已经损坏(记录的位置或长度超出文件)。"},
      {"magic.proj", "Qu1llo" + binary.substr(6), ProjectLoad::NotAProject, "不是工程文件"},
      {"notes.proj", "just some notes\r\nno project here\r\n", ProjectLoad::NotAProject, "不是工程文件"},
      {"readme.txt", "[HEADER_BEGIN]\r\nBOOK_NAME=x\r\n[HEADER_END]\r\n", ProjectLoad::NotAProject, "不是工程文件"},
      {"empty.index", "", ProjectLoad::NotAProject, "不是工程文件"},
      {"broken.qupak", "PK\x03\x04 not an archive", ProjectLoad::Unreadable,
       "不能读取工程文件：工程包已经损坏，不能读出其中的index.ppr。"},
      {"missing.proj", "", ProjectLoad::Unreadable, "不能读取工程文件：文件不存在。"},
  };
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(good);
  Run(dlg, [&](CQuilloJarDlg& d) {
    d.SetDlgItemText(IDC_BOOK_TITLE, "typed");
    d.Project().SetModified(1);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string path = home.Join(c.name);
      if (std::string(c.name) != "missing.proj") qt_test::WriteAll(path, c.bytes);
      ui.ExpectMessage([&](const fw::MessageRequest& r) {
        EXPECT_NE(U(r.text).find(c.message), std::string::npos) << U(r.text);
        return fw::IDOK;
      });
      EXPECT_EQ(d.OpenProject(path), c.load);
      EXPECT_EQ(d.Project().Settings().ProjectPath, good);
      EXPECT_EQ(Column(d, 3).size(), 2u);
      EXPECT_EQ(d.Project().Count(), 2);
      EXPECT_EQ(d.GetDlgItemText(IDC_BOOK_TITLE), "typed");
      EXPECT_TRUE(d.Project().IsModified());
      EXPECT_EQ(U(d.GetWindowText()), "Quillo ruzoz  - a.proj");
    }
    // The text-project form without the magic still opens.
    const std::string text = home.Join("text.proj");
    qt_test::WriteAll(text, "[HEADER_BEGIN]\r\nBOOK_NAME=T\r\n[HEADER_END]\r\n[HREFURL_BEGIN]\r\nt1::u::c1.txt\r\n[HREFURL_END]\r\n");
    EXPECT_EQ(d.OpenProject(text), ProjectLoad::Loaded);
    EXPECT_EQ(Column(d, 3), std::vector<std::string>{"t1"});
    d.OnFileExit();
  });
}

TEST_F(ProjectCommandsTest, ReplacingAModifiedProjectAsksFirst) {
  const std::string other = WriteProject("other.proj");
  const std::string current = WriteProject("current.proj");
  struct Case {
    const char* name;
    int answer;          // to "save?"
    bool saveSucceeds;   // when saved
    bool opened;
  } cases[] = {
      {"cancel", fw::IDCANCEL, true, false},
      {"no: dropped", fw::IDNO, true, true},
      {"yes: saved", fw::IDYES, true, true},
      {"yes, save fails", fw::IDYES, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProject("current.proj");
    CQuilloJarDlg dlg(program);
    dlg.SetCommandLineProject(current);
    Run(dlg, [&](CQuilloJarDlg& d) {
      d.SetDlgItemText(IDC_BOOK_TITLE, "edited");
      d.Project().SetModified(1);
      ui.ExpectMessage([&](const fw::MessageRequest& r) {
        EXPECT_EQ(r.style & 0x0F, fw::MB_YESNOCANCEL);
        return c.answer;
      });
      if (c.answer == fw::IDYES && !c.saveSucceeds) {
        // The project's folder has gone: the save cannot be written.
        d.Project().Settings().ProjectPath = home.Join("gone/current.proj");
        ui.ExpectMessage(fw::IDOK);
      }
      if (c.opened) ui.ExpectOpenFiles({other}, true);
      d.OnCommand(ID_OPEN_PROJECT);
      EXPECT_EQ(d.Project().Settings().ProjectPath == other, c.opened);
      EXPECT_EQ(d.Project().IsReadOnly(), c.opened);
      EXPECT_EQ(d.Project().IsModified(), !c.opened);
      if (c.opened) {
        EXPECT_FALSE(d.GetDlgItem(ID_ADD_FILES)->isEnabled());
        EXPECT_FALSE(d.IsCommandEnabled(ID_ADD_DIRECTORY));
        EXPECT_FALSE(d.IsCommandEnabled(ID_SAVE_PROJECT));
      }
      d.OnFileExit();
    });
    CBookSettings s;
    s.ProjectPath = current;
    ChapterList chapters;
    s.LoadProject(chapters);
    EXPECT_EQ(s.BookTitle, c.answer == fw::IDYES && c.saveSucceeds ? "edited" : G(u8"旧书"));
  }
}

TEST_F(ProjectCommandsTest, ReadOnlyFormsAreSavedBesideThemAsProjAndAnExistingOneIsNotOverwrittenUnasked) {
  // A chapter-list file and a package (whose archive holds more than the project).
  const std::string index = home.Join("list.index");
  qt_test::WriteAll(index, "BEGIN::WEBHARVEST::\r\nBOOKNAME=Book;http://127.0.0.1/;host\r\nt1:c1.txt\r\nEND::WEBHARVEST\r\n");
  const std::string pak = home.Join("book.qupak");
  {
    plat::zip::ZipWriter zip;
    ASSERT_TRUE(zip.Create(pak));
    ASSERT_TRUE(zip.AddFromMemory("index.ppr", "[HEADER_BEGIN]\r\nBOOK_NAME=pak\r\n[HEADER_END]\r\n"
                                               "[HREFURL_BEGIN]\r\nt1::u1::c1.txt\r\n[HREFURL_END]\r\n"));
    ASSERT_TRUE(zip.AddFromMemory("c1.txt", "chapter text"));
    ASSERT_TRUE(zip.Close());
  }
  for (const auto& [source, name] : {std::pair{index, "list.proj"}, std::pair{pak, "book.proj"}}) {
    SCOPED_TRACE(name);
    const std::string original = qt_test::ReadAll(source);
    const std::string proj = home.Join(name);
    qt_test::WriteAll(proj, "keep me");
    CQuilloJarDlg dlg(program);
    dlg.SetCommandLineProject(source);
    Run(dlg, [&](CQuilloJarDlg& d) {
      ui.ExpectMessage(fw::IDNO);
      EXPECT_EQ(d.SaveProject(), CQuilloJarDlg::SaveResult::NotSaved);
      EXPECT_EQ(qt_test::ReadAll(proj), "keep me");
      EXPECT_EQ(d.Project().Settings().ProjectPath, source);
      ui.ExpectMessage([](const fw::MessageRequest& r) {
        EXPECT_EQ(r.style & 0x0F, fw::MB_YESNO);
        return fw::IDYES;
      });
      EXPECT_EQ(d.SaveProject(), CQuilloJarDlg::SaveResult::Saved);
      EXPECT_EQ(d.Project().Settings().ProjectPath, proj);
      EXPECT_EQ(U(d.GetWindowText()), std::string("手机小说生成器 Quillo Creater - ") + name);
      d.OnFileExit();
    });
    EXPECT_EQ(qt_test::ReadAll(source), original);
    EXPECT_EQ(Load(proj).size(), 1u);
  }
  // A ".prbk" project is saved under its own name.
  const std::string backup = home.Join("b.prbk");
  WriteProjectFile(backup, CBookSettings(), ChapterList(1));
  CQuilloJarDlg second(program);
  second.SetCommandLineProject(backup);
  Run(second, [&](CQuilloJarDlg& d) {
    EXPECT_EQ(d.SaveProject(), CQuilloJarDlg::SaveResult::Saved);
    EXPECT_EQ(d.Project().Settings().ProjectPath, backup);
    d.OnFileExit();
  });
}

TEST_F(ProjectCommandsTest, TitleFollowsTheFileNameUntilEdited) {
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    auto* title = d.Item<QLineEdit>(IDC_BOOK_TITLE);
    auto* file = d.Item<QLineEdit>(IDC_FILE_NAME);
    title->clear();
    file->clear();
    d.Project().SetModified(0);
    ui_test::TypeText(file, QStringLiteral("ab:c?"));
    EXPECT_EQ(d.GetDlgItemText(IDC_FILE_NAME), "ab_c_");
    EXPECT_EQ(d.GetDlgItemText(IDC_BOOK_TITLE), "ab_c_");
    EXPECT_TRUE(d.Project().IsModified());
    // A title of another beginning stays as typed.
    title->clear();
    ui_test::TypeText(title, QStringLiteral("X"));
    ui_test::TypeText(file, QStringLiteral("d"));
    EXPECT_EQ(d.GetDlgItemText(IDC_BOOK_TITLE), "X");
    EXPECT_EQ(d.GetDlgItemText(IDC_FILE_NAME), "ab_c_d");
    // A title that is the file name's beginning follows again.
    title->setText(QStringLiteral("ab"));
    ui_test::TypeText(file, QStringLiteral("e"));
    EXPECT_EQ(d.GetDlgItemText(IDC_BOOK_TITLE), "ab_c_de");
    d.OnFileExit();
  });
}

TEST_F(ProjectCommandsTest, ExitSavesTheEditsThroughTheSaveCommand) {
  const std::string path = WriteProject();
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  Run(dlg, [&](CQuilloJarDlg& d) {
    ui_test::TypeText(d.Item<QLineEdit>(IDC_BOOK_TITLE), QStringLiteral("Z"));
    ui_test::Click(Peer(d).m_btnExit);
    EXPECT_TRUE(d.IsEnded());
  });
  CBookSettings s;
  s.ProjectPath = path;
  ChapterList chapters;
  ASSERT_EQ(s.LoadProject(chapters), 1);
  EXPECT_EQ(s.BookTitle, G(u8"旧书") + "Z");
  EXPECT_EQ(s.JarBookTitle, G(u8"旧书") + "Z");
}

TEST_F(ProjectCommandsTest, NewProjectStartsEmptyFromTheCurrentProjectsSettings) {
  const std::string path = WriteProject();
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  Run(dlg, [&](CQuilloJarDlg& d) {
    d.Project().Settings().LocationUrl = "http://127.0.0.1/book/";
    d.Project().Settings().Intro = "intro";
    d.Project().Settings().Rules.clear();
    ui.ExpectDialog([&](fw::CDialog& nd) {
      auto& n = dynamic_cast<CNewProjectDlg&>(nd);
      EXPECT_EQ(n.GetDlgItemText(IDC_NEW_DIRECTORY) + "a.proj", path);
      EXPECT_EQ(n.GetDlgItemText(IDC_NEW_FILE_NAME), "");
      EXPECT_EQ(n.settings.Intro, "");
      EXPECT_EQ(n.settings.LocationUrl, "http://127.0.0.1/book/");
      n.SetDlgItemText(IDC_NEW_FILE_NAME, "fresh");
      n.SetDlgItemText(IDC_NEW_TITLE, G(u8"新书"));
      ui_test::Click(n.GetDlgItem(fw::IDOK));
    });
    ASSERT_TRUE(d.OnCommand(ID_NEW_PROJECT));
    EXPECT_EQ(d.Project().Settings().ProjectPath, home.Join("fresh.proj"));
    EXPECT_EQ(d.Project().Count(), 0);
    EXPECT_EQ(d.Project().Count(), 0);
    EXPECT_EQ(d.GetDlgItemText(IDC_BOOK_TITLE), G(u8"新书"));
    EXPECT_EQ(d.GetDlgItemText(IDC_FILE_NAME), "fresh");
    EXPECT_EQ(U(d.GetWindowText()), "手机小说生成器 Quillo Creater - fresh.proj");
    EXPECT_FALSE(d.Project().IsModified());
    EXPECT_EQ(d.Project().Settings().Rules, program.Schemes.CurrentRules());
    EXPECT_FALSE(plat::fs::Exists(home.Join("fresh.proj")));
    d.OnFileExit();
  });
}

TEST_F(ProjectCommandsTest, ConfigurationTakesTheDialogsSettingsAndTheDefaultsFollow) {
  for (const bool emptyDefaults : {true, false}) {
    SCOPED_TRACE(emptyDefaults);
    CQuilloJarDlg dlg(program);
    Run(dlg, [&](CQuilloJarDlg& d) {
      program.Config.Producers = emptyDefaults ? "" : "kept";
      d.SetDlgItemText(IDC_BOOK_TITLE, "T");
      // Cancel changes nothing.
      ui.ExpectDialog([](fw::CDialog& s) { s.EndDialog(fw::IDCANCEL); });
      EXPECT_EQ(d.OnConfig(), fw::IDCANCEL);
      EXPECT_FALSE(d.Project().IsModified());
      ui.ExpectDialog([](fw::CDialog& s) {
        auto& settings = dynamic_cast<CProjectSettingsDlg&>(s);
        EXPECT_EQ(settings.settings.BookTitle, "T");
        settings.settings.JarLength = 32000;
        settings.settings.Producers = "me";
        settings.settings.FixText = 0;
        settings.settings.BookFileName = "F";
        s.EndDialog(fw::IDOK);
      });
      EXPECT_EQ(d.OnConfig(), fw::IDOK);
      EXPECT_TRUE(d.Project().IsModified());
      EXPECT_EQ(d.Project().Settings().JarLength, 32000);
      EXPECT_EQ(d.GetDlgItemText(IDC_FILE_NAME), "F");
      EXPECT_EQ(program.Config.JarLength, 32000);
      EXPECT_EQ(program.Config.FixText, 1) << "per project";
      EXPECT_EQ(program.Config.Producers, emptyDefaults ? "me" : "kept");
      EXPECT_NE(qt_test::ReadAll(store.ConfigIni).find("JarLength=32000"), std::string::npos);
      d.OnFileExit();
    });
  }
}

TEST_F(ProjectCommandsTest, IntroductionKeepsCrLfLineEnds) {
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    d.Project().Settings().Intro = "one\r\ntwo";
    ui.ExpectDialog([](fw::CDialog& i) {
      auto* edit = i.Item<QPlainTextEdit>(IDC_INTRO_TEXT);
      EXPECT_EQ(edit->toPlainText(), QStringLiteral("one\ntwo"));
      edit->moveCursor(QTextCursor::End);
      ui_test::TypeText(edit, QStringLiteral("\rthree"));
      ui_test::Click(i.GetDlgItem(fw::IDOK));
    });
    ASSERT_TRUE(d.OnCommand(ID_EDIT_INTRODUCTION));
    EXPECT_EQ(d.Project().Settings().Intro, "one\r\ntwo\r\nthree");
    EXPECT_TRUE(d.Project().IsModified());
    d.OnFileExit();
  });
}

TEST_F(ProjectCommandsTest, DesktopCommandsOpenOnlyWhatTheyMay) {
  const std::string dir = plat::fs::ModuleDir();
  const std::string updater = dir + "Updrift.exe";
  plat::fs::RemoveFile(updater);
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    d.OnCommand(ID_HELP_MAKER);
    d.OnCommand(ID_HELP_DOWNLOADER);
    d.OnCommand(ID_VISIT_HOME_PAGE);
    for (const char* url : {"http://127.0.0.1/novel/", "file:///etc/passwd", "-e x", "javascript:alert(1)"}) {
      d.Project().Settings().LocationUrl = url;
      d.OnCommand(ID_OPEN_SOURCE_URL);
    }
    d.OnCommand(ID_ONLINE_UPGRADE);  // no updater: nothing starts
    qt_test::WriteAll(updater, "#!/bin/sh\n");
    d.OnCommand(ID_ONLINE_UPGRADE);
    plat::fs::RemoveFile(updater);
    d.OnFileExit();
  });
  const std::vector<std::string> expected = {
      "file " + dir + G(u8"使用说明.htm"),
      "file " + dir + G(u8"QuilloGet使用说明.htm"),
      std::string("url ") + kDefaultHomePageUrl,
      "url http://127.0.0.1/novel/",
      "start " + updater,
  };
  EXPECT_EQ(ui.DesktopCalls(), expected);
}

}  // namespace

namespace {

// A project file title as the user named it: extension in upper case.
TEST_F(ProjectCommandsTest, AProjectWithAnUpperCaseExtensionIsSavedUnderItsOwnName) {
  const std::string path = WriteProject("Book.PROJ");
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  Run(dlg, [&](CQuilloJarDlg& d) {
    ui_test::TypeText(d.Item<QLineEdit>(IDC_BOOK_TITLE), QStringLiteral("Z"));
    EXPECT_EQ(d.SaveProject(), CQuilloJarDlg::SaveResult::Saved);
    EXPECT_EQ(d.Project().Settings().ProjectPath, path);
    EXPECT_EQ(d.GetDlgItemText(IDC_PROJECT_GROUP), path);
    d.OnFileExit();
  });
  EXPECT_FALSE(plat::fs::Exists(home.Join("Book.proj"))) << "no second file beside it";
  CBookSettings s;
  s.ProjectPath = path;
  ChapterList chapters;
  ASSERT_EQ(s.LoadProject(chapters), 1);
  EXPECT_EQ(s.BookTitle, G(u8"旧书") + "Z");
}

// A failed write says why, in the writer's words.
TEST_F(ProjectCommandsTest, AFailedSaveSaysWhy) {
  const std::string path = WriteProject();
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  Run(dlg, [&](CQuilloJarDlg& d) {
    struct Case {
      std::string path;
      const char* reason;
    } cases[] = {
        {home.Join("gone/a.proj"), "目录不存在。"},
        {home.Join("dir.proj"), "已经有一个同名的目录。"},
    };
    ASSERT_TRUE(plat::fs::MakeDir(home.Join("dir.proj")));
    for (const Case& c : cases) {
      d.Project().Settings().ProjectPath = c.path;
      ui.ExpectMessage([&](const fw::MessageRequest& r) {
        EXPECT_EQ(U(r.text), "工程文件保存失败:\n" + U(c.path) + "\n" + c.reason + "\n原来的文件没有改动。");
        return fw::IDOK;
      });
      EXPECT_EQ(d.SaveProject(), CQuilloJarDlg::SaveResult::Failed);
    }
    d.OnFileExit();
  });
}

// New saves a modified project without a question, through the save command (the two
// edits go in); a cancelled name or a failed write stops it with the project kept.
TEST_F(ProjectCommandsTest, NewSavesAModifiedProjectFirstWithoutAsking) {
  struct Case {
    const char* name;
    bool untitled;       // the project has no file yet: a name is asked for (and cancelled)
    bool writeFails;
    bool newRuns;
  } cases[] = {
      {"saved, then new", false, false, true},
      {"name cancelled", true, false, false},
      {"write fails", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteProject();
    CQuilloJarDlg dlg(program);
    if (!c.untitled) dlg.SetCommandLineProject(path);
    Run(dlg, [&](CQuilloJarDlg& d) {
      ui_test::TypeText(d.Item<QLineEdit>(IDC_BOOK_TITLE), QStringLiteral("Z"));
      ASSERT_TRUE(d.Project().IsModified());
      const std::string before = d.Project().Settings().ProjectPath;
      if (c.untitled) ui.ExpectSaveFile(std::nullopt);
      if (c.writeFails) {
        d.Project().Settings().ProjectPath = home.Join("gone/a.proj");
        ui.ExpectMessage(fw::IDOK);
      }
      if (c.newRuns) ui.ExpectDialog([](fw::CDialog& nd) { ui_test::Click(nd.GetDlgItem(fw::IDCANCEL)); });
      d.OnCommand(ID_NEW_PROJECT);
      EXPECT_EQ(d.Project().IsModified(), !c.newRuns);
      if (!c.writeFails) {
        EXPECT_EQ(d.Project().Settings().ProjectPath, before);
      }
      d.OnFileExit();
    });
    CBookSettings s;
    s.ProjectPath = path;
    ChapterList chapters;
    ASSERT_EQ(s.LoadProject(chapters), 1);
    EXPECT_EQ(s.BookTitle, c.newRuns ? G(u8"旧书") + "Z" : G(u8"旧书"));
  }
}

// Started from a terminal in a checkout, the choosers of a window start in the default book
// folder (which proposing does not make), never in the working folder; once the user chose in
// one of them, the next window's choosers start where that choice was made. The untitled
// project keeps its name.
TEST_F(ProjectCommandsTest, ChoosersStartWhereTheLastChoiceWasMadeNeverInTheWorkingFolder) {
  ui_test::StartedFromATerminal started;
  const std::string there = home.Join(G(u8"文本"));
  ASSERT_TRUE(plat::fs::MakeDirs(there));
  qt_test::WriteAll(there + "/a.txt", "a");
  struct Case {
    const char* name;
    std::function<void(CQuilloJarDlg&)> choose;  // expects the chooser, answers it in there
    std::string proposed;                        // after the folder: the name proposed
  } cases[] = {
      {"add folder",
       [&](CQuilloJarDlg& d) {
         ui.ExpectFolder(there);
         d.OnCommand(ID_ADD_DIRECTORY);
       },
       ""},
      {"add files",
       [&](CQuilloJarDlg& d) {
         ui.ExpectOpenFiles({there + "/a.txt"});
         d.OnCommand(ID_ADD_FILES);
       },
       ""},
      {"save untitled",
       [&](CQuilloJarDlg& d) {
         ui.ExpectSaveFile(there + "/book.proj");
         d.Project().SetModified();
         d.OnCommand(ID_SAVE_PROJECT);
       },
       G(u8"/未命名.proj")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::SetChooserFolder({});  // as at a program's start
    for (const std::string& folder : {started.BookFolder(), there}) {
      CQuilloJarDlg dlg(program);
      Run(dlg, [&](CQuilloJarDlg& d) {
        c.choose(d);
        EXPECT_TRUE(ui.AllTaken());
        EXPECT_EQ(ui.FileRequests().back().initialPath, folder + c.proposed);
        d.OnFileExit();
      });
    }
  }
  EXPECT_FALSE(plat::fs::Exists(started.BookFolder())) << "proposing makes nothing";
}

// The exit button saves whatever the modified state: an opened chapter-list file becomes its
// ".proj", an untitled project asks for a name (cancelling still exits).
TEST_F(ProjectCommandsTest, ExitSavesAnUnmodifiedProjectToo) {
  const std::string index = home.Join("list.index");
  qt_test::WriteAll(index, "BEGIN::WEBHARVEST::\r\nBOOKNAME=Book;http://127.0.0.1/;host\r\nt1:c1.txt\r\nEND::WEBHARVEST\r\n");
  CQuilloJarDlg opened(program);
  opened.SetCommandLineProject(index);
  Run(opened, [&](CQuilloJarDlg& d) {
    ASSERT_FALSE(d.Project().IsModified());
    ui_test::Click(Peer(d).m_btnExit);
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(Load(home.Join("list.proj")).size(), 1u);

  CQuilloJarDlg untitled(program);
  Run(untitled, [&](CQuilloJarDlg& d) {
    ASSERT_FALSE(d.Project().IsModified());
    ui.ExpectSaveFile(std::nullopt);
    ui_test::Click(Peer(d).m_btnExit);
    EXPECT_TRUE(d.IsEnded());
  });
}

}  // namespace

namespace {

// Two windows on one project: the other window saves after this one opened it. Every write
// of this window (save, exit button, the save before a new project or a build) asks before
// replacing the other's file, with the answer that keeps it as the one Enter gives, and each
// answer does what it says: yes writes this window's project, no keeps the file on disk (the
// exit button then still closes), cancel on the exit button keeps the window.
TEST_F(ProjectCommandsTest, AProjectSavedByAnotherWindowIsReplacedOnlyWhenTheUserSaysSo) {
  enum class Command { Save, Exit, New, Build };
  struct Case {
    const char* name;
    Command command;
    int answer;
    bool written;  // this window's project replaced the other's
    bool ended;
  } cases[] = {
      {"save, yes", Command::Save, fw::IDYES, true, false},
      {"save, no", Command::Save, fw::IDNO, false, false},
      {"exit, yes", Command::Exit, fw::IDYES, true, true},
      {"exit, no", Command::Exit, fw::IDNO, false, true},
      {"exit, cancel", Command::Exit, fw::IDCANCEL, false, false},
      {"new, no", Command::New, fw::IDNO, false, false},
      {"build, no", Command::Build, fw::IDNO, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteProject();
    CQuilloJarDlg dlg(program);
    dlg.SetCommandLineProject(path);
    std::string others;
    Run(dlg, [&](CQuilloJarDlg& d) {
      // The other window adds a chapter and saves.
      ChapterList three = Load(path);
      three.push_back(three.back());
      three.back().Title = G(u8"第3章");
      CBookSettings s;
      s.BookTitle = G(u8"旧书");
      WriteProjectFile(path, s, three);
      others = qt_test::ReadAll(path);

      // The build's project settings come first.
      if (c.command == Command::Build) ui.ExpectDialog([](fw::CDialog& settings) { settings.EndDialog(fw::IDOK); });
      ui.ExpectMessage([&](const fw::MessageRequest& r) {
        EXPECT_NE(U(r.text).find("已被修改"), std::string::npos) << U(r.text);
        EXPECT_NE(r.text.find(path), std::string::npos) << "names the file";
        EXPECT_EQ(r.style & 0x0F, c.command == Command::Exit ? fw::MB_YESNOCANCEL : fw::MB_YESNO);
        // Enter keeps the other window's save: 否, and at the exit button 取消, which keeps this
        // window's project open too.
        EXPECT_EQ(fw::DefaultAnswer(r.style), c.command == Command::Exit ? fw::IDCANCEL : fw::IDNO);
        return c.answer;
      });
      switch (c.command) {
        case Command::Save:
          d.Project().SetModified();
          d.OnCommand(ID_SAVE_PROJECT);
          EXPECT_EQ(d.Project().IsModified(), !c.written);
          break;
        case Command::Exit:
          ui_test::Click(Peer(d).m_btnExit);
          break;
        case Command::New:
          d.Project().SetModified();
          d.OnCommand(ID_NEW_PROJECT);  // stops: no new-project dialog
          EXPECT_EQ(d.Project().Settings().ProjectPath, path);
          break;
        case Command::Build:
          d.OnCommand(ID_BUILD_TXT);
          EXPECT_EQ(d.Session().Job(), book::JobState::Idle) << "no job on a file the window does not show";
          EXPECT_FALSE(d.IsWorkerRunning());
          break;
      }
      EXPECT_TRUE(ui.AllTaken());
      EXPECT_EQ(d.IsEnded(), c.ended);
      if (!d.IsEnded()) d.OnFileExit();
    });
    if (c.written) {
      EXPECT_EQ(Load(path).size(), 2u);
    } else {
      EXPECT_EQ(qt_test::ReadAll(path), others);
    }
  }
}

// The same question in Qt's own message box: Enter, the key a user presses without reading,
// keeps the other window's save, at the save command and at the exit button (which then
// keeps the window open too).
TEST_F(ProjectCommandsTest, EnterAtTheQuestionKeepsTheOtherWindowsSave) {
  for (const bool exit : {false, true}) {
    SCOPED_TRACE(exit ? "exit" : "save");
    const std::string path = WriteProject();
    CQuilloJarDlg dlg(program);
    dlg.SetCommandLineProject(path);
    Run(dlg, [&](CQuilloJarDlg& d) {
      CBookSettings s;
      s.BookTitle = G(u8"另一个窗口的书");
      WriteProjectFile(path, s, Load(path));
      const std::string others = qt_test::ReadAll(path);
      QString asked;
      {
        const auto enter = ui_test::AnswerModal<QMessageBox>(
            "question before replacing the other save",
            [&asked, exit](QMessageBox& box) {
              asked = box.text();
              ui_test::SaveArtefact(box.grab().toImage(), exit ? "maker_question_other_save_exit" : "maker_question_other_save");
              QWidget* focused = box.focusWidget();
              QTest::keyClick(focused ? focused : &box, Qt::Key_Return);
            },
            nullptr);
        fw::IPrompts* scripted = fw::SetPrompts(nullptr);  // Qt's own message box
        d.Project().SetModified();
        if (exit) {
          ui_test::Click(Peer(d).m_btnExit);
        } else {
          d.OnCommand(ID_SAVE_PROJECT);
        }
        fw::SetPrompts(scripted);
      }
      EXPECT_TRUE(asked.contains(QString::fromUtf8(u8"已被修改"))) << asked.toStdString();
      EXPECT_EQ(qt_test::ReadAll(path), others);
      EXPECT_TRUE(d.Project().IsModified());
      EXPECT_FALSE(d.IsEnded());
      d.OnFileExit();
    });
  }
}

}  // namespace
