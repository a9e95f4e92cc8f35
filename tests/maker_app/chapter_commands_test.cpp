// The chapter list's commands: the lock interplay of the menu, the double click and the
// properties dialog; adding a folder; deleting and moving rows; titles; the popup.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QSignalSpy>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_table_model.h"
#include "maker_app/chapter_prop_dlg.h"
#include "resources/maker/maker_resources.h"
#include "tests/maker_app/input_helpers.h"
#include "tests/maker_app/main_window_fixture.h"

using namespace maker;

using namespace book;
using namespace res;
using qt_test::G;
using qt_test::U;

namespace {

// Gives the chapter list tests their helpers. They write a project file, select rows, read the
// list back and send mouse events to the list's viewport. A test that loads a project names it
// with SetCommandLineProject before Run. The callback passed to Run then works on the open window
// and finishes with OnFileExit. Checks compare what the list shows (texts, images) with what the
// project holds (records, count, modified flag), since a command has to change both.
class ChapterCommandsTest : public MainWindowTest {
 protected:
  // A project with chapters of the given lock flags (files c1.txt ... exist).
  std::string WriteProject(const std::vector<std::uint8_t>& locks) {
    // Names count from 1 while list rows count from 0. For {0x00, 0x10, 0x11}, row 1 is titled
    // "t2", refers to c2.txt and carries the flags 0x10.
    ChapterList chapters(locks.size());
    for (std::size_t i = 0; i < locks.size(); ++i) {
      chapters[i].Title = "t" + std::to_string(i + 1);
      chapters[i].FileName = "c" + std::to_string(i + 1) + ".txt";
      chapters[i].OrigPath = "http://127.0.0.1/" + std::to_string(i + 1);
      chapters[i].LockFlags = locks[i];
      chapters[i].Index = static_cast<std::int32_t>(i + 1);
      qt_test::WriteAll(home.Join(chapters[i].FileName), "x");
    }
    const std::string path = home.Join("p.proj");
    WriteProjectFile(path, CBookSettings(), chapters);
    return path;
  }

  // Replaces the selection instead of adding to it, and an empty list leaves nothing selected.
  // UpdateButtons is called here so that the buttons match the new selection before the test goes
  // on.
  static void Select(CQuilloJarDlg& d, std::initializer_list<int> rows) {
    Peer(d).m_list->clearSelection();
    for (int r : rows) Peer(d).m_list->SelectRow(r, true);
    d.UpdateButtons();
  }
  // The number of rows comes from the project but the texts come from the list, so an empty
  // project gives an empty vector.
  static std::vector<std::string> Column(CQuilloJarDlg& d, int col) {
    std::vector<std::string> out;
    for (int r = 0; r < d.Project().Count(); ++r) out.push_back(Peer(d).m_list->GetItemText(r, col));
    return out;
  }
  // The end of the project status line: "> 共计 N 文本文件" (UTF-8).
  static std::string StatusCount(CQuilloJarDlg& d) {
    const std::string status = U(d.GetDlgItemText(IDC_PROJECT_STATUS));
    // Without a '>' in the status, find returns npos, which is past the end and would make substr
    // throw. The min turns that into an empty string, so the comparison fails with a readable
    // message.
    return status.substr(std::min(status.find('>'), status.size()));
  }
  // visualRect answers in viewport coordinates, so the position fits events sent to viewport() and
  // not to the list widget itself.
  static QPoint Cell(CQuilloJarDlg& d, int row, int col) {
    return Peer(d).m_list->visualRect(Peer(d).m_list->model()->index(row, col)).center();
  }
  // A double click as the window system delivers it: press, release, press, double click,
  // release.
  static void DoubleClick(CQuilloJarDlg& d, int row, int col) {
    QWidget* vp = Peer(d).m_list->viewport();
    const QPoint pos = Cell(d, row, col);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, pos);
    // Built by hand with both the local and the global position. The left button appears twice: as
    // the button that caused the event and as the one held down while it is delivered.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, vp->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(vp, &dbl);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, pos);
  }
  // A right click as the window system delivers it: press, context menu request, release.
  static void RightClick(QWidget* vp, QPoint pos) {
    QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, pos);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, vp->mapToGlobal(pos));
    // sendEvent delivers at once, so the list has handled the menu request before the release
    // follows. A test that expects a popup must therefore register it before calling this helper.
    QApplication::sendEvent(vp, &menu);
    QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, pos);
  }
  // Row images (edit column, download column) and record flags of a row.
  static std::tuple<int, int, int> Locks(CQuilloJarDlg& d, int row) {
    const ChapterItem* record = d.Project().Record(row);
    // A row without a record gives -1, which no real flags value can be confused with. Its images
    // are still read, so a test can also see that they stay unlocked.
    const int flags = record ? record->LockFlags : -1;
    return {Peer(d).m_list->GetItemImage(row, 1), Peer(d).m_list->GetItemImage(row, 2), flags};
  }
};

constexpr int kOff = IMG_EDIT_UNLOCKED, kOn = IMG_EDIT_LOCKED;
// The download column has three images because an edit lock brings a download lock with it. Flags
// 0x10 show kDlOn, while 0x11 show kDlForced, the lock the user can't remove on its own.
constexpr int kDlOff = IMG_DOWNLOAD_UNLOCKED, kDlOn = IMG_DOWNLOAD_LOCKED, kDlForced = IMG_DOWNLOAD_OF_EDIT_LOCKED;

TEST_F(ChapterCommandsTest, LockInterplayOfMenuDoubleClickAndProperties) {
  // Rows 0..2 from the file (unlocked, download-locked, edit-locked), row 3 added (no record).
  const std::string path = WriteProject({0x00, 0x10, 0x11});
  using Locks3 = std::tuple<int, int, int>;
  // Steps build on each other: each one starts from the rows as the step before left them. Adding,
  // removing or reordering a step therefore changes the expected rows of those after it.
  struct Step {
    const char* what;
    std::function<void(CQuilloJarDlg&)> act;
    std::vector<Locks3> after;  // rows 0..3
  };
  // The expected state of row 3 in each step: both images unlocked and no flags to read.
  const Locks3 added{kOff, kDlOff, -1};
  std::vector<Step> steps = {
      {"start", [](CQuilloJarDlg&) {}, {{kOff, kDlOff, 0x00}, {kOff, kDlOn, 0x10}, {kOn, kDlForced, 0x11}, added}},
      {"menu edit lock on rows 0 and 1: the first decides (on), download forced",
       [](CQuilloJarDlg& d) {
         // Row 0 goes from 0x00 to 0x11 and row 1 from 0x10 to 0x11. The next step clears just the
         // edit bit, so row 0 ends at 0x10 and not at the 0x00 it began with.
         Select(d, {0, 1});
         d.OnCommand(ID_TOGGLE_EDIT_LOCK);
       },
       {{kOn, kDlForced, 0x11}, {kOn, kDlForced, 0x11}, {kOn, kDlForced, 0x11}, added}},
      {"menu edit lock again: off, the download lock stays",
       [](CQuilloJarDlg& d) { d.OnCommand(ID_TOGGLE_EDIT_LOCK); },
       {{kOff, kDlOn, 0x10}, {kOff, kDlOn, 0x10}, {kOn, kDlForced, 0x11}, added}},
      {"menu download lock on rows 3 (no record), 0 and 2: row 0 decides (off); row 2 keeps it",
       [](CQuilloJarDlg& d) {
         // Row 0 stands at 0x10 here, so the command means "off" for the whole selection. Row 2
         // stays at 0x11 because its edit lock still demands the download lock.
         Select(d, {0, 2, 3});
         d.OnCommand(ID_TOGGLE_DOWNLOAD_LOCK);
       },
       {{kOff, kDlOff, 0x00}, {kOff, kDlOn, 0x10}, {kOn, kDlForced, 0x11}, added}},
      {"double click on row 0's edit column",
       [](CQuilloJarDlg& d) { DoubleClick(d, 0, 1); },
       {{kOn, kDlForced, 0x11}, {kOff, kDlOn, 0x10}, {kOn, kDlForced, 0x11}, added}},
      {"double click on row 1's download column",
       [](CQuilloJarDlg& d) { DoubleClick(d, 1, 2); },
       {{kOn, kDlForced, 0x11}, {kOff, kDlOff, 0x00}, {kOn, kDlForced, 0x11}, added}},
      {"double click on row 2's download column: forced on",
       [](CQuilloJarDlg& d) { DoubleClick(d, 2, 2); },
       {{kOn, kDlForced, 0x11}, {kOff, kDlOff, 0x00}, {kOn, kDlForced, 0x11}, added}},
      {"double click on row 3's lock columns: no record, nothing",
       [](CQuilloJarDlg& d) {
         DoubleClick(d, 3, 1);
         DoubleClick(d, 3, 2);
       },
       {{kOn, kDlForced, 0x11}, {kOff, kDlOff, 0x00}, {kOn, kDlForced, 0x11}, added}},
  };
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  Run(dlg, [&](CQuilloJarDlg& d) {
    // Comes after the project's three chapters are loaded, which makes it row 3.
    AddChapterRow(d, "added", "c1.txt");
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      s.act(d);
      for (int r = 0; r < 4; ++r) EXPECT_EQ(Locks(d, r), s.after[static_cast<std::size_t>(r)]) << "row " << r;
    }
    EXPECT_TRUE(d.Project().IsModified());

    // The properties dialog: its boxes change the record and the row's images at once, and
    // the list is told of each change while the dialog is open (it draws the row anew).
    Select(d, {1});
    QSignalSpy told(&ChapterRows(d), &QAbstractItemModel::dataChanged);
    // Tells whether a dataChanged signal covered the row, then forgets the signals seen so far. A
    // signal carries its first and last cell, so one for rows 0 to 3 counts for row 1 too.
    // Clearing makes the next call answer for later changes only.
    const auto toldOf = [&](int row) {
      bool found = false;
      for (const QList<QVariant>& change : told)
        found |= change[0].toModelIndex().row() <= row && row <= change[1].toModelIndex().row();
      told.clear();
      return found;
    };
    // The dialog's checks are registered first and run when the click on the properties button
    // further down opens it.
    ui.ExpectDialog([&](fw::CDialog& p) {
      auto* edit = p.Item<QCheckBox>(IDC_PROP_EDIT_LOCK);
      auto* download = p.Item<QCheckBox>(IDC_PROP_DOWNLOAD_LOCK);
      EXPECT_FALSE(edit->isChecked());
      EXPECT_TRUE(download->isEnabled());
      told.clear();
      ui_test::Click(edit);
      EXPECT_TRUE(toldOf(1)) << "the edit lock";
      EXPECT_TRUE(download->isChecked());
      EXPECT_FALSE(download->isEnabled());
      EXPECT_EQ(Locks(d, 1), (Locks3{kOn, kDlForced, 0x11}));
      // Removing the edit lock gives the download box back to the user but leaves it checked: 0x11
      // becomes 0x10. A separate click on the download box is needed to reach 0x00.
      ui_test::Click(edit);
      EXPECT_TRUE(download->isChecked());
      EXPECT_TRUE(download->isEnabled());
      EXPECT_EQ(Locks(d, 1), (Locks3{kOff, kDlOn, 0x10}));
      told.clear();
      ui_test::Click(download);
      EXPECT_TRUE(toldOf(1)) << "the download lock";
      EXPECT_EQ(Locks(d, 1), (Locks3{kOff, kDlOff, 0x00}));
      // The row without a record: lock boxes disabled, stepping and OK are safe.
      ui_test::Click(p.GetDlgItem(IDC_PROP_NEXT));
      // Two steps lead from row 1 to row 3, the last one. The position text counts from 1, so it
      // says 4, and the next button is disabled there.
      ui_test::Click(p.GetDlgItem(IDC_PROP_NEXT));
      EXPECT_EQ(U(p.GetDlgItemText(IDC_PROP_POSITION)), "当前第 4项");
      EXPECT_FALSE(edit->isEnabled());
      EXPECT_FALSE(download->isEnabled());
      EXPECT_FALSE(p.GetDlgItem(IDC_PROP_NEXT)->isEnabled());
      p.SetDlgItemText(IDC_PROP_TITLE, "renamed");
      told.clear();
      // Stepping away applies the pending title to the row being left. Row 3 shows "renamed"
      // although it has no record, and the edit then holds row 2's title, "t3".
      ui_test::Click(p.GetDlgItem(IDC_PROP_PREVIOUS));
      EXPECT_TRUE(toldOf(3)) << "the title, applied by the step";
      EXPECT_EQ(Peer(d).m_list->GetItemText(3, 3), "renamed");
      EXPECT_EQ(p.GetDlgItemText(IDC_PROP_TITLE), "t3");
      ui_test::Click(p.GetDlgItem(IDC_PROP_NEXT));
      p.SetDlgItemText(IDC_PROP_TITLE, "renamed again");
      ui_test::Click(p.GetDlgItem(fw::IDOK));
    });
    // Clears the flag that the lock steps set, so the check after the dialog proves that the
    // dialog marks the project as modified by itself.
    d.Project().SetModified(0);
    ui_test::Click(Peer(d).m_btnProperties);
    EXPECT_TRUE(d.Project().IsModified());
    EXPECT_EQ(Column(d, 3), (std::vector<std::string>{"t1", "t2", "t3", "renamed again"}));
    d.OnFileExit();
  });
}

TEST_F(ChapterCommandsTest, PropertiesShowTheRecordsTexts) {
  ChapterList chapters(3);
  // Pairs a record's numeric file type and download state with the texts the dialog must show for
  // them. The literals are UTF-8, so G converts them before they are compared with the GBK form of
  // the cell texts.
  const struct {
    int fileType, state;
    const char8_t* type;
    const char8_t* stateText;
  } rows[] = {{10, 9, u8"章节(目录)", u8"下载路径有严重错误，无法下载"},
              {255, 1, u8"目录索引文件", u8"用户手工增加，不能下载"},
              {7, 2, u8"超文本(HTML)", u8"已成功下载"}};
  for (int i = 0; i < 3; ++i) {
    chapters[i].Title = "t" + std::to_string(i);
    chapters[i].OrigTitle = "o" + std::to_string(i);
    chapters[i].FileName = "files\\f" + std::to_string(i);  // as the original program stores them
    chapters[i].FileType = static_cast<std::uint8_t>(rows[i].fileType);
    chapters[i].DownloadState = static_cast<std::uint8_t>(rows[i].state);
    FormatTimeStamp(0, chapters[i].UpdateTime);
  }
  const std::string path = home.Join("p.proj");
  WriteProjectFile(path, CBookSettings(), chapters);
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  Run(dlg, [&](CQuilloJarDlg& d) {
    Peer(d).m_list->clearSelection();  // none selected: the first chapter
    ui.ExpectDialog([&](fw::CDialog& p) {
      auto* list = p.Item<QTableWidget>(IDC_PROP_LIST);
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.GetDlgItem(IDC_PROP_PREVIOUS)->isEnabled(), i > 0);
        EXPECT_EQ(p.GetDlgItem(IDC_PROP_NEXT)->isEnabled(), i < 2);
        // Must be an ASSERT: the lines below dereference item(row, 1), which is null for a cell
        // that doesn't exist.
        ASSERT_EQ(list->rowCount(), 8);
        EXPECT_EQ(U(fw::Gbk(list->item(2, 1)->text())), "o" + std::to_string(i));
        EXPECT_EQ(U(fw::Gbk(list->item(3, 1)->text())), "files/f" + std::to_string(i)) << "shown with '/'";
        EXPECT_EQ(fw::Gbk(list->item(4, 1)->text()).size(), 15u);
        EXPECT_EQ(fw::Gbk(list->item(6, 1)->text()), G(rows[i].stateText));
        EXPECT_EQ(fw::Gbk(list->item(7, 1)->text()), G(rows[i].type));
        // On the last pass this button is disabled and the click does nothing. The dialog
        // therefore stays on the third chapter, whose title "t2" the reset check below expects.
        ui_test::Click(p.GetDlgItem(IDC_PROP_NEXT));
      }
      // An edited title that is not applied is dropped by "重置" and by "关闭".
      p.SetDlgItemText(IDC_PROP_TITLE, "dropped");
      ui_test::Click(p.GetDlgItem(IDC_PROP_RESET));
      EXPECT_EQ(p.GetDlgItemText(IDC_PROP_TITLE), "t2");
      p.SetDlgItemText(IDC_PROP_TITLE, "dropped");
      ui_test::Click(p.GetDlgItem(fw::IDCANCEL));
    });
    d.OnChapterProperties();
    EXPECT_EQ(Column(d, 3), (std::vector<std::string>{"t0", "t1", "t2"}));
    EXPECT_EQ(Column(d, 4), (std::vector<std::string>{"files/f0", "files/f1", "files/f2"}));
    ui_test::SaveArtefact(ui_test::Render(d), "quillojar_chapter_list_file_names");
    // A save stores the names as they were.
    ASSERT_EQ(d.SaveProject(), CQuilloJarDlg::SaveResult::Saved);
    CBookSettings saved;
    // The path has to be set before LoadProject, which takes no file name of its own.
    saved.ProjectPath = path;
    ChapterList records;
    ASSERT_EQ(saved.LoadProject(records), 1);
    ASSERT_EQ(records.size(), 3u);
    // The slashes seen in the dialog and the list are for display only. The saved records keep the
    // backslash, so opening and saving a project doesn't rewrite its file names.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(records[i].FileName, "files\\f" + std::to_string(i));
    d.OnFileExit();
  });
}

TEST_F(ChapterCommandsTest, AddFolderTakesTextFilesByNameAndRegularFilesOnly) {
  const std::string dir = home.Join("texts");
  // Creates the folder itself and, inside it, a directory whose name ends like a text file. It
  // must be skipped for what it is, not for its name.
  plat::fs::MakeDirs(dir + "/sub.txt");
  for (const char* name : {"b.txt", "A.HTM", "c.html", "a.txt", "notes.doc", "z.htm"})
    qt_test::WriteAll(dir + "/" + name, "x");
  // A named pipe with a matching name. Opening one for reading normally blocks until a writer
  // appears, so taking it as a chapter could hang the program.
  ASSERT_EQ(mkfifo((dir + "/pipe.txt").c_str(), 0600), 0);
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    // An empty optional stands for a cancelled folder choice, which must add no row and leave the
    // project unmodified.
    ui.ExpectFolder(std::nullopt);
    d.OnCommand(ID_ADD_DIRECTORY);
    EXPECT_EQ(d.Project().Count(), 0);
    EXPECT_FALSE(d.Project().IsModified());
    // The trailing slash is deliberate: the file name checked below must still hold a single '/'
    // between folder and file.
    ui.ExpectFolder(dir + "/");
    d.OnCommand(ID_ADD_DIRECTORY);
    // Of eight entries five are taken. The .doc file, the directory and the pipe are left out, and
    // the upper-case .HTM counts as a text file. Titles are the names without their extension.
    EXPECT_EQ(Column(d, 3), (std::vector<std::string>{"A", "a", "b", "c", "z"}));
    EXPECT_EQ(Column(d, 4)[0], dir + "/A.HTM");
    EXPECT_EQ(StatusCount(d), "> 共计 5 文本文件");
    EXPECT_TRUE(d.Project().IsModified());
    EXPECT_TRUE(d.IsCommandEnabled(ID_BUILD_PDF)) << "the rules follow the new rows";
    d.OnFileExit();
  });
}

TEST_F(ChapterCommandsTest, DeleteAndMoves) {
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    // Starts each case from fresh rows titled a, b, c and so on, beginning again at a after 26.
    // The modified flag is cleared last, so a later check of it sees only the operation under
    // test.
    auto fill = [&](int rows) {
      ClearChapterRows(d);
      for (int r = 0; r < rows; ++r) AddChapterRow(d, std::string(1, static_cast<char>('a' + r % 26)), "f.txt");
      d.Project().SetModified(0);
      d.UpdateStatusText();
    };
    // Deletes: the selected rows go, the others keep their numbers; nothing stays selected and
    // the status line counts the rows left. Past a few runs of rows the list is taken anew.
    const int manyRuns = static_cast<int>(CChapterTableModel::kRunsRemovedOneByOne) + 1;
    struct Delete {
      int rows;
      std::vector<int> selected;
    } deletes[] = {
        {5, {2, 4}},
        {5, {0, 1, 2, 3, 4}},
        {5, {}},
        {3 * manyRuns, {}},  // rows 0 and 1, 3 and 4, ...: one run more than are told one by one
    };
    // Selects two rows and skips the third, so every pair is a run of its own and the list gets
    // manyRuns separate runs. Rows 2, 5, 8 and so on remain, with the numbers 03, 06, 09.
    for (int r = 0; r < 3 * manyRuns; r += 3) {
      deletes[3].selected.push_back(r);
      deletes[3].selected.push_back(r + 1);
    }
    for (const Delete& c : deletes) {
      SCOPED_TRACE(testing::Message() << c.selected.size() << " of " << c.rows);
      fill(c.rows);
      Peer(d).m_list->clearSelection();
      for (int r : c.selected) Peer(d).m_list->SelectRow(r, true);
      d.OnDeleteChapters();
      std::vector<std::string> left;
      // Works out the numbers that must remain. Deleting rows 2 and 4 of five leaves 01, 02 and
      // 04: the third row left still shows 04, because numbers are not given out again.
      for (int r = 0; r < c.rows; ++r)
        if (std::find(c.selected.begin(), c.selected.end(), r) == c.selected.end()) {
          char number[16];
          std::snprintf(number, sizeof number, "%02d", r + 1);
          left.push_back(number);
        }
      EXPECT_EQ(Column(d, 0), left);
      EXPECT_EQ(StatusCount(d), "> 共计 " + std::to_string(left.size()) + " 文本文件");
      EXPECT_TRUE(Peer(d).m_list->GetSelectedRows().empty());
      EXPECT_FALSE(Peer(d).m_btnDelete->isEnabled());
      // Deleting with nothing selected must not mark the project as modified.
      EXPECT_EQ(d.Project().IsModified(), !c.selected.empty());
    }

    // The selection must follow the moved row. Moving row 3 to the top gives d, a, b, c, e with
    // row 0 selected, the others keeping their order. The last three cases start at the end they
    // move towards, so order, selection and modified flag stay as they were.
    struct Case {
      int command, row;
      std::vector<std::string> order;
      int selected;
      bool modified;
    } cases[] = {
        {IDC_MOVE_UP, 2, {"a", "c", "b", "d", "e"}, 1, true},
        {IDC_MOVE_DOWN, 2, {"a", "b", "d", "c", "e"}, 3, true},
        {ID_MOVE_TO_TOP, 3, {"d", "a", "b", "c", "e"}, 0, true},
        {ID_MOVE_TO_BOTTOM, 1, {"a", "c", "d", "e", "b"}, 4, true},
        {IDC_MOVE_UP, 0, {"a", "b", "c", "d", "e"}, 0, false},
        {IDC_MOVE_DOWN, 4, {"a", "b", "c", "d", "e"}, 4, false},
        {ID_MOVE_TO_BOTTOM, 4, {"a", "b", "c", "d", "e"}, 4, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.command << " on row " << c.row);
      fill(5);
      Select(d, {c.row});
      // Through the handler directly: the table disables the item at the ends.
      switch (c.command) {
        case IDC_MOVE_UP: d.OnMoveUp(); break;
        case IDC_MOVE_DOWN: d.OnMoveDown(); break;
        case ID_MOVE_TO_TOP: d.OnMoveToTop(); break;
        default: d.OnMoveToBottom(); break;
      }
      EXPECT_EQ(Column(d, 3), c.order);
      EXPECT_EQ(Peer(d).m_list->GetSelectedRows(), std::vector<int>{c.selected});
      EXPECT_EQ(d.Project().IsModified(), c.modified);
      EXPECT_EQ(StatusCount(d), "> 共计 5 文本文件");
    }
    d.OnFileExit();
  });
}

TEST_F(ChapterCommandsTest, ChangeTitlesRowByRow) {
  const std::string path = WriteProject({0, 0, 0, 0});
  CQuilloJarDlg dlg(program);
  dlg.SetCommandLineProject(path);
  Run(dlg, [&](CQuilloJarDlg& d) {
    Select(d, {0, 1, 2, 3});
    // The four expected dialogs are used in order, one for each selected row. Cancelling this one
    // skips row 0 only, and the command goes on to the next row.
    ui.ExpectDialog([](fw::CDialog& t) {
      EXPECT_EQ(t.GetDlgItemText(IDC_TITLE_TEXT), "t1");
      t.SetDlgItemText(IDC_TITLE_TEXT, "x");
      ui_test::Click(t.GetDlgItem(fw::IDCANCEL));
    });
    ui.ExpectDialog([](fw::CDialog& t) {
      t.SetDlgItemText(IDC_TITLE_TEXT, "new2");
      ui_test::Click(t.GetDlgItem(fw::IDOK));
    });
    // An empty title is accepted with OK and replaces "t3"; it doesn't count as a cancel.
    ui.ExpectDialog([](fw::CDialog& t) {
      t.SetDlgItemText(IDC_TITLE_TEXT, "");
      ui_test::Click(t.GetDlgItem(fw::IDOK));
    });
    ui.ExpectDialog([](fw::CDialog& t) { ui_test::Click(t.GetDlgItem(IDC_TITLE_CANCEL_ALL)); });
    d.OnCommand(ID_CHANGE_CHAPTER_TITLE);
    EXPECT_EQ(Column(d, 3), (std::vector<std::string>{"t1", "new2", "", "t4"}));
    EXPECT_EQ(d.Project().Record(1)->Title, "new2");
    EXPECT_EQ(d.Project().Record(2)->Title, "");
    // With no row selected no dialog opens.
    Select(d, {});
    d.OnCommand(ID_CHANGE_CHAPTER_TITLE);
    d.OnFileExit();
  });
}

TEST_F(ChapterCommandsTest, RightClickOnARowShowsTheChapterPopup) {
  CQuilloJarDlg dlg(program);
  Run(dlg, [&](CQuilloJarDlg& d) {
    AddChapterRow(d, "a", "f.txt");
    QWidget* vp = Peer(d).m_list->viewport();
    // Below the rows: nothing.
    RightClick(vp, QPoint(10, vp->height() - 5));
    std::vector<int> ids;
    ui.ExpectPopup([&](QMenu& menu) {
      // findChildren also searches submenus, so nested commands are collected too. Actions without
      // a command id, such as separators, give 0 and are passed over.
      for (QAction* a : menu.findChildren<QAction*>())
        if (a->data().toInt()) ids.push_back(a->data().toInt());
      // The command the popup is to choose. With a single row, moving to the bottom has nothing to
      // move.
      return ID_MOVE_TO_BOTTOM;
    });
    RightClick(vp, Cell(d, 0, 3));
    EXPECT_TRUE(ui.AllTaken());
    EXPECT_NE(std::find(ids.begin(), ids.end(), ID_TOGGLE_EDIT_LOCK), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), ID_EDIT_CLEAR), ids.end());
    // Double click on the number column does nothing; on the size column it opens the
    // text view on that row, on the title column the properties.
    d.Project().SetModified(0);
    DoubleClick(d, 0, 0);
    EXPECT_FALSE(d.Project().IsModified());
    for (int col : {6, 3}) {
      SCOPED_TRACE(col);
      std::string caption;
      ui.ExpectDialog([&](fw::CDialog& v) {
        caption = U(v.GetWindowText());
        // Closes the dialog from inside the callback, after its caption has been read. Which
        // dialog the column opened is judged by that caption alone.
        v.EndDialog(fw::IDCANCEL);
      });
      DoubleClick(d, 0, col);
      EXPECT_TRUE(ui.AllTaken());
      EXPECT_EQ(caption, col == 6 ? "查看文本 - a" : "属性查看/更新");
      EXPECT_TRUE(d.Project().IsModified());
    }
    d.OnFileExit();
  });
}

}  // namespace

namespace {

// The toolbar follows its update rules at once: each change the user makes that the save
// rule reads (typing in either edit, a double click that changes a lock) enables 保存工程 on
// the toolbar without any other command or selection change in between.
TEST_F(ChapterCommandsTest, ToolbarFollowsEveryChangeItsRulesRead) {
  const std::string path = WriteProject({0x00, 0x00});
  // Every case opens a new window on the same project file, so the save action starts disabled
  // each time and one change can't hide the lack of effect of another.
  struct Case {
    const char* what;
    std::function<void(CQuilloJarDlg&)> change;
  } cases[] = {
      {"typing in the title edit", [](CQuilloJarDlg& d) { maker_test::TypeInto(d.Item<QLineEdit>(IDC_BOOK_TITLE), "T"); }},
      {"typing in the file name edit", [](CQuilloJarDlg& d) { maker_test::TypeInto(d.Item<QLineEdit>(IDC_FILE_NAME), "F"); }},
      {"a double click on a lock", [](CQuilloJarDlg& d) { DoubleClick(d, 1, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQuilloJarDlg dlg(program);
    dlg.SetCommandLineProject(path);
    Run(dlg, [&](CQuilloJarDlg& d) {
      QAction* save = nullptr;
      // The toolbar action is found by the command id kept in its data, not by its text or
      // position.
      for (QAction* a : Peer(d).m_toolBar->actions())
        if (a->data().toInt() == ID_SAVE_PROJECT) save = a;
      ASSERT_NE(save, nullptr);
      // The starting condition: without it, the later check that the action is enabled would prove
      // nothing.
      EXPECT_FALSE(save->isEnabled());
      c.change(d);
      EXPECT_TRUE(d.Project().IsModified());
      // Read straight after the change, with no call to UpdateButtons in between, since the change
      // itself has to refresh the toolbar.
      EXPECT_TRUE(save->isEnabled());
      d.OnFileExit();
    });
  }
}

}  // namespace
