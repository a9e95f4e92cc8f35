// Moving chapters and entries of list boxes: where the chapter list commands (up, down, to
// the top, to the bottom) take a row, and the moves of the scheme editor's step list over a
// small interface that the windows implement and tests fake.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "book_engine/records/book_settings.h"

namespace book {

// The operations of a list box that the entry moves use.
class IListBox {
 public:
  virtual ~IListBox() = default;
  virtual int GetCount() const = 0;
  virtual std::string GetText(int index) const = 0;
  virtual void DeleteString(int index) = 0;
  virtual void InsertString(int index, const std::string& text) = 0;
  virtual void SetCurSel(int index) = 0;
};

// Moves the entry's text (not its item data) one place up or down and selects it there.
// Nothing happens when there is no such place.
void ListBoxMoveUp(IListBox& list, int index);
void ListBoxMoveDown(IListBox& list, int index);

// A run of neighbouring rows, first to last (both included).
struct RowRun {
  int first = 0, last = 0;
  bool operator==(const RowRun&) const = default;
};
// The rows of a list of count rows that rows names (in any order; repeats and rows out of
// range are left out), as runs in ascending order.
std::vector<RowRun> RowRunsOf(std::vector<int> rows, int count);
// Removes the elements of v in runs (ascending, within v) in one pass: the rest keep their
// order.
template <class T>
void EraseRuns(std::vector<T>& v, const std::vector<RowRun>& runs) {
  if (runs.empty()) return;
  auto out = v.begin() + runs.front().first;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto keepFrom = v.begin() + runs[i].last + 1;
    const auto keepTo = i + 1 < runs.size() ? v.begin() + runs[i + 1].first : v.end();
    out = std::move(keepFrom, keepTo, out);
  }
  v.erase(out, v.end());
}

// The chapter list's moves of one row.
enum class RowMove { Up, Down, ToTop, ToBottom };

// Where a move takes the row among count rows: its new place, or row itself when it cannot
// move (already first or last, or out of range).
int MoveRowTarget(int row, int count, RowMove how);
// Moves the chapter at index to where the move takes it; the chapters between keep their
// order. Its new place.
int MoveChapter(ChapterList& chapters, int index, RowMove how);

}  // namespace book
