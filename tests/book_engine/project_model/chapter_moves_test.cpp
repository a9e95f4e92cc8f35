// The row moves of the chapter list and the entry moves of list boxes.
#include <gtest/gtest.h>

#include "book_engine/project_model/chapter_moves.h"

using namespace book;

namespace {

class FakeListBox : public IListBox {
 public:
  std::vector<std::string> items;
  int selected = -1;
  int GetCount() const override { return static_cast<int>(items.size()); }
  std::string GetText(int i) const override { return items.at(static_cast<std::size_t>(i)); }
  void DeleteString(int i) override { items.erase(items.begin() + i); }
  void InsertString(int i, const std::string& t) override { items.insert(items.begin() + i, t); }
  void SetCurSel(int i) override { selected = i; }
};

class FakeRows : public IListRows {
 public:
  struct Cell { std::string text; int image = 0; };
  std::vector<std::vector<Cell>> rows;
  std::vector<long long> data;
  int GetRowCount() const override { return static_cast<int>(rows.size()); }
  int GetColumnCount() const override { return 2; }
  std::string GetCellText(int r, int c) const override { return rows.at(r).at(c).text; }
  int GetCellImage(int r, int c) const override { return rows.at(r).at(c).image; }
  void SetCell(int r, int c, const std::string& t, int img) override { rows.at(r).at(c) = {t, img}; }
  long long GetRowData(int r) const override { return data.at(r); }
  void SetRowData(int r, long long d) override { data.at(r) = d; }
};

}  // namespace

TEST(ListHelpers, MovesAndSwaps) {
  FakeListBox box;
  box.items = {"a", "b", "c"};
  ListBoxMoveUp(box, 2);
  EXPECT_EQ(box.items, (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(box.selected, 1);
  ListBoxMoveDown(box, 0);
  EXPECT_EQ(box.items, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(box.selected, 1);
  box.selected = -1;
  ListBoxMoveUp(box, 0);    // no place above
  ListBoxMoveDown(box, 2);  // no place below
  ListBoxMoveUp(box, 7);
  EXPECT_EQ(box.items, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(box.selected, -1);

  FakeRows list;
  std::string longText(3000, 'x');  // longer than a cell buffer of the original control
  list.rows = {{{"t0", 1}, {"u0", 2}}, {{"t1", 3}, {longText, 4}}, {{"t2", 5}, {"u2", 6}}};
  list.data = {100, 101, 102};
  SwapListRows(list, 0, 1);
  EXPECT_EQ(list.rows[0][0].text, "t1");
  EXPECT_EQ(list.rows[0][1].text, longText);
  EXPECT_EQ(list.rows[0][1].image, 4);
  EXPECT_EQ(list.rows[1][0].text, "t0");
  EXPECT_EQ(list.rows[1][1].image, 2);
  EXPECT_EQ(list.data, (std::vector<long long>{101, 100, 102}));
  SwapListRows(list, 2, 3);  // out of range: nothing changes
  EXPECT_EQ(list.rows[2][0].text, "t2");
}

// Up, down, to the top and to the bottom, on list rows and on chapters alike: the rows in
// between keep their order, and a row that cannot move stays.
TEST(ListHelpers, ChapterListMoves) {
  struct Case { int row; RowMove how; int target; std::vector<long long> order; } cases[] = {
      {2, RowMove::Up, 1, {0, 2, 1, 3}},        {0, RowMove::Up, 0, {0, 1, 2, 3}},
      {1, RowMove::Down, 2, {0, 2, 1, 3}},      {3, RowMove::Down, 3, {0, 1, 2, 3}},
      {2, RowMove::ToTop, 0, {2, 0, 1, 3}},     {1, RowMove::ToBottom, 3, {0, 2, 3, 1}},
      {-1, RowMove::Up, -1, {0, 1, 2, 3}},      {4, RowMove::ToTop, 4, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    FakeRows list;
    ChapterList chapters(4);
    for (int i = 0; i < 4; ++i) {
      std::string n = std::to_string(i);
      list.rows.push_back({{n, i}, {"t" + n, i}});
      list.data.push_back(i);
      chapters[static_cast<std::size_t>(i)].Index = i;
    }
    EXPECT_EQ(MoveRow(list, c.row, c.how), c.target);
    EXPECT_EQ(list.data, c.order);
    EXPECT_EQ(MoveChapter(chapters, c.row, c.how), c.target);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(list.rows[i][0].text, std::to_string(c.order[i]));
      EXPECT_EQ(chapters[i].Index, c.order[i]);
    }
  }
}
