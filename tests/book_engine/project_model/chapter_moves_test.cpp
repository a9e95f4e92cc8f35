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

}  // namespace

TEST(ListHelpers, ListBoxMoves) {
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

}

// Up, down, to the top and to the bottom: the chapters in between keep their order, and a
// chapter that cannot move stays.
TEST(ListHelpers, ChapterListMoves) {
  struct Case { int row; RowMove how; int target; std::vector<long long> order; } cases[] = {
      {2, RowMove::Up, 1, {0, 2, 1, 3}},        {0, RowMove::Up, 0, {0, 1, 2, 3}},
      {1, RowMove::Down, 2, {0, 2, 1, 3}},      {3, RowMove::Down, 3, {0, 1, 2, 3}},
      {2, RowMove::ToTop, 0, {2, 0, 1, 3}},     {1, RowMove::ToBottom, 3, {0, 2, 3, 1}},
      {-1, RowMove::Up, -1, {0, 1, 2, 3}},      {4, RowMove::ToTop, 4, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ChapterList chapters(4);
    for (int i = 0; i < 4; ++i) chapters[static_cast<std::size_t>(i)].Index = i;
    EXPECT_EQ(MoveChapter(chapters, c.row, c.how), c.target);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(chapters[i].Index, c.order[i]);
  }
}
