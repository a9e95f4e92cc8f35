// CXListCtrl: cells with check boxes, a header check box, progress bars and tool tips.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "downloader_app/x_list_ctrl.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace dlapp;
using qt_test::G;

namespace {

class XListCtrlTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    list.resize(400, 200);
    list.SetColumns({"a", "b", "c"}, {100, 100, 100});
    for (int r = 0; r < 3; ++r) list.AddRow(r, "row" + std::to_string(r));
    list.OnCellCheckClicked = [&](int row, int column) {
      // The state has changed already when the parent hears of the click.
      clicks.push_back({row, column, list.GetCellCheck(row, column)});
    };
    list.OnHeaderCheckClicked = [&](int column) { headerClicks.push_back(column); };
    list.show();
  }
  void ClickCell(int row, int column) { ui_test::Click(list.viewport(), list.CellRect(row, column).center()); }
  void ClickHeader(int column) {
    QHeaderView* h = list.header();
    ASSERT_TRUE(ui_test::WaitUntil([&] { return h->height() > 0 && h->isVisible(); })) << h->height();
    ui_test::Click(h->viewport(), QPoint(h->sectionViewportPosition(column) + 30, h->height() / 2));
  }
  CXListCtrl list;
  std::vector<std::array<int, 3>> clicks;
  std::vector<int> headerClicks;
};

TEST_F(XListCtrlTest, CellCheckBoxes) {
  EXPECT_EQ(list.GetCellCheck(0, 0), -1);
  ClickCell(0, 0);  // no box: nothing
  EXPECT_EQ(list.GetCellCheck(0, 0), -1);
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(list.SetCellCheck(0, 0, 1));
  EXPECT_EQ(list.GetCellCheck(0, 0), 1);
  EXPECT_TRUE(clicks.empty());  // code tells nobody
  ClickCell(0, 0);
  EXPECT_EQ(list.GetCellCheck(0, 0), 0);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], (std::array<int, 3>{0, 0, 0}));
  // Outside the list.
  EXPECT_FALSE(list.SetCellCheck(3, 0, 1));
  EXPECT_FALSE(list.SetCellCheck(0, 3, 1));
  EXPECT_FALSE(list.SetCellCheck(-1, 0, 1));
  EXPECT_EQ(list.GetCellCheck(0, 5), -1);
  EXPECT_FALSE(list.SetCellText(9, 0, "x"));
  EXPECT_EQ(list.AddRow(7, "x"), -1);
}

TEST_F(XListCtrlTest, HeaderCheckBoxFollowsTheRowsAndSetsThemAll) {
  list.SetHeaderImage(0, 1);
  for (int r = 0; r < 3; ++r) list.SetCellCheck(r, 0, 1);
  EXPECT_EQ(list.GetHeaderImage(0), 2);
  ClickCell(1, 0);
  EXPECT_EQ(list.GetHeaderImage(0), 1);
  ClickHeader(0);
  EXPECT_EQ(list.GetHeaderImage(0), 2);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(list.GetCellCheck(r, 0), 1) << r;
  ClickHeader(0);
  EXPECT_EQ(list.GetHeaderImage(0), 1);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(list.GetCellCheck(r, 0), 0) << r;
  EXPECT_EQ(headerClicks, (std::vector<int>{0, 0}));
  // A column without a header box: a header click changes no row.
  list.SetCellCheck(0, 1, 1);
  ClickHeader(1);
  EXPECT_EQ(list.GetCellCheck(0, 1), 1);
  EXPECT_EQ(headerClicks.size(), 2u);
}

TEST_F(XListCtrlTest, ProgressBarColoursAndToolTips) {
  list.SetCellText(1, 1, "http://a/1.htm", 0x80001C, -1);
  EXPECT_TRUE(list.StartCellProgress(1, 1, true));
  EXPECT_EQ(list.GetCellProgress(1, 1), 0);
  EXPECT_EQ(list.GetCellProgressText(1, 1), "");  // an empty bar carries no text
  EXPECT_TRUE(list.SetCellProgress(1, 1, 37));
  EXPECT_EQ(list.GetCellProgressText(1, 1), "37%");
  const QImage shot = ui_test::Render(list);
  const QRect cell = list.CellRect(1, 1).translated(list.viewport()->pos());
  // The filled part (37 % of the cell) is the bar's colour; beyond it the face is white.
  EXPECT_EQ(ui_test::PixelName(shot, cell.left() + 8, cell.bottom() - 3), "#0078c8");
  EXPECT_EQ(ui_test::PixelName(shot, cell.right() - 6, cell.bottom() - 3), "#ffffff");
  EXPECT_TRUE(list.EndCellProgress(1, 1));
  EXPECT_EQ(list.GetCellProgress(1, 1), -1);
  EXPECT_EQ(list.GetCellText(1, 1), "http://a/1.htm");
  EXPECT_EQ(list.GetCellTextColour(1, 1), 0x80001C);
  EXPECT_EQ(list.GetCellBackColour(1, 1), -1);
  EXPECT_FALSE(list.SetCellProgress(0, 1, 5));  // no bar there
  // A null text keeps the text and changes the colours.
  list.SetCellText(1, 1, nullptr, 0xFF0000, -1);
  EXPECT_EQ(list.GetCellText(1, 1), "http://a/1.htm");
  EXPECT_EQ(list.GetCellTextColour(1, 1), 0xFF0000);
  EXPECT_TRUE(list.SetCellToolTip(2, 2, G(u8"下载成功")));
  EXPECT_EQ(list.GetCellToolTip(2, 2), G(u8"下载成功"));
  list.RemoveAllRows();
  EXPECT_EQ(list.GetRowCount(), 0);
  EXPECT_FALSE(list.SetCellToolTip(0, 0, "x"));
}

}  // namespace
