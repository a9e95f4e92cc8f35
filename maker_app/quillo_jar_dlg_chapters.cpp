// The main window's chapter list commands: add files and folders, delete, move, locks,
// titles, properties, and the list's double click and right click.
#include "book_engine/project_model/chapter_moves.h"
#include "book_engine/text/path_split.h"
#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_locks.h"
#include "maker_app/chapter_prop_dlg.h"
#include "maker_app/quillo_jar_dlg.h"
#include "maker_app/title_dlg.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk.h"
#include "resources/maker/maker_resources.h"

using namespace book;
using namespace res;
using fw::G;

namespace {

std::string FileTitleOf(const std::string& path) {
  CPathSplit split(path);
  split.Split();
  return split.GetTitle();
}

// The chapter list as the row swap sees it.
class ListRows : public IListRows {
 public:
  explicit ListRows(CChapterListCtrl& list) : list_(list) {}
  int GetRowCount() const override { return list_.GetItemCount(); }
  int GetColumnCount() const override { return list_.columnCount(); }
  std::string GetCellText(int row, int col) const override { return list_.GetItemText(row, col); }
  int GetCellImage(int row, int col) const override { return list_.GetItemImage(row, col); }
  void SetCell(int row, int col, const std::string& text, int image) override {
    list_.SetItemText(row, col, text);
    list_.SetItemImage(row, col, image);
  }
  long long GetRowData(int row) const override { return list_.GetItemData(row); }
  void SetRowData(int row, long long data) override { list_.SetItemData(row, data); }

 private:
  CChapterListCtrl& list_;
};

}  // namespace

// ---- records of rows ----

ChapterItem* CQuilloJarDlg::RecordOfRow(int row) {
  return const_cast<ChapterItem*>(static_cast<const CQuilloJarDlg*>(this)->RecordOfRow(row));
}

const ChapterItem* CQuilloJarDlg::RecordOfRow(int row) const {
  if (row < 0 || row >= m_list->GetItemCount()) return nullptr;
  const long long data = m_list->GetItemData(row);
  if (data <= 0 || data > static_cast<long long>(m_chapters.size())) return nullptr;
  return &m_chapters[static_cast<std::size_t>(data - 1)];
}

// ---- adding ----

void CQuilloJarDlg::OnAddFiles() {
  fw::FileRequest request;
  request.title = G(u8"选择要加入工程的文件");
  request.filter = G(u8"文本文件(*.txt)|*.txt|HTML文件(*.html,*htm)|*.htm;*html|文本及HTML文件|"
                     u8"*.htm;*.html;*.txt|All File(*.*)|*.*||");
  request.multiple = true;
  const std::vector<std::string> files = fw::Prompts().OpenFiles(this, request);
  for (const std::string& file : files) InsertChapterRow(FileTitleOf(file), file, -1);
  if (files.empty()) return;
  m_bModified = 1;
  UpdateStatusText();
}

void CQuilloJarDlg::OnAddDirectory() {
  if (!UpdateData(true)) return;
  fw::FileRequest request;
  request.title = G(u8"请选择要加入工程文本所在目录:");
  const auto folder = fw::Prompts().ChooseFolder(this, request);
  if (!folder) return;
  std::string dir = *folder;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  // Entries by name (a folder listing has no order of its own here), regular files only: a
  // pipe or a device named x.txt would make a later read wait.
  if (const auto entries = plat::fs::ListDir(dir)) {
    for (const plat::fs::DirEntry& e : *entries) {
      const std::string path = dir + "/" + e.name;
      CPathSplit split(e.name);
      split.Split();
      const std::string ext = plat::text::ToLowerAscii(split.GetExt());
      if (ext != ".html" && ext != ".htm" && ext != ".txt") continue;
      if (!plat::fs::IsRegularFile(path)) continue;
      InsertChapterRow(split.GetTitle(), path, -1);
    }
  }
  m_bModified = 1;
  UpdateData(false);
  UpdateStatusText();
}

// ---- deleting and moving ----

void CQuilloJarDlg::OnDeleteChapters() {
  const std::vector<int> rows = m_list->GetSelectedRows();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_list->removeRow(*it);
  if (!rows.empty()) m_bModified = 1;
  UpdateStatusText();
  UpdateButtons();
}

void CQuilloJarDlg::MoveSelectedRow(RowMove how) {
  const int row = m_list->GetFirstSelectedRow();
  if (row < 0) return;
  ListRows rows(*m_list);
  const int moved = MoveRow(rows, row, how);
  if (moved == row) return;
  m_list->SelectRow(row, false);
  m_list->SelectRow(moved, true);
  m_list->scrollToItem(m_list->item(moved, 0));
  m_bModified = 1;
  UpdateButtons();
}

void CQuilloJarDlg::OnMoveUp() { MoveSelectedRow(RowMove::Up); }
void CQuilloJarDlg::OnMoveDown() { MoveSelectedRow(RowMove::Down); }
void CQuilloJarDlg::OnMoveToTop() { MoveSelectedRow(RowMove::ToTop); }
void CQuilloJarDlg::OnMoveToBottom() { MoveSelectedRow(RowMove::ToBottom); }

// ---- locks ----

void CQuilloJarDlg::ToggleLocks(const std::vector<int>& rows, LockKind kind) {
  const auto locked = [kind](const ChapterItem& item) {
    return kind == LockKind::Edit ? chapter_locks::EditLocked(item) : chapter_locks::DownloadLocked(item);
  };
  int decider = -1;
  for (int row : rows)
    if (RecordOfRow(row)) {
      decider = row;
      break;
    }
  if (decider < 0) return;
  const bool on = !locked(*RecordOfRow(decider));
  for (int row : rows) {
    ChapterItem* item = RecordOfRow(row);
    if (!item) continue;
    if (kind == LockKind::Edit)
      chapter_locks::SetEditLock(*item, on);
    else
      chapter_locks::SetDownloadLock(*item, on);
    chapter_locks::ShowRowLocks(*m_list, row, item);
    m_bModified = 1;
  }
}

void CQuilloJarDlg::OnToggleEditLock() { ToggleLocks(m_list->GetSelectedRows(), LockKind::Edit); }
void CQuilloJarDlg::OnToggleDownloadLock() { ToggleLocks(m_list->GetSelectedRows(), LockKind::Download); }

// ---- titles and properties ----

void CQuilloJarDlg::OnChangeChapterTitle() {
  for (int row : m_list->GetSelectedRows()) {
    CTitleDlg dlg(this);
    dlg.Text = m_list->GetItemText(row, 3);
    const int result = dlg.DoModal();
    if (result == IDC_TITLE_CANCEL_ALL) break;
    if (result != fw::IDOK) continue;
    m_list->SetItemText(row, 3, dlg.Text);
    if (ChapterItem* item = RecordOfRow(row)) item->Title = dlg.Text;
    m_bModified = 1;
  }
}

void CQuilloJarDlg::OnChapterProperties() {
  CChapterPropDlg dlg(m_list, &m_chapters, this);
  dlg.DoModal();
  m_bModified = 1;
}

// ---- the list's clicks ----

void CQuilloJarDlg::OnListDblClk() {
  const QModelIndex index = m_list->indexAt(m_list->LastClickPos());
  if (!index.isValid()) return;
  const int row = index.row();
  switch (index.column()) {
    case 1:
    case 2:
      // The row's own lock flips; its record decides (a row without one stays as it is).
      ToggleLocks({row}, index.column() == 1 ? LockKind::Edit : LockKind::Download);
      m_bModified = 1;
      break;
    case 3:
      OnChapterProperties();
      break;
    case 4:
    case 5:
    case 6:
      m_list->clearSelection();
      m_list->SelectRow(row, true);
      OnCommand(IDC_VIEW_TEXT);
      break;
    default:
      break;
  }
}

void CQuilloJarDlg::OnListRClick() {
  const QPoint pos = m_list->LastClickPos();
  if (!m_list->indexAt(pos).isValid()) return;
  TrackPopupMenu(ChapterPopupMenu(), m_list->viewport()->mapToGlobal(pos));
}
