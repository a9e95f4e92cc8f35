/*
 * Draws and drives a list whose cells carry their own check boxes, colours and progress bars.
 * Everything about a cell is stored in its row's tree item under data roles, so setters write
 * roles, Qt repaints, and the delegate picks the drawing from the roles it finds. Header boxes are
 * kept apart in headerImages_, one number per column, which the header reads back at each paint.
 * Ticks flow both ways: changing a cell recomputes its column's header box, and clicking a header
 * box writes the whole column. SetColumns has to run first, since rows, cells and header boxes are
 * refused while there are no columns.
 */
#include "downloader_app/x_list_ctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "framework/colors.h"
#include "framework/text.h"

namespace dlapp {

namespace {

// Roles start above Qt::UserRole so that they cannot collide with the ones Qt uses itself. An
// invalid QVariant means "not set", which is how a cell without a bar differs from one whose bar
// stands at 0.
enum Role : int {
  kProgressRole = Qt::UserRole + 1,  // int value, absent when no bar
  kProgressShowTextRole,
  kProgressTextRole,
  kTextColourRole,  // the colours as set (-1 the list's own)
  kBackColourRole,
};


// Draws a box filling the given rectangle. A one-pixel outline reaches one pixel beyond the
// rectangle given to drawRect, hence the -1: a 13-pixel box is drawn from a 12-pixel rectangle.
// The tick's points are fractions of the box, so it scales with it.
void DrawCheckBox(QPainter& p, const QRect& box, bool ticked) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(0x60, 0x60, 0x60));
  p.setBrush(Qt::white);
  p.drawRect(box.adjusted(0, 0, -1, -1));
  if (ticked) {
    QPen pen(QColor(0x20, 0x20, 0x20), 2);
    p.setPen(pen);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF a(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
    const QPointF b(box.left() + box.width() * 0.42, box.top() + box.height() * 0.74);
    const QPointF c(box.left() + box.width() * 0.80, box.top() + box.height() * 0.26);
    p.drawPolyline(QPolygonF{a, b, c});
  }
  p.restore();
}

}  // namespace

// The header: draws a check box at the left of a section whose image is 1 or 2.
class CXListCtrl::Header : public QHeaderView {
 public:
  Header(CXListCtrl* list) : QHeaderView(Qt::Horizontal, list), list_(list) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);  // titles stand left, as the cells do
  }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int section) const override {
    const int image = list_->GetHeaderImage(section);
    if (image == 0) {
      QHeaderView::paintSection(p, rect, section);
      return;
    }
    // The title moves right of the box.
    p->save();
    // The base class may change the painter's pen, font or clip, so its drawing is bracketed by
    // save and restore before the box is laid over it. The room for the box comes from the blanks
    // SetHeaderImage puts before the title.
    QHeaderView::paintSection(p, rect, section);
    p->restore();
    const int size = 13;
    const QRect box(rect.left() + 4, rect.top() + (rect.height() - size) / 2, size, size);
    DrawCheckBox(*p, box, image == 2);
  }

 private:
  CXListCtrl* list_;
};

// The cells: the list's own drawing, the cell's check box, or a progress bar over the cell.
class CXListCtrl::Delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // A valid kProgressRole takes precedence over everything else in the cell: the bar is painted
  // and text and check box stay hidden, though still stored. Without a bar, a cell with a check
  // state gets the box drawn here, and any other cell goes to Qt's own drawing.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant progress = index.data(kProgressRole);
    if (!progress.isValid()) {
      QStyleOptionViewItem opt = option;
      initStyleOption(&opt, index);
      const QVariant check = index.data(Qt::CheckStateRole);
      if (check.isValid()) {
        // Our own box: the same in every style.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const int size = 13;
        const QRect box(opt.rect.left() + 3, opt.rect.top() + (opt.rect.height() - size) / 2, size, size);
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        // The cell's background, then its text right of the box.
        QStyleOptionViewItem back = opt;
        // Without text and icon this pass paints just the background, across the full cell. The
        // second pass is shifted right, so on its own it would leave the strip under the box
        // without the selection colour.
        back.text.clear();
        back.icon = QIcon();
        style->drawControl(QStyle::CE_ItemViewItem, &back, p, opt.widget);
        // With a 13-pixel box the text area starts 19 pixels in: 3 before the box, 13 for it and 3
        // after it.
        opt.rect = option.rect.adjusted(box.width() + 6, 0, 0, 0);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        DrawCheckBox(*p, box, check.toInt() == Qt::Checked);
        return;
      }
      QStyledItemDelegate::paint(p, opt, index);
      return;
    }
    const int value = std::clamp(progress.toInt(), 0, 100);
    const QRect frame = option.rect.adjusted(1, 1, -2, -2);
    p->save();
    // Clears the whole cell first, because the frame leaves a margin that would otherwise keep
    // what was there before.
    p->fillRect(option.rect, option.palette.base());
    p->setPen(QColor(0x80, 0x80, 0x80));
    p->setBrush(Qt::white);
    p->drawRect(frame);
    const QRect inner = frame.adjusted(1, 1, 0, 0);
    // Integer division rounds down. A cell 104 pixels wide gives a frame of 101 and an inner width
    // of 100, so value 37 fills 37 pixels; with an inner width of 60, value 1 fills none.
    const int filled = inner.width() * value / 100;
    if (filled > 0) p->fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), QColor(0x00, 0x78, 0xC8));
    if (value > 0 && index.data(kProgressShowTextRole).toBool()) {
      QString text = index.data(kProgressTextRole).toString();
      if (text.isEmpty()) text = QString("%1%").arg(value);
      p->setPen(Qt::black);
      p->drawText(frame, Qt::AlignCenter, text);
    }
    p->restore();
  }
};

CXListCtrl::CXListCtrl(QWidget* parent) : QTreeWidget(parent), header_(new Header(this)) {
  setHeader(header_);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The view does not take ownership of a delegate; the parent given here is what deletes it with
  // the list.
  setItemDelegate(new Delegate(this));
  header_->setStretchLastSection(false);
  header_->setSectionsClickable(true);
  connect(header_, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClicked(column); });
}

CXListCtrl::~CXListCtrl() = default;

void CXListCtrl::SetColumns(const std::vector<std::string>& titles, const std::vector<int>& widths) {
  setColumnCount(static_cast<int>(titles.size()));
  QStringList labels;
  for (const std::string& t : titles) labels << fw::Qs(t);
  setHeaderLabels(labels);
  header_->setSectionsClickable(true);
  // Keeps headerImages_ as long as the column count, which the range checks on it rely on. Calling
  // SetColumns again therefore removes every header check box.
  headerImages_.assign(titles.size(), 0);
  for (std::size_t i = 0; i < widths.size() && i < titles.size(); ++i) setColumnWidth(static_cast<int>(i), widths[i]);
}

// Sets the image as given without looking at the cells; the next SetCellCheck in the column
// recomputes it. The title is trimmed before the blanks are added, so repeated calls do not push
// it further right.
bool CXListCtrl::SetHeaderImage(int column, int image) {
  if (column < 0 || column >= static_cast<int>(headerImages_.size()) || image < 0 || image > 2) return false;
  headerImages_[column] = image;
  // The title stands right of the box.
  QString title = headerItem()->text(column).trimmed();
  headerItem()->setText(column, image ? "     " + title : title);
  header_->viewport()->update();
  return true;
}

int CXListCtrl::GetHeaderImage(int column) const {
  return column >= 0 && column < static_cast<int>(headerImages_.size()) ? headerImages_[column] : 0;
}

// The range check shared by the cell operations. One item holds a whole row, so the column is only
// checked here and the caller must pass it on to the item.
QTreeWidgetItem* CXListCtrl::Cell(int row, int column) const {
  if (row < 0 || row >= topLevelItemCount() || column < 0 || column >= columnCount()) return nullptr;
  return topLevelItem(row);
}

// A row equal to the row count appends; a smaller one pushes the later rows down, so their numbers
// change. Inserting at 2 in a list of five turns rows 2 to 4 into 3 to 5.
int CXListCtrl::AddRow(int row, std::string_view text) {
  if (row < 0 || row > topLevelItemCount() || columnCount() == 0) return -1;
  auto* item = new QTreeWidgetItem;
  // Qt::ItemIsUserCheckable is left out on purpose of the flow: with it Qt would flip the box
  // itself on a click, on top of the flip in mousePressEvent.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setText(0, fw::Qs(text));
  insertTopLevelItem(row, item);
  return row;
}

bool CXListCtrl::SetCellText(int row, int column, std::string_view text) {
  QTreeWidgetItem* item = Cell(row, column);
  if (!item) return false;
  item->setText(column, fw::Qs(text));
  return true;
}

bool CXListCtrl::SetCellText(int row, int column, const char* text, long textColour, long backColour) {
  QTreeWidgetItem* item = Cell(row, column);
  if (!item) return false;
  if (text) item->setText(column, fw::Qs(text));
  // The numbers are stored beside the brushes so that the getters return exactly what was set,
  // including -1. For drawing, any negative colour becomes an empty brush, which drops the cell's
  // own colour.
  item->setData(column, kTextColourRole, static_cast<qlonglong>(textColour));
  item->setData(column, kBackColourRole, static_cast<qlonglong>(backColour));
  item->setForeground(column, textColour < 0 ? QBrush() : QBrush(fw::Bgr(textColour)));
  item->setBackground(column, backColour < 0 ? QBrush() : QBrush(fw::Bgr(backColour)));
  return true;
}

std::string CXListCtrl::GetCellText(int row, int column) const {
  QTreeWidgetItem* item = Cell(row, column);
  return item ? fw::Gbk(item->text(column)) : std::string();
}

long CXListCtrl::GetCellTextColour(int row, int column) const {
  QTreeWidgetItem* item = Cell(row, column);
  const QVariant v = item ? item->data(column, kTextColourRole) : QVariant();
  return v.isValid() ? static_cast<long>(v.toLongLong()) : -1;
}

long CXListCtrl::GetCellBackColour(int row, int column) const {
  QTreeWidgetItem* item = Cell(row, column);
  const QVariant v = item ? item->data(column, kBackColourRole) : QVariant();
  return v.isValid() ? static_cast<long>(v.toLongLong()) : -1;
}

// The first call gives the cell its check box, since a stored check state is what makes the
// delegate draw one. States other than 0 and 1 are refused.
bool CXListCtrl::SetCellCheck(int row, int column, int state) {
  QTreeWidgetItem* item = Cell(row, column);
  if (!item || (state != 0 && state != 1)) return false;
  item->setCheckState(column, state ? Qt::Checked : Qt::Unchecked);
  UpdateHeaderCheck(column);
  return true;
}

// Returns -1 both for a cell without a check box and for one outside the list, so callers test for
// >= 0 before treating a cell as checkable.
int CXListCtrl::GetCellCheck(int row, int column) const {
  QTreeWidgetItem* item = Cell(row, column);
  if (!item) return -1;
  const QVariant v = item->data(column, Qt::CheckStateRole);
  if (!v.isValid()) return -1;
  return v.toInt() == Qt::Checked ? 1 : 0;
}

// Only a cleared box makes the header clear; cells without a box are passed over. Cells of 1, -1,
// 1 give image 2, while 1, 0, 1 give image 1. An empty list gives 1.
void CXListCtrl::UpdateHeaderCheck(int column) {
  if (GetHeaderImage(column) == 0) return;
  bool all = topLevelItemCount() > 0;
  for (int r = 0; r < topLevelItemCount() && all; ++r) {
    const int c = GetCellCheck(r, column);
    if (c == 0) all = false;
  }
  headerImages_[column] = all ? 2 : 1;
  header_->viewport()->update();
}

// Storing a value is what switches the cell to a bar. Calling it again on a running bar puts it
// back to 0.
bool CXListCtrl::StartCellProgress(int row, int column, bool showText, std::string_view text) {
  QTreeWidgetItem* item = Cell(row, column);
  if (!item) return false;
  item->setData(column, kProgressRole, 0);
  item->setData(column, kProgressShowTextRole, showText);
  item->setData(column, kProgressTextRole, fw::Qs(text));
  return true;
}

// Fails unless StartCellProgress has run for the cell, so a late value cannot bring back a bar
// that EndCellProgress removed. Values are held to 0 to 100: 130 is stored as 100.
bool CXListCtrl::SetCellProgress(int row, int column, int value) {
  QTreeWidgetItem* item = Cell(row, column);
  if (!item || !item->data(column, kProgressRole).isValid()) return false;
  item->setData(column, kProgressRole, std::clamp(value, 0, 100));
  return true;
}

// Invalid values clear the roles, and the cell's text, colours and check box show again as they
// were. It also succeeds when there was no bar.
bool CXListCtrl::EndCellProgress(int row, int column) {
  QTreeWidgetItem* item = Cell(row, column);
  if (!item) return false;
  item->setData(column, kProgressRole, QVariant());
  item->setData(column, kProgressShowTextRole, QVariant());
  item->setData(column, kProgressTextRole, QVariant());
  return true;
}

int CXListCtrl::GetCellProgress(int row, int column) const {
  QTreeWidgetItem* item = Cell(row, column);
  const QVariant v = item ? item->data(column, kProgressRole) : QVariant();
  return v.isValid() ? v.toInt() : -1;
}

std::string CXListCtrl::GetCellProgressText(int row, int column) const {
  const int value = GetCellProgress(row, column);
  QTreeWidgetItem* item = Cell(row, column);
  // The order matters: a cell outside the list has value -1, so the test returns before the null
  // item is used. As in the painting, a bar at 0 has no text.
  if (value <= 0 || !item->data(column, kProgressShowTextRole).toBool()) return {};
  const QString text = item->data(column, kProgressTextRole).toString();
  return fw::Gbk(text.isEmpty() ? QString("%1%").arg(value) : text);
}

bool CXListCtrl::SetCellToolTip(int row, int column, std::string_view text) {
  QTreeWidgetItem* item = Cell(row, column);
  if (!item) return false;
  item->setToolTip(column, fw::Qs(text));
  return true;
}

std::string CXListCtrl::GetCellToolTip(int row, int column) const {
  QTreeWidgetItem* item = Cell(row, column);
  return item ? fw::Gbk(item->toolTip(column)) : std::string();
}

void CXListCtrl::RemoveAllRows() {
  clear();
  // With no rows left, each header box goes back to clear; columns without one are skipped by
  // UpdateHeaderCheck.
  for (int c = 0; c < static_cast<int>(headerImages_.size()); ++c) UpdateHeaderCheck(c);
}

QRect CXListCtrl::CellRect(int row, int column) const {
  QTreeWidgetItem* item = Cell(row, column);
  return item ? visualRect(indexFromItem(item, column)) : QRect();
}

// The flip comes first, then the callback, then the base class, which handles selection. The
// callback thus reads the new state through GetCellCheck, while the clicked row may not yet be the
// selected one.
void CXListCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? indexOfTopLevelItem(itemFromIndex(index)) : -1;
    if (row >= 0 && GetCellCheck(row, index.column()) >= 0) {
      SetCellCheck(row, index.column(), GetCellCheck(row, index.column()) ? 0 : 1);
      if (OnCellCheckClicked) OnCellCheckClicked(row, index.column());
    }
  }
  QTreeWidget::mousePressEvent(event);
}

// A ticked header clears the column; a clear one ticks it, even when some cells are ticked
// already.
void CXListCtrl::OnHeaderClicked(int column) {
  const int image = GetHeaderImage(column);
  if (image == 0) return;
  const int state = image == 2 ? 0 : 1;
  for (int r = 0; r < topLevelItemCount(); ++r) {
    // Writes the item directly instead of through SetCellCheck, which would scan the column again
    // for every row; the header image is set once after the loop.
    if (GetCellCheck(r, column) >= 0) topLevelItem(r)->setCheckState(column, state ? Qt::Checked : Qt::Unchecked);
  }
  headerImages_[column] = state ? 2 : 1;
  header_->viewport()->update();
  if (OnHeaderCheckClicked) OnHeaderCheckClicked(column);
}

}  // namespace dlapp
