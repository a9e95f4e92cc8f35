// The chapter list of the main window: a report list with a header, full-row selection,
// grid lines and images in cells, addressed by row and column like the kit's list control.
#pragma once

#include <QPixmap>
#include <QTableWidget>
#include <string>
#include <string_view>
#include <vector>

class CChapterListCtrl : public QTableWidget {
 public:
  explicit CChapterListCtrl(QWidget* parent = nullptr);

  // Appends a column; a fixed one cannot be resized by the user.
  void AddColumn(std::string_view titleGbk, int width, bool fixed);
  void SetHeaderImage(int col, const QPixmap& image);
  // The small images: a strip of size x size pictures.
  void SetImageList(const QPixmap& strip, int size);

  int GetItemCount() const { return rowCount(); }
  // Appends a row (empty cells); returns its index.
  int AppendRow();
  void DeleteAllItems();
  void SetItemText(int row, int col, std::string_view textGbk);
  std::string GetItemText(int row, int col) const;
  void SetItemImage(int row, int col, int image);
  int GetItemImage(int row, int col) const;  // -1 when none
  void SetItemData(int row, long long data);
  long long GetItemData(int row) const;

  // Selected rows in ascending order; the first one, -1 when none.
  std::vector<int> GetSelectedRows() const;
  int GetFirstSelectedRow() const;
  void SelectRow(int row, bool select);

  // Where the last mouse press or double click hit the list (viewport coordinates): the
  // handlers of the list's clicks ask for the row and column under it.
  QPoint LastClickPos() const { return lastClick_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QTableWidgetItem* Cell(int row, int col);

  std::vector<QPixmap> images_;
  QPoint lastClick_;
};
