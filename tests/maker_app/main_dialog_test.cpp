// QuilloJar's main window driven through the modal hook: its start with and without a
// project, the button and command rules, the keys that must not close it, the close
// request during a job, and the settings it writes when it goes away.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <condition_variable>
#include <mutex>
#include <set>

#include "book_engine/project_files/project_file.h"
#include "book_engine/settings/home_page.h"
#include "book_engine/settings/settings_store.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "framework/ui_channel.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/quillo_jar_dlg.h"
#include "framework/ui_channel.h"
#include "platform/thread/worker_host.h"
#include "platform/fs/fs.h"
#include "resources/maker/maker_resources.h"
#include "skin/hyper_link.h"
#include "skin/skin_button.h"
#include "tests/framework/support/ui_test.h"
#include "tests/maker_app/main_window_fixture.h"
#include "tests/maker_app/quillo_jar_dlg_peer.h"
#include "tests/support/test_support.h"

using namespace maker;

using namespace book;

using namespace res;
using qt_test::G;
using ui_test::Click;

namespace {

// A job's worker: it looks at its stop now and then, as jobs do, and ends when it is
// cleared or when the test releases it (at the latest after 20 seconds).
class FakeJob {
 public:
  // Holds the lock between waits; wait_for gives it up while sleeping, which lets Release set the
  // flag. The steady clock keeps the deadline independent of changes to the system time.
  void Run(const plat::thread::WorkerRun& run) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::unique_lock lock(m_);
    // The stop in the run does not signal cv_, so it has to be polled: the 5 ms timeout bounds how
    // long a cleared run goes unnoticed. Release wakes the wait at once.
    while (!released_ && run.Running() && std::chrono::steady_clock::now() < deadline)
      cv_.wait_for(lock, std::chrono::milliseconds(5));
  }
  // Runs on the window's job host, as a build job does.
  void StartOn(CQuilloJarDlg& d, std::function<void(const plat::thread::WorkerRun&)> after = {}) {
    // The worker captures this, so the FakeJob must outlive the worker; `after` is copied and runs
    // on the worker's thread once Run has returned. A failed ASSERT leaves StartOn but not the
    // calling test.
    ASSERT_TRUE(Peer(d).m_buildHost.Start(fw::UiChannel::Create(), [this, after](const plat::thread::WorkerRun& run) {
      Run(run);
      if (after) after(run);
    }));
  }
  // Sets the flag under the mutex, so the worker cannot miss it between its check and its wait,
  // and notifies after unlocking, so the woken worker need not wait for the lock again.
  void Release() {
    {
      std::lock_guard lock(m_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  // Guards released_, which the test's thread writes and the worker reads.
  std::mutex m_;
  std::condition_variable cv_;
  bool released_ = false;
};

// Adds the files and row helpers the tests share. The scheme library and the project file carry
// different rules (120 and 183 against 181), so a test can tell from the IDs which of the two the
// window took.
class MainDialogTest : public MainWindowTest {
 protected:
  // A scheme library whose current scheme (No=2) holds two rules.
  void WriteSchemeLibrary() {
    // Sections are named scheme-rule, so No=2 selects [2-1] and [2-2]. The section with ID=0
    // closes a scheme's list and gives no rule itself: scheme 2 has three sections but two rules.
    qt_test::WriteAll(store.ConfigIni,
                      "[FixLib]\nNum=2\nNo=2\nName1=a\nName2=b\n"
                      "[1-1]\nID=105\n[1-2]\nID=0\n"
                      "[2-1]\nID=120\nInt1=3\n[2-2]\nID=183\nStr1=x\n[2-3]\nID=0\n");
  }
  // The rules expected from WriteSchemeLibrary's scheme 2, in the same order; change both
  // together.
  static std::vector<FixRule> SchemeRules() {
    FixRule a, b;
    a.ID = 120;
    a.Int1 = 3;
    b.ID = 183;
    b.Str1 = "x";
    return {a, b};
  }

  // A project file with its own rule and two chapters (the first one's file exists).
  std::string WriteProject(const std::string& name) {
    // Returns the full path of the file written. The chapters are chosen to differ in each thing
    // the list shows: locks, source and size.
    CBookSettings s;
    s.BookTitle = G(u8"茶园小记");
    s.BookFileName = "chayuan";
    FixRule r;
    r.ID = 181;
    r.Str1 = "a";
    r.Str2 = "b";
    s.Rules = {r};
    ChapterList chapters(2);
    chapters[0].Title = G(u8"第一章");
    // The name is stored with a backslash, while the file itself is created below as c/001.txt;
    // the size cell shows that the one finds the other.
    chapters[0].FileName = "c\\001.txt";
    chapters[0].LockFlags = LOCK_EDIT | LOCK_DOWNLOAD;
    chapters[1].Title = G(u8"第二章");
    chapters[1].FileName = "c\\002.txt";
    chapters[1].OrigPath = "http://127.0.0.1/2.html";
    chapters[1].LockFlags = LOCK_DOWNLOAD;
    plat::fs::MakeDirs(home.Join("c"));
    // 1536 bytes is 1.5 times 1024, which the list shows as 1.50K. No c/002.txt is written, so the
    // second row's size stays empty.
    qt_test::WriteAll(home.Join("c/001.txt"), std::string(1536, 'a'));
    const std::string path = home.Join(name);
    CProjectFile file;
    EXPECT_EQ(file.WriteProject(path, s, chapters), 1);
    return path;
  }

  // Appends n rows titled t0, t1 and so on, after the rows already there; callers that need an
  // exact count clear the list first.
  static void AddRows(CQuilloJarDlg& d, int n) {
    for (int i = 0; i < n; ++i) {
      std::string title = "t";
      title += std::to_string(i);
      AddChapterRow(d, title, "f.txt");
    }
  }
  // Makes row the whole selection, or leaves none for -1. UpdateButtons is called outright because
  // the selection may be the same as before while another input, such as read-only, has changed;
  // set such inputs before calling this.
  static void Select(CQuilloJarDlg& d, int row) {
    Peer(d).m_list->clearSelection();
    if (row >= 0) Peer(d).m_list->SelectRow(row, true);
    d.UpdateButtons();
  }

};

// Started from a terminal in a checkout: the untitled project is in the default book folder
// (not made until it is saved there), never in the working folder.
TEST_F(MainDialogTest, StartWithoutProject) {
  // Must be on disk before the window starts, since the start takes the project's rules from the
  // library's current scheme.
  WriteSchemeLibrary();
  ui_test::StartedFromATerminal started;
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    const std::string dir = started.BookFolder() + "/";
    EXPECT_EQ(qt_test::U(d.GetWindowText()), "Quillo ruzoz - 未命名.proj");
    EXPECT_EQ(d.GetDlgItemText(IDC_PROJECT_GROUP), dir + G(u8"未命名.proj"));
    EXPECT_EQ(d.Project().Settings().ProjectPath, dir + G(u8"未命名.proj"));
    EXPECT_EQ(Peer(d).m_list->GetItemCount(), 0);
    EXPECT_EQ(d.Project().Settings().Rules, SchemeRules());
    EXPECT_EQ(d.GetDlgItemText(IDC_BOOK_TITLE), G(u8"未命名"));
    EXPECT_EQ(d.GetDlgItemText(IDC_FILE_NAME), G(u8"未命名"));
    EXPECT_FALSE(d.GetDlgItem(IDC_VIEW_RESULT)->isEnabled());
    // Three states in one check: the sum is 0 just when the project is neither modified nor
    // read-only and no job is on.
    EXPECT_EQ(d.Project().IsModified() + d.Project().IsReadOnly() + (d.Session().Job() != JobState::Idle), 0);
    // The configuration's defaults became the project's.
    EXPECT_EQ(d.Project().Settings().JarLength, 64000);
    // The home-page link hands its address to the desktop.
    QTest::mouseClick(Peer(d).m_linkHome, Qt::LeftButton, Qt::NoModifier, Peer(d).m_linkHome->rect().center());
    // Comparing the whole list also shows that nothing else was sent to the desktop before the
    // click.
    EXPECT_EQ(ui.DesktopCalls(), std::vector<std::string>{std::string("url ") + kDefaultHomePageUrl});
    ui.ExpectSaveFile(std::nullopt);  // the untitled project asks for a name; cancelling exits
    Click(Peer(d).m_btnExit);
    // The save question proposes the untitled project's own path, so accepting it would put the
    // file in the book folder.
    EXPECT_EQ(ui.FileRequests().back().initialPath, dir + G(u8"未命名.proj"));
  });
  // Checked after the window has gone, so the start, the proposed name and the cancelled save are
  // all covered.
  EXPECT_FALSE(plat::fs::Exists(started.BookFolder())) << "proposing makes nothing";
}

// A command-line project that the open refuses: its message, then the untitled project as at
// a start without one.
TEST_F(MainDialogTest, StartWithARefusedProjectFallsBackToTheUntitledOne) {
  WriteSchemeLibrary();
  qt_test::WriteAll(home.Join("magic.proj"), "Qu1llo and nothing more");
  // Two ways to be refused: a file whose content is not a project, and a path where no file was
  // written. Both must end in the same state.
  for (const char* name : {"magic.proj", "missing.proj"}) {
    SCOPED_TRACE(name);
    CQuilloJarDlg dlg(program);
    dlg.SetCommandLineProject(home.Join(name));
    // Queued before Run because the open, and so its message, belongs to the window's start.
    ui.ExpectMessage(fw::IDOK);
    ui_test::StartedFromATerminal started;
    Run(dlg, [&](CQuilloJarDlg& d) {
      const std::string dir = started.BookFolder() + "/";
      EXPECT_EQ(qt_test::U(d.GetWindowText()), "Quillo ruzoz - 未命名.proj");
      EXPECT_EQ(d.Project().Settings().ProjectPath, dir + G(u8"未命名.proj"));
      EXPECT_EQ(d.GetDlgItemText(IDC_PROJECT_GROUP), dir + G(u8"未命名.proj"));
      EXPECT_EQ(d.Project().Settings().Rules, SchemeRules());
      // Ctrl+F4 ends the window without the question for a file name, so no save request needs to
      // be queued here, unlike with the exit button.
      QTest::keyClick(Peer(d).m_list, Qt::Key_F4, Qt::ControlModifier);
    });
  }
}

// The rules depend on how the project is opened. Given at the start, it gets the current scheme's
// rules (120, 183) in place of its own; opened later through OpenProject, it keeps the file's rule
// 181. Its title, file name and chapters come from the file in both cases.
TEST_F(MainDialogTest, StartWithProjectTakesTheCurrentSchemesRules) {
  WriteSchemeLibrary();
  const std::string path = WriteProject("Mixed Case.proj");
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  Run(dlg, [&](CQuilloJarDlg& d) {
    // The two spaces before the dash belong to the expected title; the untitled project's title
    // has one.
    EXPECT_EQ(d.GetWindowText(), "Quillo ruzoz  - Mixed Case.proj");
    EXPECT_EQ(d.GetDlgItemText(IDC_PROJECT_GROUP), path);
    EXPECT_EQ(d.Project().Settings().Rules, SchemeRules());
    EXPECT_EQ(d.GetDlgItemText(IDC_BOOK_TITLE), G(u8"茶园小记"));
    EXPECT_EQ(d.GetDlgItemText(IDC_FILE_NAME), "chayuan");
    EXPECT_EQ(qt_test::U(d.GetDlgItemText(IDC_PROJECT_STATUS)), std::string("工程文件: < ") + qt_test::U(path) + " > 共计 2 文本文件");
    // An ASSERT, because the loop below reads rows 0 and 1 and would make no sense on a shorter
    // list.
    ASSERT_EQ(Peer(d).m_list->GetItemCount(), 2);
    // Rows: number, lock images, title, file, source, size (missing file: nothing).
    const struct {
      // The images follow from WriteProject's locks: the first chapter has both locks and shows 6
      // and 9, the second has the download lock alone and shows 5 and 8.
      const char* number;
      int editImage, downloadImage;
      const char8_t* title;
      const char* source;
      const char* size;
    } rows[] = {{"01", 6, 9, u8"第一章", "", "1.50K"}, {"02", 5, 8, u8"第二章", "http://127.0.0.1/2.html", ""}};
    for (int r = 0; r < 2; ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(Peer(d).m_list->GetItemText(r, 0), rows[r].number);
      EXPECT_EQ(Peer(d).m_list->GetItemImage(r, 1), rows[r].editImage);
      EXPECT_EQ(Peer(d).m_list->GetItemImage(r, 2), rows[r].downloadImage);
      EXPECT_EQ(Peer(d).m_list->GetItemText(r, 3), G(rows[r].title));
      EXPECT_EQ(Peer(d).m_list->GetItemText(r, 5), rows[r].source);
      EXPECT_EQ(Peer(d).m_list->GetItemText(r, 6), rows[r].size);
      // Stops here on a null record, since the next check dereferences it.
      ASSERT_NE(d.Project().Record(r), nullptr) << "the row shows its record";
      EXPECT_EQ(d.Project().Record(r)->Title, G(rows[r].title));
    }
    // Columns: widths, and only the title, file and source columns can be resized.
    const int widths[] = {50, 20, 20, 160, 120, 120, 60};
    ASSERT_EQ(Peer(d).m_list->columnCount(), 7);
    for (int col = 0; col < 7; ++col) {
      SCOPED_TRACE(col);
      EXPECT_EQ(Peer(d).m_list->columnWidth(col), widths[col]);
      // Compares two truths: the column is fixed exactly when it is one of 0 to 2 or 6, which
      // leaves 3, 4 and 5 to the user.
      EXPECT_EQ(Peer(d).m_list->horizontalHeader()->sectionResizeMode(col) == QHeaderView::Fixed, col < 3 || col == 6);
    }
    // Opening the same file (as the Open command does) keeps the file's own rules.
    d.OpenProject(path);
    // One rule where there were two shows that the scheme's rules were replaced, not added to; the
    // size is asserted before the first rule is read.
    ASSERT_EQ(d.Project().Settings().Rules.size(), 1u);
    EXPECT_EQ(d.Project().Settings().Rules[0].ID, 181);
    EXPECT_EQ(Peer(d).m_list->GetItemCount(), 2);
    QTest::keyClick(Peer(d).m_list, Qt::Key_F4, Qt::ControlModifier);
  });
}

// Moving up needs a row above the selected one and moving down a row below it: with 3 rows, row 0
// can go down, row 2 can go up and row 1 can do both, while a single row can do neither. Read-only
// turns off delete and both moves but leaves properties and view, which need just a selection.
TEST_F(MainDialogTest, UpdateButtonsFollowsSelectionAndReadOnly) {
  struct Case {
    int rows, selected, readOnly;
    bool properties, view, del, up, down;
  } cases[] = {
      {0, -1, 0, false, false, false, false, false},
      {3, -1, 0, false, false, false, false, false},
      {3, 0, 0, true, true, true, false, true},
      {3, 1, 0, true, true, true, true, true},
      {3, 2, 0, true, true, true, true, false},
      {1, 0, 0, true, true, true, false, false},
      {3, 1, 1, true, true, false, false, false},
      {3, 0, 1, true, true, false, false, false},
  };
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.rows << " rows, selected " << c.selected << ", read-only " << c.readOnly);
      // One window serves all the cases, so the rows of the case before must go first.
      ClearChapterRows(d);
      AddRows(d, c.rows);
      // Has to precede Select, whose call to UpdateButtons reads the read-only state.
      d.Project().SetReadOnly(c.readOnly);
      Select(d, c.selected);
      EXPECT_EQ(d.GetDlgItem(IDC_PROPERTIES)->isEnabled(), c.properties);
      EXPECT_EQ(d.GetDlgItem(IDC_VIEW_TEXT)->isEnabled(), c.view);
      EXPECT_EQ(d.GetDlgItem(ID_EDIT_CLEAR)->isEnabled(), c.del);
      EXPECT_EQ(d.GetDlgItem(IDC_MOVE_UP)->isEnabled(), c.up);
      EXPECT_EQ(d.GetDlgItem(IDC_MOVE_DOWN)->isEnabled(), c.down);
    }
    // The user's selection runs the rules too.
    d.Project().SetReadOnly(0);
    // The last case left three rows with row 0 selected. Clearing that first means the states
    // checked below come from the click, with no call to UpdateButtons after it. Row 2 is the
    // last, so up is on and down is off.
    Select(d, -1);
    Click(Peer(d).m_list->viewport(), Peer(d).m_list->visualRect(Peer(d).m_list->model()->index(2, 3)).center());
    EXPECT_EQ(Peer(d).m_list->GetFirstSelectedRow(), 2);
    EXPECT_TRUE(d.GetDlgItem(IDC_VIEW_TEXT)->isEnabled());
    EXPECT_FALSE(d.GetDlgItem(IDC_MOVE_DOWN)->isEnabled());
    EXPECT_TRUE(d.GetDlgItem(IDC_MOVE_UP)->isEnabled());
  });
}

TEST_F(MainDialogTest, CommandRulesByState) {
  // The values also index Rule::on, so the order here must match the columns of the table below.
  enum State { kEmpty, kRows, kReadOnly, kModified, kJob };
  // Expected rule per state: empty list; 3 rows with the middle one selected; the same
  // read-only; the same modified; the same while a job's worker runs.
  struct Rule {
    // A rule reads across the states. Save, {0, 0, 0, 1, 0}, is on just for a modified project;
    // delete, {0, 1, 0, 1, 1}, needs rows and a writable project; the builds, {0, 1, 1, 1, 0},
    // need rows and no running job but do not mind read-only. Viewing the text is on even for an
    // empty list, although its button in the window is then off.
    int id;
    bool on[5];
  } rules[] = {
      {ID_NEW_PROJECT, {1, 1, 1, 1, 1}},        {ID_OPEN_PROJECT, {1, 1, 1, 1, 1}},
      {ID_SAVE_PROJECT, {0, 0, 0, 1, 0}},       {ID_SAVE_PROJECT_AS, {0, 0, 0, 0, 0}},
      {ID_TIDY_PROJECT, {1, 1, 1, 1, 0}},       {ID_IMPORT_CHM, {0, 0, 0, 0, 0}},
      {ID_IMPORT_PDF, {0, 0, 0, 0, 0}},         {ID_FILE_MRU_FIRST, {0, 0, 0, 0, 0}},
      {ID_FILE_EXIT, {1, 1, 1, 1, 1}},          {ID_EDIT_UNDO, {0, 0, 0, 0, 0}},
      {ID_EDIT_REDO, {0, 0, 0, 0, 0}},          {ID_EDIT_CUT, {0, 0, 0, 0, 0}},
      {ID_EDIT_COPY, {0, 0, 0, 0, 0}},          {ID_EDIT_PASTE, {0, 0, 0, 0, 0}},
      {ID_EDIT_CLEAR, {0, 1, 0, 1, 1}},         {ID_EDIT_SELECT_ALL, {0, 1, 1, 1, 1}},
      {ID_ADD_FILES, {1, 1, 0, 1, 1}},          {ID_ADD_DIRECTORY, {1, 1, 0, 1, 1}},
      {ID_EDIT_INTRODUCTION, {1, 1, 1, 1, 1}},  {ID_ADD_COVER, {0, 0, 0, 0, 0}},
      {ID_BUILD_JAR, {0, 1, 1, 1, 0}},          {ID_BUILD_CHM, {0, 1, 1, 1, 0}},
      {ID_BUILD_PDF, {0, 1, 1, 1, 0}},          {ID_BUILD_TXT, {0, 1, 1, 1, 0}},
      {ID_PUBLISH, {0, 0, 0, 0, 0}},            {ID_EDIT_SCHEME_LIBRARY, {1, 1, 1, 1, 1}},
      {ID_OPEN_SOURCE_URL, {1, 1, 1, 1, 1}},    {ID_CONFIG, {1, 1, 1, 1, 1}},
      {ID_APP_ABOUT, {1, 1, 1, 1, 1}},          {ID_VISIT_HOME_PAGE, {1, 1, 1, 1, 1}},
      {ID_HELP_MAKER, {1, 1, 1, 1, 1}},         {ID_HELP_DOWNLOADER, {1, 1, 1, 1, 1}},
      {ID_ONLINE_UPGRADE, {1, 1, 1, 1, 1}},     {IDC_VIEW_TEXT, {1, 1, 1, 1, 1}},
      {ID_CHANGE_CHAPTER_TITLE, {1, 1, 1, 1, 1}}, {ID_TOGGLE_EDIT_LOCK, {1, 1, 1, 1, 1}},
      {ID_TOGGLE_DOWNLOAD_LOCK, {1, 1, 1, 1, 1}}, {IDC_MOVE_UP, {0, 1, 0, 1, 1}},
      {IDC_MOVE_DOWN, {0, 1, 0, 1, 1}},         {ID_MOVE_TO_TOP, {0, 1, 0, 1, 1}},
      {ID_MOVE_TO_BOTTOM, {0, 1, 0, 1, 1}},
  };

  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    // Lives inside the lambda, so its worker has to be finished before the lambda returns; the
    // release and wait after the loop see to that.
    FakeJob job;
    // kJob must stay last: the worker it starts is not ended inside the loop and would turn the
    // builds off for any state after it.
    for (State state : {kEmpty, kRows, kReadOnly, kModified, kJob}) {
      SCOPED_TRACE(state);
      ClearChapterRows(d);
      if (state != kEmpty) AddRows(d, 3);
      // Row 1 of 3 is the middle one, with a row on either side, so neither move is off for want
      // of room.
      Select(d, state == kEmpty ? -1 : 1);
      d.Project().SetReadOnly(state == kReadOnly);
      // Set after the rows are added, so the flag has the state's value whatever adding them did
      // to it.
      d.Project().SetModified(state == kModified);
      if (state == kJob) {
        job.StartOn(d);
      }
      // Comes after all the inputs are set; it carries the rules over to the menu and toolbar
      // items compared below.
      d.UpdateCommands();
      for (const Rule& r : rules) {
        SCOPED_TRACE(r.id);
        const bool enabled = r.on[state];
        EXPECT_EQ(d.IsCommandEnabled(r.id), enabled);
        // Every menu and toolbar item of the command shows the same.
        int items = 0;
        // Items are matched by the command ID in their data. Actions that open a submenu are
        // skipped, as they stand for no command. A command found in both bars is checked in both.
        for (QWidget* bar : {static_cast<QWidget*>(Peer(d).m_menuBar), static_cast<QWidget*>(Peer(d).m_toolBar)})
          for (QAction* a : bar->findChildren<QAction*>())
            if (!a->menu() && a->data().toInt() == r.id) {
              EXPECT_EQ(a->isEnabled(), enabled);
              ++items;
            }
        // These eight commands need not appear in either bar; any other must be found at least
        // once, or the comparison above would pass without having looked at an item.
        if (r.id != IDC_VIEW_TEXT && r.id != ID_CHANGE_CHAPTER_TITLE && r.id != ID_TOGGLE_EDIT_LOCK &&
            r.id != ID_TOGGLE_DOWNLOAD_LOCK && r.id != IDC_MOVE_UP && r.id != IDC_MOVE_DOWN && r.id != ID_MOVE_TO_TOP &&
            r.id != ID_MOVE_TO_BOTTOM) {
          EXPECT_GT(items, 0) << "in the menu bar";
        }
      }
    }
    // Release lets the worker end by itself, the wait sees it end, and Stop then closes the host's
    // run. The rows and selection of kJob are still there, so the JAR build comes back on as soon
    // as the commands are updated.
    job.Release();
    ASSERT_TRUE(ui_test::WaitUntil([&] { return !d.IsWorkerRunning(); }));
    Peer(d).m_buildHost.Stop();
    d.UpdateCommands();
    EXPECT_TRUE(d.IsCommandEnabled(ID_BUILD_JAR));
    // The chapter popup offers the same commands under the same rules.
    ui.ExpectPopup([&](QMenu& menu) {
      // The menu is built for this call, so its items are checked while it is open, in the handler
      // queued before TrackPopupMenu.
      for (QAction* a : menu.findChildren<QAction*>()) {
        if (a->data().toInt() == ID_EDIT_SELECT_ALL) {
          EXPECT_TRUE(a->isEnabled());
        } else if (a->data().toInt() == IDC_VIEW_TEXT) {
          EXPECT_TRUE(a->isEnabled());
        }
      }
      return 0;
    });
    d.TrackPopupMenu(ChapterPopupMenu(), QPoint(10, 10));
  });
}

// The typed character leaves an unsaved change behind, so the unchanged bytes at the end show that
// Ctrl+F4 dropped it. The result is IDCANCEL.
TEST_F(MainDialogTest, EnterAndEscNeverCloseCtrlF4DoesWithoutSaving) {
  const std::string path = WriteProject("keys.proj");
  const std::string before = qt_test::ReadAll(path);
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  const int result = Run(dlg, [&](CQuilloJarDlg& d) {
    auto* edit = d.Item<QLineEdit>(IDC_BOOK_TITLE);
    ui_test::TypeText(edit, QStringLiteral("x"));
    EXPECT_TRUE(d.Project().IsModified());
    // Four places for the focus, as keys can be handled by the focused widget before the window
    // sees them: an edit, the list, a button and the window itself.
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(Peer(d).m_list), d.GetDlgItem(IDC_EXIT),
                       static_cast<QWidget*>(&d)}) {
      w->setFocus();
      // Qt has separate codes for the main Return key and the keypad's Enter, so both are tried.
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(w, key);
        EXPECT_FALSE(d.IsEnded()) << key;
        EXPECT_TRUE(d.isVisible());
      }
    }
    QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(result, fw::IDCANCEL);
  EXPECT_EQ(qt_test::ReadAll(path), before);
}

TEST_F(MainDialogTest, CloseDuringJobIsRefusedExitButtonIgnored) {
  // Declared before the window, so it is destroyed after it: the worker on the window's host uses
  // the job until it ends.
  std::unique_ptr<FakeJob> job;
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    job = std::make_unique<FakeJob>();
    job->StartOn(d);
    // The fake worker occupies the host but tells the session nothing, so the session's job state
    // is started separately; the close request and the exit button are judged with both in place.
    d.Session().StartJob(book::BuildJobKind::Txt, d.Project().Settings());
    ui.ExpectMessage([](const fw::MessageRequest& r) {
      EXPECT_EQ(qt_test::U(r.text), "程序正在创建JAR ,现在不能中止程序? \n要关闭程序请先停止创建JAR书!");
      EXPECT_EQ(qt_test::U(r.caption), "警告!现在不能关闭程序");
      // The mask keeps the icon bits of the message style and drops the button bits.
      EXPECT_EQ(r.style & 0xF0, fw::MB_ICONWARNING);
      return fw::IDOK;
    });
    d.close();
    EXPECT_FALSE(d.IsEnded());
    // Shows that the refusal was really said: the queued message has been used.
    EXPECT_TRUE(ui.AllTaken());
    // The exit button does nothing while a job runs, nor while it is stopping.
    Peer(d).m_btnExit->setEnabled(true);
    // The button was enabled by hand just before, since a disabled widget would swallow the click
    // and the handler's own check would go untested.
    Click(Peer(d).m_btnExit);
    EXPECT_FALSE(d.IsEnded());
    Peer(d).m_buildHost.Stop();
    // Moves the session from running to stopping. From here on it is the session's state that
    // holds the window, whatever the worker does.
    d.Session().StopJob();
    Click(Peer(d).m_btnExit);
    EXPECT_FALSE(d.IsEnded());
    // Stopping: the close request is still refused until the job's end record.
    ui.ExpectMessage(fw::IDOK);
    d.close();
    EXPECT_FALSE(d.IsEnded());
    EXPECT_TRUE(ui.AllTaken());
    job->Release();
    // The fake worker reports no progress, so the end record is handed over by the test. After it
    // the same close request goes through with no message queued.
    BuildProgress stopped;
    stopped.Code = BUILD_STOPPED;
    Peer(d).m_jobs.OnBuildProgress(stopped);
    d.close();
    EXPECT_TRUE(d.IsEnded());
  });
  // The window waited for the worker before it went.
  EXPECT_FALSE(dlg.IsWorkerRunning());
}

// Nothing calls Release here, so the worker ends by the window's stop or by its 20 second
// deadline. At the deadline the run would still count as running and sawStop would stay false,
// which tells the two apart.
TEST_F(MainDialogTest, CtrlF4DuringJobStopsAndWaitsForTheWorker) {
  std::unique_ptr<FakeJob> job;
  // Atomic because the worker's thread writes it, and declared before the window so that it
  // outlives the worker.
  std::atomic<bool> sawStop{false};
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    job = std::make_unique<FakeJob>();
    job->StartOn(d, [&](const plat::thread::WorkerRun& run) { sawStop = !run.Running(); });
    QTest::keyClick(Peer(d).m_list, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(d.IsEnded());
  });
  // Checked right after the window returns, without waiting: the worker must already be gone,
  // which also makes sawStop final.
  EXPECT_FALSE(dlg.IsWorkerRunning());
  EXPECT_TRUE(sawStop);
}

TEST_F(MainDialogTest, GoingAwayWritesConfigurationAndState) {
  WriteSchemeLibrary();
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    // A second entry after the head shows that the library was loaded; the check is repeated after
    // the window has gone.
    EXPECT_NE(program.Schemes.Head()->Next, nullptr);
    // Changed in memory after the start, where the value was 64000, so finding 32000 in the file
    // proves a write on the way out. Cancelling the save question does not prevent that write.
    program.Config.JarLength = 32000;
    ui.ExpectSaveFile(std::nullopt);  // the untitled project asks for a name; cancelling exits
    Click(Peer(d).m_btnExit);
  });
  const std::string config = qt_test::ReadAll(store.ConfigIni);
  EXPECT_NE(config.find("JarLength=32000"), std::string::npos) << config;
  EXPECT_NE(config.find("[2-1]"), std::string::npos) << "the scheme library is kept";
  const std::string state = qt_test::ReadAll(store.StateIni);
  EXPECT_NE(state.find("[FenHang]"), std::string::npos) << state;
  EXPECT_NE(state.find("Num=60"), std::string::npos) << state;
  // The library belongs to the application and outlives the window.
  EXPECT_NE(program.Schemes.Head()->Next, nullptr);
}

// Settings files that cannot be written are said: after the configuration command, and when
// the window ends, while it is still shown.
TEST_F(MainDialogTest, SettingsThatCannotBeWrittenAreSaid) {
  WriteSchemeLibrary();
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    // The paths are changed once the window is up, so the start still reads the real files.
    // Nothing creates the folder gone, so writes to either path fail.
    store.ConfigIni = home.Join("gone/QuConfig.ini");
    store.StateIni = home.Join("gone/korrin.ini");
    // The dialog is answered first and the message follows, because pressing OK is what leads to
    // the write.
    ui.ExpectDialog([](fw::CDialog& settings) { Click(settings.GetDlgItem(fw::IDOK)); });
    ui.ExpectMessage([&](const fw::MessageRequest& m) {
      EXPECT_NE(qt_test::U(m.text).find("设置文件不能写入"), std::string::npos) << qt_test::U(m.text);
      EXPECT_NE(m.text.find(store.ConfigIni), std::string::npos);
      EXPECT_NE(qt_test::U(m.text).find("目录不存在。"), std::string::npos) << "the reason is said";
      return fw::IDOK;
    });
    // The command still returns IDOK: the failed write is told to the user but does not turn the
    // answer into a cancel.
    EXPECT_EQ(d.OnConfig(), fw::IDOK);
    ui.ExpectMessage([&](const fw::MessageRequest& m) {
      EXPECT_TRUE(d.isVisible()) << "said before the window goes";
      EXPECT_FALSE(d.IsEnded());
      // At the end both files are due, so one message has to name both paths.
      EXPECT_NE(m.text.find(store.ConfigIni), std::string::npos);
      EXPECT_NE(m.text.find(store.StateIni), std::string::npos);
      return fw::IDOK;
    });
    // The message does not stop the exit. No save request is queued here, unlike in the tests that
    // click the exit button.
    d.OnFileExit();
    EXPECT_TRUE(d.IsEnded());
  });
}

TEST_F(MainDialogTest, TruncatedCellShowsItsTextInATipAfterADelay) {
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    const std::string longTitle = G(u8"第一章 一个很长很长的标题，比标题栏宽得多，所以要显示提示");
    AddChapterRow(d, longTitle, "a.txt");
    AddChapterRow(d, "short", "b.txt");
    // Sends a move with no button pressed straight to the viewport, so the test does not depend on
    // where the real pointer is. The event is handled before the call returns.
    auto move = [&](int row, int col) {
      QWidget* vp = Peer(d).m_list->viewport();
      const QPoint pos = Peer(d).m_list->visualRect(Peer(d).m_list->model()->index(row, col)).center();
      QMouseEvent ev(QEvent::MouseMove, pos, vp->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(vp, &ev);
    };
    move(1, 3);
    // The short title fits its 160 pixel column, so the wait is meant to run out: 800 ms pass and
    // no tip appears.
    EXPECT_FALSE(ui_test::WaitUntil([&] { return Peer(d).m_list->CellTip()->isVisible(); }, std::chrono::milliseconds(800)));
    move(0, 3);
    EXPECT_FALSE(Peer(d).m_list->CellTip()->isVisible()) << "the tip waits before it shows";
    // After the delay the tip must show the cell's full text, not the shortened form that is
    // drawn.
    ASSERT_TRUE(ui_test::WaitUntil([&] { return Peer(d).m_list->CellTip()->isVisible(); }));
    EXPECT_EQ(fw::Gbk(Peer(d).m_list->CellTip()->text()), longTitle);
    move(1, 3);
    // Hiding has no delay: the tip is gone as soon as the move to the short cell has been handled.
    EXPECT_FALSE(Peer(d).m_list->CellTip()->isVisible());
    ui.ExpectSaveFile(std::nullopt);  // the untitled project asks for a name; cancelling exits
    Click(Peer(d).m_btnExit);
  });
}

}  // namespace

namespace {

TEST_F(MainDialogTest, ToolbarOrderCaptionsAndPictures) {
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    // 0 stands for a separator, so the grouping is compared along with the order.
    const std::vector<int> order = {ID_NEW_PROJECT, ID_OPEN_PROJECT, ID_SAVE_PROJECT, 0, ID_CONFIG,
                                    ID_OPEN_SOURCE_URL, 0, ID_BUILD_JAR, ID_BUILD_PDF, ID_BUILD_CHM, ID_BUILD_TXT};
    std::vector<int> ids;
    for (QAction* a : Peer(d).m_toolBar->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
    EXPECT_EQ(ids, order);
    for (QAction* a : Peer(d).m_toolBar->actions()) {
      if (a->isSeparator()) continue;
      SCOPED_TRACE(a->data().toInt());
      EXPECT_FALSE(a->icon().isNull());
      // The toolbar makes the button for an action itself; the cast gives null for any other kind
      // of widget, and the ASSERT then stops before its style is read.
      auto* button = qobject_cast<QToolButton*>(Peer(d).m_toolBar->widgetForAction(a));
      ASSERT_NE(button, nullptr);
      const int id = a->data().toInt();
      // The settings and the four builds have their caption beside the picture; new, open, save
      // and the source address must not.
      const bool caption = id == ID_CONFIG || id == ID_BUILD_JAR || id == ID_BUILD_PDF || id == ID_BUILD_CHM ||
                           id == ID_BUILD_TXT;
      EXPECT_EQ(button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon, caption);
    }
    QAction* jar = nullptr;
    for (QAction* a : Peer(d).m_toolBar->actions())
      if (a->data().toInt() == ID_BUILD_JAR) jar = a;
    // Found by its command ID and not by position, so this part does not depend on the order
    // checked above.
    ASSERT_NE(jar, nullptr);
    EXPECT_EQ(qt_test::U(fw::Gbk(jar->text())), "创JAR书");
    // The bars sit above the template's controls, which moved down by the bars' height.
    EXPECT_LE(Peer(d).m_toolBar->geometry().bottom(), d.GetDlgItem(IDC_BOOK_TITLE)->geometry().top());
    EXPECT_LE(Peer(d).m_menuBar->geometry().bottom(), Peer(d).m_toolBar->geometry().top());
    // The window must have grown with the bars: the exit button, moved down by them, still ends
    // above the bottom margin.
    EXPECT_LE(d.GetDlgItem(IDC_EXIT)->geometry().bottom(), d.height() - CSkinDialog::kClientMargins.bottom());
    ui.ExpectSaveFile(std::nullopt);  // the untitled project asks for a name; cancelling exits
    Click(Peer(d).m_btnExit);
  });
}

}  // namespace
