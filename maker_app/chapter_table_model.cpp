/*
 * Presents the project's chapters to Qt views as table rows and carries out the list's changes on
 * them. The chapters live in project_, and sizes_ runs parallel to them with one cached size text
 * per row, so a change of rows must alter both alike between Qt's begin and end calls. Lock cells
 * give an image and its number, the other cells only text. A size is read from disk when a view
 * first asks for it.
 */
#include "maker_app/chapter_table_model.h"

#include <algorithm>
#include <cstdio>

#include "framework/text.h"
#include "platform/fs/fs.h"
#include "resources/maker/maker_resources.h"

namespace maker {

using book::ChapterItem;

// Caption, width and whether the width is fixed, in the order of the column numbers that data()
// tells apart.
const CChapterTableModel::Column CChapterTableModel::kColumns[kColumnCount] = {
    {u8" ", 50, true},        {u8" ", 20, true},        {u8" ", 20, true}, {u8"标题", 160, false},
    {u8"文件名", 120, false}, {u8"原始路径", 120, false}, {u8"大小", 60, true},
};

CChapterTableModel::CChapterTableModel(book::CProject& project, QObject* parent)
    : QAbstractTableModel(parent), project_(project) {
  Reset();
}

void CChapterTableModel::SetImageList(const QPixmap& strip, int size) {
  images_.clear();
  // Cuts the strip from left to right, so an image's place in it is its number. A rest narrower
  // than size is dropped: 70 px at 16 gives four images.
  for (int x = 0; x + size <= strip.width(); x += size) images_.emplace_back(strip.copy(x, 0, size, size));
}

void CChapterTableModel::SetHeaderImage(int column, const QPixmap& image) {
  if (column < 0 || column >= kColumnCount) return;
  headerImages_[column] = QIcon(image);
  emit headerDataChanged(Qt::Horizontal, column, column);
}

int CChapterTableModel::EditLockImage(const ChapterItem* record) {
  return record && record->IsEditLocked() ? res::IMG_EDIT_LOCKED : res::IMG_EDIT_UNLOCKED;
}

int CChapterTableModel::DownloadLockImage(const ChapterItem* record) {
  if (record && record->IsEditLocked()) return res::IMG_DOWNLOAD_OF_EDIT_LOCKED;
  return record && record->IsDownloadLocked() ? res::IMG_DOWNLOAD_LOCKED : res::IMG_DOWNLOAD_UNLOCKED;
}

// ---- changes ----

void CChapterTableModel::AddFiles(const std::vector<std::string>& files) {
  if (files.empty()) return;
  const int first = project_.Count();
  // Qt wants the first and last new row, both included: three files added to 10 chapters are rows
  // 10 to 12. An empty list would give a last row before the first, hence the return above.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(files.size()) - 1);
  for (const std::string& file : files) project_.AddFile(file);
  // The new slots are empty, so the sizes of these files are read when first shown.
  sizes_.resize(static_cast<std::size_t>(project_.Count()));
  endInsertRows();
}

void CChapterTableModel::Delete(std::vector<int> rows) {
  const std::vector<book::RowRun> runs = book::RowRunsOf(std::move(rows), project_.Count());
  if (runs.empty()) return;
  if (runs.size() > kRunsRemovedOneByOne) {
    // The view takes the list anew: each removal it is told of costs it a pass over its
    // selection and its kept indexes, and the chapters go in one pass.
    beginResetModel();
    project_.DeleteRuns(runs);
    book::EraseRuns(sizes_, runs);
    endResetModel();
    return;
  }
  // One removal per run, from the last to the first, so that the rows before stay where they are.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    // With runs 2 to 3 and 7 to 7, row 7 goes first; had 2 to 3 gone before it, it would by then
    // be row 5.
    beginRemoveRows(QModelIndex(), run->first, run->last);
    project_.DeleteRuns({*run});
    book::EraseRuns(sizes_, {*run});
    endRemoveRows();
  }
}

int CChapterTableModel::Move(int row, book::RowMove how) {
  const int to = book::MoveRowTarget(row, project_.Count(), how);
  if (to == row) return row;
  // Qt counts the destination before the move, as the row to insert in front of. Moving row 2 down
  // to 5 therefore passes 6, while moving it up to 0 passes 0.
  beginMoveRows(QModelIndex(), row, row, QModelIndex(), to > row ? to + 1 : to);
  project_.Move(row, how);
  // The cached sizes follow their chapters: moving row 4 to 1 turns a b c d e into a e b c d.
  if (to < row) std::rotate(sizes_.begin() + to, sizes_.begin() + row, sizes_.begin() + row + 1);
  else std::rotate(sizes_.begin() + row, sizes_.begin() + row + 1, sizes_.begin() + to + 1);
  endMoveRows();
  return to;
}

void CChapterTableModel::Retitle(int row, const std::string& title) {
  project_.Retitle(row, title);
  RowsChanged({row});
}

void CChapterTableModel::Reset() {
  beginResetModel();
  // Forgets the cached sizes, so they are read from disk again. It must also run after chapters
  // were added or removed other than through this model, since SizeText indexes sizes_ by row.
  sizes_.assign(static_cast<std::size_t>(project_.Count()), std::nullopt);
  endResetModel();
}

void CChapterTableModel::RowsChanged(const std::vector<int>& rows) {
  const int count = project_.Count();
  if (count == 0) return;
  // An empty list stands for all rows. Cached sizes are kept either way; only Reset reads them
  // anew.
  if (rows.empty()) {
    emit dataChanged(index(0, 0), index(count - 1, kColumnCount - 1));
    return;
  }
  for (int row : rows)
    if (row >= 0 && row < count) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

// ---- the table ----

int CChapterTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : project_.Count(); }

int CChapterTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

Qt::ItemFlags CChapterTableModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QString CChapterTableModel::SizeText(int row) const {
  const auto r = static_cast<std::size_t>(row);
  // An unset slot means not looked up yet; an empty string means looked up and no file found, so
  // the disk is not asked at each repaint.
  std::optional<QString>& size = sizes_[r];
  if (!size) {
    // A file that cannot be found shows nothing.
    size.emplace();
    const std::string file = project_.Settings().GetFullPath(project_.Chapters()[r].Item.FileName);
    if (plat::fs::IsFile(file)) {
      char text[48];
      // 1536 bytes give "1.50K"; a file whose size cannot be read shows "0.00K".
      std::snprintf(text, sizeof text, "%4.2fK", static_cast<double>(plat::fs::FileSize(file).value_or(0)) / 1024.0);
      *size = QString::fromLatin1(text);
    }
  }
  return *size;
}

QVariant CChapterTableModel::data(const QModelIndex& index, int role) const {
  const book::ProjectChapter* chapter = index.isValid() ? project_.At(index.row()) : nullptr;
  if (!chapter) return {};
  // A row that did not come from the project file has no record: it shows both locks open and no
  // source path, but still its number, title, file and size.
  const ChapterItem* record = chapter->FromFile ? &chapter->Item : nullptr;
  const int column = index.column();
  if (column == kEditLock || column == kDownloadLock) {
    const int image = column == kEditLock ? EditLockImage(record) : DownloadLockImage(record);
    if (role == kImageRole) return image;
    if (role == Qt::DecorationRole && image >= 0 && image < static_cast<int>(images_.size()))
      return images_[static_cast<std::size_t>(image)];
    // Lock cells have no text, which also keeps the list's cell tip from appearing over them.
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  switch (column) {
    case kNumber: {
      char number[16];
      std::snprintf(number, sizeof number, "%02d", chapter->Number);
      return QString::fromLatin1(number);
    }
    case kTitle:
      return fw::Qs(chapter->Item.Title);
    case kFile:
      return fw::Qs(plat::fs::ToSlashes(chapter->Item.FileName));  // shown with '/', stored as it is
    case kSource:
      return record ? fw::Qs(record->OrigPath) : QString();
    case kSize:
      return SizeText(index.row());
    default:
      return {};
  }
}

QVariant CChapterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  // The captions are char8_t literals, and the cast hands their UTF-8 bytes to Qt.
  if (role == Qt::DisplayRole) return QString::fromUtf8(reinterpret_cast<const char*>(kColumns[section].caption));
  if (role == Qt::DecorationRole && !headerImages_[section].isNull()) return headerImages_[section];
  return {};
}

}  // namespace maker
