#include "maker_app/chapter_list_ctrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <algorithm>

#include "framework/text.h"

namespace {

constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;

}  // namespace

CChapterListCtrl::CChapterListCtrl(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(18);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setMinimumSectionSize(16);
  setMouseTracking(true);
  setIconSize(QSize(16, 16));
}

void CChapterListCtrl::AddColumn(std::string_view title, int width, bool fixed) {
  const int col = columnCount();
  setColumnCount(col + 1);
  setHorizontalHeaderItem(col, new QTableWidgetItem(fw::Qs(title)));
  horizontalHeader()->setSectionResizeMode(col, fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
  setColumnWidth(col, width);
}

void CChapterListCtrl::SetHeaderImage(int col, const QPixmap& image) {
  if (QTableWidgetItem* h = horizontalHeaderItem(col)) h->setIcon(QIcon(image));
}

void CChapterListCtrl::SetImageList(const QPixmap& strip, int size) {
  images_.clear();
  for (int x = 0; x + size <= strip.width(); x += size) images_.push_back(strip.copy(x, 0, size, size));
}

int CChapterListCtrl::AppendRow() {
  const int row = rowCount();
  insertRow(row);
  return row;
}

void CChapterListCtrl::DeleteAllItems() {
  clearContents();
  setRowCount(0);
}

QTableWidgetItem* CChapterListCtrl::Cell(int row, int col) {
  if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount()) return nullptr;
  QTableWidgetItem* it = item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    setItem(row, col, it);
  }
  return it;
}

void CChapterListCtrl::SetItemText(int row, int col, std::string_view text) {
  if (QTableWidgetItem* it = Cell(row, col)) it->setText(fw::Qs(text));
}

std::string CChapterListCtrl::GetItemText(int row, int col) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? fw::Gbk(it->text()) : std::string();
}

void CChapterListCtrl::SetItemImage(int row, int col, int image) {
  QTableWidgetItem* it = Cell(row, col);
  if (!it) return;
  it->setData(kImageRole, image);
  if (image >= 0 && image < static_cast<int>(images_.size()))
    it->setIcon(QIcon(images_[static_cast<std::size_t>(image)]));
  else
    it->setIcon(QIcon());
}

int CChapterListCtrl::GetItemImage(int row, int col) const {
  const QTableWidgetItem* it = item(row, col);
  if (!it) return -1;
  const QVariant v = it->data(kImageRole);
  return v.isValid() ? v.toInt() : -1;
}

void CChapterListCtrl::SetItemData(int row, long long data) {
  if (QTableWidgetItem* it = Cell(row, 0)) it->setData(kDataRole, data);
}

long long CChapterListCtrl::GetItemData(int row) const {
  const QTableWidgetItem* it = item(row, 0);
  return it ? it->data(kDataRole).toLongLong() : 0;
}

std::vector<int> CChapterListCtrl::GetSelectedRows() const {
  std::vector<int> rows;
  if (!selectionModel()) return rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

int CChapterListCtrl::GetFirstSelectedRow() const {
  const std::vector<int> rows = GetSelectedRows();
  return rows.empty() ? -1 : rows.front();
}

void CChapterListCtrl::SelectRow(int row, bool select) {
  if (row < 0 || row >= rowCount() || !selectionModel()) return;
  selectionModel()->select(model()->index(row, 0), (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                       QItemSelectionModel::Rows);
}

void CChapterListCtrl::mousePressEvent(QMouseEvent* event) {
  lastClick_ = event->position().toPoint();
  QTableWidget::mousePressEvent(event);
}

void CChapterListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  lastClick_ = event->position().toPoint();
  QTableWidget::mouseDoubleClickEvent(event);
}
