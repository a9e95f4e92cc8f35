/*
 * Entries, row numbers and chapters are moved here within the bounds of their list. MoveChapter
 * gets its destination from MoveRowTarget, so an out-of-range index comes back unchanged and
 * nothing is swapped.
 */
#include "book_engine/project_model/chapter_moves.h"

#include <utility>

namespace book {

void ListBoxMoveUp(IListBox& list, int index) {
  if (index < 1 || index >= list.GetCount()) return;
  std::string text = list.GetText(index);
  list.DeleteString(index);
  list.InsertString(index - 1, text);
  list.SetCurSel(index - 1);
}

void ListBoxMoveDown(IListBox& list, int index) {
  if (index < 0 || index + 1 >= list.GetCount()) return;
  std::string text = list.GetText(index);
  list.DeleteString(index);
  // After the deletion the entry below has slid up to index, so index + 1 is the place just behind
  // it.
  list.InsertString(index + 1, text);
  list.SetCurSel(index + 1);
}

std::vector<RowRun> RowRunsOf(std::vector<int> rows, int count) {
  std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
  std::sort(rows.begin(), rows.end());
  std::vector<RowRun> runs;
  for (int row : rows) {
    // Needs the sorted order. With last + 1 a repeat and a direct neighbour both join the run:
    // rows 4, 2, 3, 2 give the single run 2 to 4.
    if (!runs.empty() && row <= runs.back().last + 1)
      runs.back().last = row;
    else
      runs.push_back({row, row});
  }
  return runs;
}

int MoveRowTarget(int row, int count, RowMove how) {
  if (row < 0 || row >= count) return row;
  switch (how) {
    case RowMove::Up: return row > 0 ? row - 1 : row;
    case RowMove::Down: return row + 1 < count ? row + 1 : row;
    case RowMove::ToTop: return 0;
    case RowMove::ToBottom: return count - 1;
  }
  return row;
}

int MoveChapter(ChapterList& chapters, int index, RowMove how) {
  const int target = MoveRowTarget(index, static_cast<int>(chapters.size()), how);
  for (int at = index; at != target; at += target > at ? 1 : -1)
    std::swap(chapters[static_cast<std::size_t>(at)], chapters[static_cast<std::size_t>(target > at ? at + 1 : at - 1)]);
  return target;
}

}  // namespace book
