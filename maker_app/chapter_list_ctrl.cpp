/*
 * Sets up a table view over the chapter model, answers row and column queries from that model and
 * runs the tip for truncated cells. Mouse moves over the viewport go to ShowCellTip, which
 * remembers a text and its cell and starts a timer; ShowPendingTip later shows what was
 * remembered. The selection lives in Qt's selection model, and MoveFirstSelected rebuilds it after
 * the chapter model has moved a row.
 */
#include "maker_app/chapter_list_ctrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <algorithm>

#include "framework/text.h"
#include "maker_app/chapter_table_model.h"

namespace maker {

CChapterListCtrl::CChapterListCtrl(CChapterTableModel* model, QWidget* parent) : QTableView(parent) {
  setModel(model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(18);
  // Every row has the one height: the view never measures rows (a long project shows at once).
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setMinimumSectionSize(16);
  for (int col = 0; col < CChapterTableModel::kColumnCount; ++col) {
    const CChapterTableModel::Column& c = CChapterTableModel::kColumns[col];
    horizontalHeader()->setSectionResizeMode(col, c.fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    setColumnWidth(col, c.width);
  }
  // Without tracking, Qt sends moves only while a button is held, and the tip answers only moves
  // without one.
  setMouseTracking(true);
  setIconSize(QSize(16, 16));

  // The view owns the label, but Qt::ToolTip makes it a window of its own, so a long text can
  // reach past the list's edge.
  tip_ = new QLabel(this, Qt::ToolTip);
  tip_->setFrameStyle(QFrame::Box | QFrame::Plain);
  tip_->setAutoFillBackground(true);
  tip_->setMargin(2);
  tip_->hide();
  tipTimer_.setSingleShot(true);
  tipTimer_.setInterval(500);
  connect(&tipTimer_, &QTimer::timeout, this, [this] { ShowPendingTip(); });
}

int CChapterListCtrl::GetItemCount() const { return model()->rowCount(); }

int CChapterListCtrl::columnCount() const { return model()->columnCount(); }

std::string CChapterListCtrl::GetItemText(int row, int col) const {
  return fw::Gbk(model()->index(row, col).data(Qt::DisplayRole).toString());
}

int CChapterListCtrl::GetItemImage(int row, int col) const {
  const QVariant v = model()->index(row, col).data(CChapterTableModel::kImageRole);
  return v.isValid() ? v.toInt() : -1;
}

std::vector<int> CChapterListCtrl::GetSelectedRows() const {
  std::vector<int> rows;
  if (!selectionModel()) return rows;
  // From the selection's ranges (whole rows, as the list selects): asking the model row by
  // row would look through every range for each row.
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  // Ranges come in the order they were selected and may overlap: 5 to 6 and then 1 to 2 gives 1,
  // 2, 5, 6.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int CChapterListCtrl::GetFirstSelectedRow() const {
  const std::vector<int> rows = GetSelectedRows();
  return rows.empty() ? -1 : rows.front();
}

void CChapterListCtrl::SelectRow(int row, bool select) {
  if (row < 0 || row >= GetItemCount() || !selectionModel()) return;
  selectionModel()->select(model()->index(row, 0), (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                       QItemSelectionModel::Rows);
}

bool CChapterListCtrl::MoveFirstSelected(book::RowMove how) {
  const std::vector<int> selected = GetSelectedRows();
  if (selected.empty()) return false;
  const int row = selected.front();
  // The cast relies on the model given to the constructor; another kind of model set later would
  // break it.
  auto* rows = static_cast<CChapterTableModel*>(model());
  const int moved = rows->Move(row, how);
  if (moved == row) return false;
  // The selection is rebuilt from the row numbers taken before the move: with 2 and 5 selected and
  // row 2 moved to 0, rows 0 and 5 end up selected.
  clearSelection();
  for (int r : selected)
    if (r != row) SelectRow(r, true);
  SelectRow(moved, true);
  scrollTo(rows->index(moved, 0));
  return true;
}

void CChapterListCtrl::mousePressEvent(QMouseEvent* event) {
  lastClick_ = event->position().toPoint();
  QTableView::mousePressEvent(event);
}

void CChapterListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  // Stored before the base call, because Qt emits doubleClicked from inside it and a handler may
  // ask for LastClickPos at once.
  lastClick_ = event->position().toPoint();
  QTableView::mouseDoubleClickEvent(event);
}

// ---- the cell tip ----

bool CChapterListCtrl::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->buttons() == Qt::NoButton) ShowCellTip(me->position().toPoint());
      break;
    }
    case QEvent::Leave:
      HideCellTip();
      break;
    default:
      break;
  }
  return QTableView::viewportEvent(event);
}

void CChapterListCtrl::HideCellTip() {
  tipTimer_.stop();
  if (tip_) tip_->hide();
}

void CChapterListCtrl::ShowCellTip(QPoint pos) {
  const QModelIndex index = indexAt(pos);
  QString text;
  QRect cell;
  if (index.isValid()) {
    text = index.data(Qt::DisplayRole).toString();
    cell = visualRect(index);
    // The text needs 5 px beyond its own width, and an icon takes its width plus 4. In a 159 px
    // cell without an icon, a 154 px text fits and a 155 px one gets the tip.
    const int needed = fontMetrics().horizontalAdvance(text) + 5;
    const int iconSpace = index.data(Qt::DecorationRole).isNull() ? 0 : iconSize().width() + 4;
    if (needed + iconSpace <= cell.width()) text.clear();
  }
  if (text.isEmpty()) {
    HideCellTip();
    tipText_.clear();
    return;
  }
  // Moves within the same cell neither restart the delay nor make a visible tip flicker. Once the
  // tip was hidden, both conditions fail and the delay starts again.
  if (text == tipText_ && cell == tipCell_ && (tipTimer_.isActive() || tip_->isVisible())) return;
  tip_->hide();
  tipText_ = text;
  tipCell_ = cell;
  tipTimer_.start();
}

void CChapterListCtrl::ShowPendingTip() {
  if (tipText_.isEmpty()) return;
  // A copy is changed, so that tipText_ still equals the cell's text when ShowCellTip compares
  // them.
  QString text = tipText_;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  tip_->setText(text);
  tip_->adjustSize();
  // The cell's rect is in viewport coordinates, while the tip, being a window, is placed in screen
  // coordinates.
  tip_->move(viewport()->mapToGlobal(tipCell_.topLeft()));
  tip_->show();
  tip_->raise();
}

}  // namespace maker
