// Moving rows of the chapter list and entries of list boxes: the swaps of the chapter list
// commands (up, down, to the top, to the bottom) and the moves of the scheme editor's step
// list, over small interfaces that the windows implement and tests fake.
#pragma once

#include <string>

#include "book_engine/project_model/book_settings.h"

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

// The operations of a report-style list control that SwapListRows uses.
class IListRows {
 public:
  virtual ~IListRows() = default;
  virtual int GetRowCount() const = 0;
  virtual int GetColumnCount() const = 0;
  virtual std::string GetCellText(int row, int col) const = 0;
  virtual int GetCellImage(int row, int col) const = 0;
  virtual void SetCell(int row, int col, const std::string& text, int image) = 0;
  virtual long long GetRowData(int row) const = 0;
  virtual void SetRowData(int row, long long data) = 0;
};

// Swaps the two rows' cell texts and images in every column and their row data; selection
// and check state stay with the row positions. Nothing happens for a row out of range.
void SwapListRows(IListRows& list, int a, int b);

// The chapter list's moves of one row.
enum class RowMove { Up, Down, ToTop, ToBottom };

// Where a move takes the row among count rows: its new place, or row itself when it cannot
// move (already first or last, or out of range).
int MoveRowTarget(int row, int count, RowMove how);
// Moves the row by swapping it with its neighbour step by step (SwapListRows), so that the
// rows between keep their order; the row's new place.
int MoveRow(IListRows& list, int row, RowMove how);
// The same move on the chapters of a project.
int MoveChapter(ChapterList& chapters, int index, RowMove how);

}  // namespace book
