// The chapter download dialog: five of seven links ticked, a run against a loopback site,
// the project's records and the summary, Enter during a run, the close warning, the
// question before "重下载" overwrites a changed project, a project that cannot be written,
// and opening the project. Screenshots during and after the run are kept as artefacts.
#include <gtest/gtest.h>
#include <algorithm>
#include <unistd.h>

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QPushButton>

#include "book_engine/project_files/project_file.h"
#include "downloader_app/chapter_download_dlg.h"
#include "downloader_app/downloader_resources.h"
#include "downloader_app/x_list_ctrl.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "platform/registry/program_paths.h"
#include "platform/registry/registry.h"
#include "tests/downloader_core/chapter_site.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace dlapp;
using namespace res;
using namespace get_test;
using qt_test::G;

namespace {

class ChapterDownloadDlgTest : public ui_test::UiTest {
 protected:
  ChapterDownloadDlgTest() {
    for (int i = 0; i < 7; ++i) {
      paths.push_back("/book/" + std::to_string(i) + ".htm");
      urls.push_back(site.Url(paths.back()));
      titles.push_back(G(u8"第") + std::to_string(i + 1) + G(u8"章 风起"));
      bodies.push_back(std::string(3000 + 100 * i, 'a' + i));
      site.Set(paths.back(), Answer::Page, bodies.back());
    }
  }
  std::string Label(fw::CDialog& d, int id) { return d.GetDlgItemText(id); }
  static std::string StatusOf(CChapterDownloadDlg& dlg, int row) {
    return dlg.List()->GetCellText(row, kStatusColumn);
  }
  bool WaitRunOver(CChapterDownloadDlg& dlg) {
    return ui_test::WaitUntil([&] { return !dlg.Scheduler().Running(); }, std::chrono::seconds(30));
  }

  qt_test::TestHome home;
  // No desktop association for project files here: xdg-mime finds none.
  qt_test::ScopedEnv dataHome{"XDG_DATA_HOME", home.Join("share")};
  qt_test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.Join("config")};
  qt_test::ScopedEnv dataDirs{"XDG_DATA_DIRS", home.Join("none")};
  ChapterSite site;
  std::vector<std::string> paths, urls, titles, bodies;
};

TEST_F(ChapterDownloadDlgTest, FiveOfSevenTickedRunWritesTheProjectAndReruns) {
  site.Set(paths[3], Answer::NotFound);             // a final failure
  site.Set(paths[0], Answer::HalfThenHold, bodies[0]);  // shows its bar until the site opens
  CChapterDownloadDlg dlg(urls, titles, "http://www.book.example/list.htm", G(u8"风起 目录"), G(u8"风起"));
  ui.ExpectDialog([&](fw::CDialog& d) {
    CXListCtrl& list = *dlg.List();
    ASSERT_EQ(list.GetRowCount(), 7);
    EXPECT_EQ(d.GetWindowText(), G(u8"QuilloGet V1.00 - 风起"));
    EXPECT_EQ(list.GetHeaderImage(kTitleColumn), 2);
    EXPECT_EQ(list.GetCellTextColour(0, kUrlColumn), 0x80001C);
    EXPECT_EQ(list.GetCellText(0, kStatusColumn), "  no link...");
    EXPECT_FALSE(d.GetDlgItem(IDC_CHAPTERS_OPEN_PROJECT)->isEnabled());
    EXPECT_FALSE(d.GetDlgItem(IDC_CHAPTERS_BACK)->isEnabled());
    EXPECT_FALSE(d.GetDlgItem(IDC_CHAPTERS_VIEW)->isVisible());
    EXPECT_EQ(Label(d, IDC_CHAPTERS_STATUS), G(u8"当前选定 7 个链接文件准备下载"));
    // Rows 2 and 5 unticked by the user.
    for (int row : {2, 5}) ui_test::Click(list.viewport(), list.CellRect(row, kTitleColumn).center());
    EXPECT_EQ(list.GetHeaderImage(kTitleColumn), 1);
    EXPECT_EQ(Label(d, IDC_CHAPTERS_STATUS), G(u8"当前选定 5 个链接文件准备下载"));

    // The chosen title has a ";": the paths get "_", the book title keeps it.
    ui.ExpectSaveFile(home.Join("Sw;ord"));
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    EXPECT_EQ(dlg.m_strProjectPath, home.Join("Sw_ord.proj"));
    EXPECT_TRUE(dlg.Scheduler().Busy());
    EXPECT_EQ(d.GetDlgItem(fw::IDCANCEL)->property("text").toString(), fw::Qs(G(u8"中止")));
    EXPECT_FALSE(d.GetDlgItem(fw::IDOK)->isEnabled());
    EXPECT_EQ(Label(d, IDC_CHAPTERS_STATUS), G(u8"开始下载，共005个文件正在下载 ... "));
    EXPECT_EQ(list.GetCellText(2, kStatusColumn), G(u8" 未连接"));

    // Enter during the run changes nothing.
    d.OnCommand(fw::IDOK);
    EXPECT_EQ(dlg.Scheduler().Tasks().size(), 5u);
    // Closing the window during the run is refused with a warning.
    ui.ExpectMessage([](const fw::MessageRequest& m) {
      EXPECT_EQ(m.caption, G(u8"警告!现在不能关闭程序"));
      EXPECT_EQ(m.style, fw::MB_OK | fw::MB_ICONWARNING);
      return fw::IDOK;
    });
    d.close();
    EXPECT_FALSE(d.IsEnded());

    ASSERT_TRUE(ui_test::WaitUntil([&] { return list.GetCellProgress(0, kUrlColumn) > 0; }));
    ui_test::SaveArtefact(ui_test::Render(d), "chapter_download_running");
    site.Open();
    ASSERT_TRUE(WaitRunOver(dlg));
    ui_test::SaveArtefact(ui_test::Render(d), "chapter_download_done");

    EXPECT_EQ(Label(d, IDC_CHAPTERS_STATUS), G(u8"共005个文件下载,成功004,存在未下载00,失败001"));
    EXPECT_EQ(d.GetDlgItem(fw::IDOK)->property("text").toString(), fw::Qs(G(u8"重下载")));
    EXPECT_EQ(d.GetDlgItem(fw::IDCANCEL)->property("text").toString(), fw::Qs(G(u8"退出")));
    EXPECT_TRUE(d.GetDlgItem(IDC_CHAPTERS_OPEN_PROJECT)->isEnabled());
    EXPECT_EQ(list.GetCellText(0, kStatusColumn), G(u8"下载成功"));
    EXPECT_EQ(list.GetCellText(2, kStatusColumn), G(u8" 未连接"));
    EXPECT_EQ(list.GetCellToolTip(1, kStatusColumn), G(u8"下载成功"));
    EXPECT_EQ(list.GetCellTextColour(3, kUrlColumn), 0x0000FF);

    // The project: five chapters numbered over the ticked rows, with their outcomes.
    book::CBookSettings settings;
    book::ChapterList chapters;
    book::CProjectFile file;
    ASSERT_TRUE(file.ReadProject(home.Join("Sw_ord.proj"), settings, chapters));
    EXPECT_EQ(settings.BookTitle, "Sw;ord");
    EXPECT_EQ(settings.JarBookTitle, "Sw;ord");
    EXPECT_EQ(settings.BookAuthor, "www.book.example");
    EXPECT_EQ(settings.LocationName, G(u8"风起 目录"));
    ASSERT_EQ(chapters.size(), 5u);
    const int rowOf[] = {0, 1, 3, 4, 6};
    for (int n = 0; n < 5; ++n) {
      const book::ChapterItem& c = chapters[n];
      const int row = rowOf[n];
      char name[32];
      std::snprintf(name, sizeof name, "Sw_ord_files\\%03d.htm", n + 1);
      EXPECT_EQ(c.Index, n + 1);
      EXPECT_EQ(c.FileName, name);
      EXPECT_EQ(c.Title, titles[row]);
      EXPECT_EQ(c.OrigPath, urls[row]);
      EXPECT_EQ(c.FileType, 1);
      EXPECT_NE(c.DownloadTime[0], '\0');
      if (row == 3) {
        EXPECT_EQ(c.DownloadState, 3);
        EXPECT_EQ(c.LockFlags, 0);
      } else {
        EXPECT_EQ(c.DownloadState, 2) << n;
        EXPECT_EQ(c.LockFlags, 16) << n;
        EXPECT_EQ(c.FileSize, static_cast<int>(bodies[row].size())) << n;
        EXPECT_NE(c.UpdateTime[0], '\0');
        EXPECT_EQ(qt_test::ReadAll(home.Join(std::string("Sw_ord_files/") + (name + 13))), bodies[row]);
      }
    }

    // Opening: no desktop association here, so the e-book maker from the registry.
    plat::registry::SetString(plat::registry::kQuilloJarKey, "ExeCreateBookName", "/opt/quillo/QuilloJar");
    ui_test::Click(d.GetDlgItem(IDC_CHAPTERS_OPEN_PROJECT));
    ASSERT_FALSE(ui.DesktopCalls().empty());
    EXPECT_EQ(ui.DesktopCalls().back(), "start /opt/quillo/QuilloJar " + home.Join("Sw_ord.proj"));

    // The project changed in the e-book maker: "重下载" asks first; No keeps it.
    book::CBookSettings edited = settings;
    edited.BookTitle = G(u8"改过的书名");
    ASSERT_TRUE(file.WriteProject(home.Join("Sw_ord.proj"), edited, chapters));
    ui.ExpectMessage([](const fw::MessageRequest& m) {
      EXPECT_EQ(m.style, fw::MB_YESNO | fw::MB_DEFBUTTON2 | fw::MB_ICONQUESTION) << "Enter keeps the maker's save";
      return fw::IDNO;
    });
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    EXPECT_FALSE(dlg.Scheduler().Running());
    book::CBookSettings kept;
    book::ChapterList keptChapters;
    ASSERT_TRUE(file.ReadProject(home.Join("Sw_ord.proj"), kept, keptChapters));
    EXPECT_EQ(kept.BookTitle, G(u8"改过的书名"));
    // Yes: the run goes; the chapters the site dates are unchanged, the first (sent without
    // a date) comes again.
    ui.ExpectMessage(fw::IDYES);
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    ASSERT_TRUE(WaitRunOver(dlg));
    EXPECT_EQ(Label(d, IDC_CHAPTERS_STATUS), G(u8"共005个文件下载,成功001,存在未下载03,失败001"));
    EXPECT_EQ(list.GetCellText(1, kStatusColumn), G(u8"未下载，文件相同"));
    EXPECT_EQ(list.GetCellTextColour(1, kUrlColumn), 0x696969);
    // A run over without further changes: no question this time.
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    ASSERT_TRUE(WaitRunOver(dlg));

    ui_test::Click(d.GetDlgItem(fw::IDCANCEL));
    EXPECT_TRUE(d.IsEnded());
  });
  dlg.DoModal();
}

TEST_F(ChapterDownloadDlgTest, AStoppedRunEndsWithTheSummaryAndTheSecondWrite) {
  for (const std::string& p : paths) site.Set(p, Answer::HoldUntilClosed);
  CChapterDownloadDlg dlg(urls, titles, "http://www.book.example/list.htm", "", G(u8"风起"));
  ui.ExpectDialog([&](fw::CDialog& d) {
    ui.ExpectSaveFile(home.Join("stop.proj"));
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    ASSERT_TRUE(ui_test::WaitUntil([&] { return dlg.Scheduler().BusySlots() >= 3; }));
    ui_test::Click(d.GetDlgItem(fw::IDCANCEL));  // "中止"
    EXPECT_FALSE(d.IsEnded());
    EXPECT_TRUE(dlg.Scheduler().Stopping());
    ui_test::Click(d.GetDlgItem(fw::IDCANCEL));  // while stopping: nothing
    EXPECT_FALSE(d.IsEnded());
    ASSERT_TRUE(WaitRunOver(dlg));
    EXPECT_EQ(Label(d, IDC_CHAPTERS_STATUS), G(u8"共007个文件下载,成功000,存在未下载00,失败007"));
    EXPECT_EQ(StatusOf(dlg, 0), G(u8"下载失败，用户中止"));
    book::CBookSettings settings;
    book::ChapterList chapters;
    book::CProjectFile file;
    ASSERT_TRUE(file.ReadProject(home.Join("stop.proj"), settings, chapters));
    ASSERT_EQ(chapters.size(), 7u);
    for (const book::ChapterItem& c : chapters) {
      EXPECT_EQ(c.DownloadState, 0);
      EXPECT_NE(c.DownloadTime[0], '\0');  // written after the run
    }
    ui_test::Click(d.GetDlgItem(fw::IDCANCEL));
    EXPECT_TRUE(d.IsEnded());
  });
  dlg.DoModal();
}

// The dialog runs with what the program read from its settings: the new project starts from
// the book defaults given, and the run applies the site rules given.
TEST_F(ChapterDownloadDlgTest, TheRunTakesTheSettingsTheProgramGave) {
  ChapterDownloadSettings given;
  given.Config.Producers = G(u8"甲乙");
  given.Rules.SiteAHost = "books.example";
  given.Rules.SiteADomain = "example";
  CChapterDownloadDlg dlg({urls[0]}, {titles[0]}, "http://www.book.example/list.htm", "", G(u8"风起"), given);
  ui.ExpectDialog([&](fw::CDialog& d) {
    ui.ExpectSaveFile(home.Join("given.proj"));
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    EXPECT_EQ(dlg.Scheduler().Settings().Hosts.SiteAHost, "books.example");
    EXPECT_EQ(dlg.Scheduler().Settings().Hosts.SiteADomain, "example");
    ASSERT_TRUE(WaitRunOver(dlg));
    book::CProjectFile file;
    book::CBookSettings settings;
    book::ChapterList chapters;
    ASSERT_TRUE(file.ReadProject(home.Join("given.proj"), settings, chapters));
    EXPECT_EQ(settings.Producers, G(u8"甲乙"));
    d.EndDialog(fw::IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(ChapterDownloadDlgTest, AFailedSecondWriteIsReported) {
  site.Set(paths[0], Answer::HoldUntilOpen, bodies[0]);
  CChapterDownloadDlg dlg({urls[0]}, {titles[0]}, "http://www.book.example/list.htm", "", G(u8"风起"));
  ui.ExpectDialog([&](fw::CDialog& d) {
    ui.ExpectSaveFile(home.Join("gone.proj"));
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    ASSERT_TRUE(plat::fs::RemoveFile(home.Join("gone.proj")));
    // A folder where the project was: it cannot be replaced.
    ASSERT_TRUE(plat::fs::MakeDirs(home.Join("gone.proj/inside")));
    ui.ExpectMessage([](const fw::MessageRequest& m) {
      EXPECT_EQ(m.style, fw::MB_OK | fw::MB_ICONERROR);
      EXPECT_NE(m.text.find(G(u8"没有记入工程文件")), std::string::npos) << qt_test::U(m.text);
      EXPECT_NE(m.text.find(G(u8"已经有一个同名的目录")), std::string::npos) << "the writer's reason";
      return fw::IDOK;
    });
    site.Open();
    ASSERT_TRUE(WaitRunOver(dlg));
    EXPECT_EQ(Label(d, IDC_CHAPTERS_STATUS), G(u8"共001个文件下载,成功001,存在未下载00,失败000"));
    d.EndDialog(fw::IDCANCEL);
  });
  dlg.DoModal();
}

// The project saved in the e-book maker while the chapters download: the run's outcomes
// replace that save only when the user says yes (Enter says no).
TEST_F(ChapterDownloadDlgTest, AProjectSavedElsewhereDuringTheRunIsReplacedOnlyWhenTheUserSaysSo) {
  const struct {
    int answer;
    bool replaced;
  } cases[] = {{fw::IDNO, false}, {fw::IDYES, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ChapterSite held;  // a site of its own: its hold opens once
    held.Set(paths[0], Answer::HoldUntilOpen, bodies[0]);
    const std::string project = home.Join("during" + std::to_string(c.answer) + ".proj");
    CChapterDownloadDlg dlg({held.Url(paths[0])}, {titles[0]}, "http://www.book.example/list.htm", "", G(u8"风起"));
    ui.ExpectDialog([&](fw::CDialog& d) {
      ui.ExpectSaveFile(project);
      ui_test::Click(d.GetDlgItem(fw::IDOK));
      book::CProjectFile file;
      book::CBookSettings settings;
      book::ChapterList chapters;
      ASSERT_TRUE(file.ReadProject(project, settings, chapters));
      settings.BookTitle = G(u8"改过的书名");
      ASSERT_TRUE(file.WriteProject(project, settings, chapters));
      ui.ExpectMessage([&](const fw::MessageRequest& m) {
        EXPECT_EQ(m.style, fw::MB_YESNO | fw::MB_DEFBUTTON2 | fw::MB_ICONQUESTION) << "Enter keeps the maker's save";
        EXPECT_NE(m.text.find(project), std::string::npos) << qt_test::U(m.text);
        return c.answer;
      });
      held.Open();
      ASSERT_TRUE(WaitRunOver(dlg));
      ASSERT_TRUE(file.ReadProject(project, settings, chapters));
      EXPECT_EQ(settings.BookTitle == G(u8"改过的书名"), !c.replaced);
      const bool outcome = std::any_of(chapters.begin(), chapters.end(),
                                       [](const book::ChapterItem& ch) { return ch.DownloadState == 2; });
      EXPECT_EQ(outcome, c.replaced) << "the run's outcome";
      d.EndDialog(fw::IDCANCEL);
    });
    dlg.DoModal();
  }
}

TEST_F(ChapterDownloadDlgTest, AProjectThatCannotBeWrittenStopsWithAMessage) {
  qt_test::WriteAll(home.Join("blocked"), "a file where the folder would go");
  CChapterDownloadDlg dlg(urls, titles, "http://www.book.example/list.htm", "", G(u8"风起"));
  ui.ExpectDialog([&](fw::CDialog& d) {
    ui.ExpectSaveFile(home.Join("blocked/x.proj"));
    ui.ExpectMessage([](const fw::MessageRequest& m) {
      EXPECT_EQ(m.style, fw::MB_OK | fw::MB_ICONERROR);
      EXPECT_NE(m.text.find(G(u8"下载没有开始")), std::string::npos) << qt_test::U(m.text);
      return fw::IDOK;
    });
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    EXPECT_FALSE(dlg.Scheduler().Running());
    EXPECT_EQ(site.Requests(paths[0]), 0);
    // Escape is swallowed; the Cancel button closes.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.IsEnded());
    ui_test::Click(d.GetDlgItem(fw::IDCANCEL));
    EXPECT_TRUE(d.IsEnded());
  });
  dlg.DoModal();
}

// A link planted at the chapter folder: the dialog says so and starts nothing, and the
// user's files in the link's target stay as they were.
TEST_F(ChapterDownloadDlgTest, APlantedLinkAtTheChapterFolderStopsWithAMessage) {
  ASSERT_TRUE(plat::fs::MakeDirs(home.Join("user")));
  qt_test::WriteAll(home.Join("user/001.htm"), "the user's page");
  ASSERT_EQ(::symlink(plat::fs::OsPath(home.Join("user")).c_str(), plat::fs::OsPath(home.Join("x_files")).c_str()), 0);
  CChapterDownloadDlg dlg(urls, titles, "http://www.book.example/list.htm", "", G(u8"风起"));
  ui.ExpectDialog([&](fw::CDialog& d) {
    ui.ExpectSaveFile(home.Join("x.proj"));
    ui.ExpectMessage([&](const fw::MessageRequest& m) {
      EXPECT_EQ(m.style, fw::MB_OK | fw::MB_ICONERROR);
      EXPECT_NE(m.text.find(home.Join("x_files") + G(u8" 是一个链接，不会写入")), std::string::npos) << qt_test::U(m.text);
      EXPECT_NE(m.text.find(G(u8"下载没有开始")), std::string::npos) << qt_test::U(m.text);
      return fw::IDOK;
    });
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    EXPECT_FALSE(dlg.Scheduler().Running());
    EXPECT_EQ(site.Requests(paths[0]), 0);
    d.EndDialog(fw::IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(qt_test::ReadAll(home.Join("user/001.htm")), "the user's page");
  EXPECT_EQ(plat::fs::ListDir(home.Join("user"))->size(), 1u);
}

TEST_F(ChapterDownloadDlgTest, CancelledChoiceOrNoTickedRowWritesNothing) {
  CChapterDownloadDlg dlg(urls, titles, "http://www.book.example/list.htm", "", "");
  ui.ExpectDialog([&](fw::CDialog& d) {
    ui.ExpectSaveFile(std::nullopt);
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    EXPECT_FALSE(dlg.Scheduler().Running());
    ui_test::Click(dlg.List()->header()->viewport(), QPoint(30, 8));  // clears every row
    EXPECT_EQ(Label(d, IDC_CHAPTERS_STATUS), G(u8"当前选定 0 个链接文件准备下载"));
    ui.ExpectSaveFile(home.Join("none.proj"));
    ui_test::Click(d.GetDlgItem(fw::IDOK));
    EXPECT_FALSE(dlg.Scheduler().Running());
    EXPECT_FALSE(plat::fs::Exists(home.Join("none.proj")));
    d.EndDialog(fw::IDCANCEL);
  });
  dlg.DoModal();
}

}  // namespace

namespace {

// The x of the leftmost dark pixel of a header section's title; -1 when none.
int TitleLeft(QHeaderView& header, int section) {
  const QImage shot = ui_test::Render(header);
  const int left = header.sectionViewportPosition(section), width = header.sectionSize(section);
  for (int x = left + 1; x < left + width - 2; ++x)
    for (int y = 3; y < shot.height() - 3; ++y)
      if (qGray(shot.pixel(x, y)) < 96) return x - left;
  return -1;
}

}  // namespace

// What the user sees before a run: titles at the left of their header sections, a status
// column that holds its longest text, and a save request that names the project's extension,
// so that the chooser adds it before it asks whether an existing project is overwritten.
TEST_F(ChapterDownloadDlgTest, ListColumnsAndTheSaveRequest) {
  CChapterDownloadDlg dlg(urls, titles, "http://www.book.example/list.htm", "", "Gui");
  ui.ExpectDialog([&](fw::CDialog& d) {
    CXListCtrl& list = *dlg.List();
    QHeaderView& header = *list.header();
    ASSERT_TRUE(ui_test::WaitUntil([&] { return header.height() > 0; }));
    for (int column : {kUrlColumn, kStatusColumn}) {
      const int left = TitleLeft(header, column);
      EXPECT_GE(left, 0) << column;
      EXPECT_LT(left, 12) << "column " << column << " title starts at " << left;
    }
    const QString longest = fw::Qs(G(u8"下载失败，一般性错误，多次重试无效！代码：(12)"));
    EXPECT_GT(list.columnWidth(kStatusColumn), list.fontMetrics().horizontalAdvance(longest) + 6);
    int total = 0;
    for (int c = 0; c < 3; ++c) total += list.columnWidth(c);
    EXPECT_LE(total, list.viewport()->width()) << "every column within the list";
    EXPECT_GT(list.columnWidth(kUrlColumn), 100);

    ui.ExpectSaveFile(std::nullopt);
    ui_test::Click(d.GetDlgItem(IDC_CHAPTERS_BROWSE));
    ui_test::Click(d.GetDlgItem(fw::IDCANCEL));
  });
  dlg.DoModal();
  ASSERT_EQ(ui.FileRequests().size(), 1u);
  EXPECT_EQ(ui.FileRequests()[0].defaultExt, "proj");
  EXPECT_EQ(ui.FileRequests()[0].initialPath, plat::fs::WithTrailingSeparator(plat::fs::DefaultSavePath()) + "Gui.proj");
}

// Started from a terminal in a checkout, the save chooser proposes the book's project in the
// default book folder (which proposing does not make), not in the working folder where
// accepting it would write the project and its chapters; once a project was chosen, in that
// project's folder.
TEST_F(ChapterDownloadDlgTest, TheSaveChooserStartsWhereTheLastChoiceWasMade) {
  ui_test::StartedFromATerminal started;
  const std::string chosen = home.Join(G(u8"书/风起.proj"));
  CChapterDownloadDlg dlg(urls, titles, "http://www.book.example/list.htm", "", G(u8"风起"));
  ui.ExpectDialog([&](fw::CDialog& d) {
    ui.ExpectSaveFile(chosen);
    ui_test::Click(d.GetDlgItem(IDC_CHAPTERS_BROWSE));
    ui.ExpectSaveFile(std::nullopt);
    ui_test::Click(d.GetDlgItem(IDC_CHAPTERS_BROWSE));
    ui_test::Click(d.GetDlgItem(fw::IDCANCEL));
  });
  dlg.DoModal();
  ASSERT_EQ(ui.FileRequests().size(), 2u);
  EXPECT_EQ(ui.FileRequests()[0].initialPath, started.BookFolder() + G(u8"/风起.proj"));
  EXPECT_EQ(ui.FileRequests()[1].initialPath, home.Join(G(u8"书/风起.proj")));
  EXPECT_FALSE(plat::fs::Exists(started.BookFolder())) << "proposing makes nothing";
}
