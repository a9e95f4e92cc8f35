// The chapter list's table model over a project: the cells read from the project, and the
// size column (found once per row and kept) staying with its row through adds, deletes and
// moves; a view's selection follows the rows.
#include <gtest/gtest.h>

#include <QItemSelectionModel>

#include "book_engine/project_files/project_file.h"
#include "book_engine/project_model/project.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_table_model.h"
#include "platform/fs/fs.h"
#include "resources/maker/maker_resources.h"
#include "tests/support/test_support.h"

using namespace maker;

using namespace book;

namespace {

class ChapterTableModelTest : public testing::Test {
 protected:
  ChapterTableModelTest() {
    // Chapters r1..r4 with files of 1, 2, 3 and 4 KiB; r2 edit locked, r3 download locked.
    ChapterList list;
    for (int i = 1; i <= 4; ++i) {
      ChapterItem c;
      c.Index = i;
      c.Title = "r" + std::to_string(i);
      c.FileName = "r" + std::to_string(i) + ".txt";
      c.OrigPath = "http://127.0.0.1/" + std::to_string(i) + ".html";
      c.LockFlags = i == 2 ? LOCK_EDIT | LOCK_DOWNLOAD : i == 3 ? LOCK_DOWNLOAD : 0;
      qt_test::WriteAll(home.Join(c.FileName), std::string(static_cast<std::size_t>(1024 * i), 'x'));
      list.push_back(c);
    }
    CBookSettings s;
    EXPECT_EQ(CProjectFile().WriteProject(home.Join("p.proj"), s, list), 1);
    EXPECT_EQ(project.Open(home.Join("p.proj"), false), ProjectLoad::Loaded);
    rows.Reset();
  }

  std::string Cell(int row, int col) const { return fw::Gbk(rows.index(row, col).data().toString()); }
  std::vector<std::string> Column(int col) const {
    std::vector<std::string> out;
    for (int r = 0; r < rows.rowCount(); ++r) out.push_back(Cell(r, col));
    return out;
  }

  qt_test::TestHome home;
  CProject project;
  CChapterTableModel rows{project};
};

TEST_F(ChapterTableModelTest, CellsComeFromTheProject) {
  EXPECT_EQ(Column(CChapterTableModel::kNumber), (std::vector<std::string>{"01", "02", "03", "04"}));
  EXPECT_EQ(Column(CChapterTableModel::kSize), (std::vector<std::string>{"1.00K", "2.00K", "3.00K", "4.00K"}));
  EXPECT_EQ(Cell(1, CChapterTableModel::kSource), "http://127.0.0.1/2.html");
  const struct {
    int row, edit, download;
  } locks[] = {{0, res::IMG_EDIT_UNLOCKED, res::IMG_DOWNLOAD_UNLOCKED},
               {1, res::IMG_EDIT_LOCKED, res::IMG_DOWNLOAD_OF_EDIT_LOCKED},
               {2, res::IMG_EDIT_UNLOCKED, res::IMG_DOWNLOAD_LOCKED}};
  for (const auto& l : locks) {
    EXPECT_EQ(rows.index(l.row, CChapterTableModel::kEditLock).data(CChapterTableModel::kImageRole), l.edit);
    EXPECT_EQ(rows.index(l.row, CChapterTableModel::kDownloadLock).data(CChapterTableModel::kImageRole), l.download);
  }
  // An added chapter: no source, unlocked, its own size; a missing file shows no size.
  rows.AddFiles({home.Join("r2.txt"), home.Join("gone.txt")});
  EXPECT_EQ(Cell(4, CChapterTableModel::kNumber), "05");
  EXPECT_EQ(Cell(4, CChapterTableModel::kSource), "");
  EXPECT_EQ(Cell(4, CChapterTableModel::kSize), "2.00K");
  EXPECT_EQ(Cell(5, CChapterTableModel::kSize), "");
  EXPECT_EQ(rows.index(4, CChapterTableModel::kEditLock).data(CChapterTableModel::kImageRole), res::IMG_EDIT_UNLOCKED);
  EXPECT_TRUE(project.IsModified());
}

// The kept sizes move with their rows: a size found before a change is the same row's after.
TEST_F(ChapterTableModelTest, KeptSizesStayWithTheirRows) {
  EXPECT_EQ(Column(CChapterTableModel::kSize)[0], "1.00K");  // found and kept for every row
  struct Step {
    std::function<void()> change;
    std::vector<std::string> titles, sizes;
  } steps[] = {
      {[&] { rows.Move(0, RowMove::ToBottom); }, {"r2", "r3", "r4", "r1"}, {"2.00K", "3.00K", "4.00K", "1.00K"}},
      {[&] { rows.Move(2, RowMove::Up); }, {"r2", "r4", "r3", "r1"}, {"2.00K", "4.00K", "3.00K", "1.00K"}},
      {[&] { rows.Delete({2, 0}); }, {"r4", "r1"}, {"4.00K", "1.00K"}},
      {[&] { rows.AddFiles({home.Join("r3.txt")}); }, {"r4", "r1", "r3"}, {"4.00K", "1.00K", "3.00K"}},
      {[&] { rows.Move(2, RowMove::ToTop); }, {"r3", "r4", "r1"}, {"3.00K", "4.00K", "1.00K"}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    steps[i].change();
    EXPECT_EQ(Column(CChapterTableModel::kTitle), steps[i].titles);
    EXPECT_EQ(Column(CChapterTableModel::kSize), steps[i].sizes);
  }
}

// A view's selection stays on the chapters it was on when rows before them go or move.
TEST_F(ChapterTableModelTest, TheViewsSelectionFollowsItsRows) {
  CChapterListCtrl view(&rows);
  view.SelectRow(3, true);
  rows.Delete({0});
  EXPECT_EQ(view.GetSelectedRows(), std::vector<int>{2});
  EXPECT_EQ(view.GetItemText(2, CChapterTableModel::kTitle), "r4");
  rows.Move(2, RowMove::ToTop);
  EXPECT_EQ(view.GetSelectedRows(), std::vector<int>{0});
  EXPECT_EQ(view.GetItemCount(), 3);
  EXPECT_EQ(view.GetItemImage(1, CChapterTableModel::kEditLock), res::IMG_EDIT_LOCKED);
}

}  // namespace
