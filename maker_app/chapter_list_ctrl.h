// The chapter list of the main window: a view of the chapter table model with a header,
// full-row selection, grid lines and images in cells, read by row and column like the kit's
// list control. It shows the whole text of a truncated cell in a tip after a short delay, and
// keeps where the last click hit for the handlers of the list's clicks.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <string>
#include <vector>

#include "book_engine/project_model/chapter_moves.h"

namespace maker {

class CChapterTableModel;

class CChapterListCtrl : public QTableView {
 public:
  // Shows model (which must outlive the view), with its columns' widths and resize modes.
  explicit CChapterListCtrl(CChapterTableModel* model, QWidget* parent = nullptr);

  int GetItemCount() const;
  int columnCount() const;
  // The text (GBK) and the image-list index (-1 when none) of a cell.
  std::string GetItemText(int row, int col) const;
  int GetItemImage(int row, int col) const;

  // Selected rows in ascending order; the first one, -1 when none.
  std::vector<int> GetSelectedRows() const;
  int GetFirstSelectedRow() const;
  void SelectRow(int row, bool select);
  // Moves the first selected row through the model; the other selected rows keep their places
  // and the moved row is selected where it went. False when nothing moved.
  bool MoveFirstSelected(book::RowMove how);

  // Where the last mouse press or double click hit the list (viewport coordinates): the
  // handlers of the list's clicks ask for the row and column under it.
  QPoint LastClickPos() const { return lastClick_; }

  // Shows the whole text of a truncated cell under a point of the viewport, after a delay;
  // hides the tip when the text fits.
  void ShowCellTip(QPoint viewportPos);
  void HideCellTip();
  QLabel* CellTip() const { return tip_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void ShowPendingTip();

  QPoint lastClick_;
  QPointer<QLabel> tip_;
  QTimer tipTimer_;
  QString tipText_;
  QRect tipCell_;
};

}  // namespace maker
