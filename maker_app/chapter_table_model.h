// The main window's chapter list as a table model over the open project's chapters: one row
// per chapter in list order, the columns of the list (number, the two lock images, title,
// file, source, size). Nothing is copied: every cell is read from the project when the view
// asks for it; only the sizes, which need the file system, are kept once found.
//
// The project's chapters change through this model (add, delete, move, retitle), so that the
// view and its selection follow; a change made to the project directly is announced with
// Reset (all rows anew) or RowsChanged (the same rows, other contents).
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QPixmap>
#include <optional>
#include <string>
#include <vector>

#include "book_engine/project_model/project.h"

namespace maker {

class CChapterTableModel : public QAbstractTableModel {
 public:
  // The columns: header caption (UTF-8), width in pixels, fixed (the user cannot resize it).
  struct Column {
    const char8_t* caption;
    int width;
    bool fixed;
  };
  enum { kNumber, kEditLock, kDownloadLock, kTitle, kFile, kSource, kSize, kColumnCount };
  static const Column kColumns[kColumnCount];
  // The image-list index of a cell (the lock columns), as an int; -1 for none.
  static constexpr int kImageRole = Qt::UserRole + 1;

  explicit CChapterTableModel(book::CProject& project, QObject* parent = nullptr);

  // The small images (a strip of size x size pictures) and the header pictures.
  void SetImageList(const QPixmap& strip, int size);
  void SetHeaderImage(int column, const QPixmap& image);
  // The images of the lock columns for a chapter's record (null: an added chapter).
  static int EditLockImage(const book::ChapterItem* record);
  static int DownloadLockImage(const book::ChapterItem* record);

  // ---- changes of the project's chapters ----
  // Appends a chapter for each file.
  void AddFiles(const std::vector<std::string>& files);
  // Deletes the chapters at rows (any order). The view is told of each run of neighbouring
  // rows removed, or, past kRunsRemovedOneByOne runs, takes the list anew (nothing selected).
  static constexpr std::size_t kRunsRemovedOneByOne = 32;
  void Delete(std::vector<int> rows);
  // Moves the chapter at row (the rows between keep their order); its new row.
  int Move(int row, book::RowMove how);
  void Retitle(int row, const std::string& title);
  // The project's chapters were replaced (opened, new).
  void Reset();
  // These rows' contents changed (locks, titles), or every row's when rows is empty.
  void RowsChanged(const std::vector<int>& rows = {});

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QString SizeText(int row) const;

  book::CProject& project_;
  std::vector<QIcon> images_;
  QIcon headerImages_[kColumnCount];
  // The size column's text per row, found the first time the row is shown (empty for a file
  // that cannot be found); it moves with its row.
  mutable std::vector<std::optional<QString>> sizes_;
};

}  // namespace maker
