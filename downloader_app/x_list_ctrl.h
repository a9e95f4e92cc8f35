// CXListCtrl: the chapter list of the chapter download dialog. A list of rows whose every
// cell has its own text, text and background colour, optional check box, optional progress
// bar (drawn over the cell, with its value or a given text centred on it) and tool tip. A
// column's header can carry a check box that shows whether every row of the column is
// ticked; clicking it ticks or clears them all. Rows and columns count from 0; an operation
// on a cell outside the list changes nothing and fails (false, or -1). Colours are
// 0x00BBGGRR, -1 for the list's own. Texts are GBK.
//
// A click on a cell with a check box flips it (anywhere in the cell) and then tells
// OnCellCheckClicked; a click on a header with a check box ticks or clears the column and
// then tells OnHeaderCheckClicked. Setting a cell from code tells nobody.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dlapp {

class CXListCtrl : public QTreeWidget {
 public:
  explicit CXListCtrl(QWidget* parent = nullptr);
  ~CXListCtrl() override;

  // Columns: titles in order, widths in pixels.
  void SetColumns(const std::vector<std::string>& titles, const std::vector<int>& widths);
  // The column's header check box: 0 none, 1 clear, 2 ticked (the header's image number).
  bool SetHeaderImage(int column, int image);
  int GetHeaderImage(int column) const;

  int AddRow(int row, std::string_view text);
  int GetRowCount() const { return topLevelItemCount(); }
  bool SetCellText(int row, int column, std::string_view text);
  // text null: the text stays; colours -1: the list's own.
  bool SetCellText(int row, int column, const char* text, long textColour, long backColour);
  std::string GetCellText(int row, int column) const;
  // The cell's colours (-1: the list's own).
  long GetCellTextColour(int row, int column) const;
  long GetCellBackColour(int row, int column) const;
  bool SetCellCheck(int row, int column, int state);
  int GetCellCheck(int row, int column) const;
  bool StartCellProgress(int row, int column, bool showText, std::string_view text = {});
  bool SetCellProgress(int row, int column, int value);
  bool EndCellProgress(int row, int column);
  // The bar's value, -1 when the cell shows no bar; and the text on it (empty when none).
  int GetCellProgress(int row, int column) const;
  std::string GetCellProgressText(int row, int column) const;
  bool SetCellToolTip(int row, int column, std::string_view text);
  std::string GetCellToolTip(int row, int column) const;
  void RemoveAllRows();
  // Where a cell is drawn, in viewport coordinates (empty when outside).
  QRect CellRect(int row, int column) const;

  std::function<void(int row, int column)> OnCellCheckClicked;
  std::function<void(int column)> OnHeaderCheckClicked;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  class Header;
  class Delegate;
  QTreeWidgetItem* Cell(int row, int column) const;
  void UpdateHeaderCheck(int column);
  void OnHeaderClicked(int column);

  Header* header_;
  std::vector<int> headerImages_;
};

}  // namespace dlapp
