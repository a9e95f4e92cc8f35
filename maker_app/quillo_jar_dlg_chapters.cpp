// The main window's chapter list commands: add files and folders, delete, move, locks,
// titles, properties, and the list's double click and right click.
#include "book_engine/project_model/chapter_moves.h"
#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_table_model.h"
#include "maker_app/chapter_prop_dlg.h"
#include "maker_app/quillo_jar_dlg.h"
#include "maker_app/title_dlg.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk.h"
#include "resources/maker/maker_resources.h"

using namespace book;
using namespace res;
using fw::G;

// ---- adding ----

void CQuilloJarDlg::OnAddFiles() {
  // The files are only picked here. The row model adds them, and an empty answer from the prompt
  // changes nothing.
  fw::FileRequest request;
  request.title = G(u8"选择要加入工程的文件");
  request.filter = G(u8"文本文件(*.txt)|*.txt|HTML文件(*.html,*htm)|*.htm;*html|文本及HTML文件|"
                     u8"*.htm;*.html;*.txt|All File(*.*)|*.*||");
  request.multiple = true;
  const std::vector<std::string> files = fw::Prompts().OpenFiles(this, request);
  if (files.empty()) return;
  m_rows->AddFiles(files);
  UpdateStatusText();
}

// The controls are read first, and the command stops if that fails. UpdateData(false) near the end
// writes the members back to the controls, so without this read it would put old values over what
// the user has just typed.
void CQuilloJarDlg::OnAddDirectory() {
  if (!UpdateData(true)) return;
  fw::FileRequest request;
  request.title = G(u8"请选择要加入工程文本所在目录:");
  const auto folder = fw::Prompts().ChooseFolder(this, request);
  if (!folder) return;
  m_rows->AddFiles(CProject::ChapterFilesOf(*folder));
  Project().SetModified();
  UpdateData(false);
  UpdateStatusText();
}

// ---- deleting and moving ----

void CQuilloJarDlg::OnDeleteChapters() {
  m_rows->Delete(m_list->GetSelectedRows());
  UpdateStatusText();
  UpdateButtons();
}

// Moves one row per command, even when several are selected: the first that GetSelectedRows gives.
// Move answers with the row's new number, and the same number means that nothing moved, so
// selection and scroll position are then left alone.
void CQuilloJarDlg::MoveSelectedRow(RowMove how) {
  const std::vector<int> selected = m_list->GetSelectedRows();
  if (selected.empty()) return;
  const int row = selected.front();
  const int moved = m_rows->Move(row, how);
  if (moved == row) return;
  // The other selected rows keep their places; the moved row is selected where it went.
  m_list->clearSelection();
  for (int r : selected)
    if (r != row) m_list->SelectRow(r, true);
  m_list->SelectRow(moved, true);
  // A move to the top or bottom can take the row out of view, so the list follows it.
  m_list->scrollTo(m_rows->index(moved, 0));
  UpdateButtons();
}

void CQuilloJarDlg::OnMoveUp() { MoveSelectedRow(RowMove::Up); }
void CQuilloJarDlg::OnMoveDown() { MoveSelectedRow(RowMove::Down); }
void CQuilloJarDlg::OnMoveToTop() { MoveSelectedRow(RowMove::ToTop); }
void CQuilloJarDlg::OnMoveToBottom() { MoveSelectedRow(RowMove::ToBottom); }

// ---- locks ----

void CQuilloJarDlg::ToggleLocks(const std::vector<int>& rows, CProject::LockKind kind) {
  // The project flips the locks and tells whether anything changed; the rows are refreshed only in
  // that case.
  if (Project().ToggleLocks(rows, kind)) m_rows->RowsChanged(rows);
}

void CQuilloJarDlg::OnToggleEditLock() { ToggleLocks(m_list->GetSelectedRows(), CProject::LockKind::Edit); }
void CQuilloJarDlg::OnToggleDownloadLock() {
  ToggleLocks(m_list->GetSelectedRows(), CProject::LockKind::Download);
}

// ---- titles and properties ----

void CQuilloJarDlg::OnChangeChapterTitle() {
  // The selection is taken once, before the first dialog opens, and the titles are then asked for
  // one row at a time.
  for (int row : m_list->GetSelectedRows()) {
    CTitleDlg dlg(this);
    dlg.Text = Project().At(row)->Item.Title;
    const int result = dlg.DoModal();
    // Cancel-all ends the loop but keeps the titles already accepted. Any other answer than OK
    // skips just this row and goes on to the next.
    if (result == IDC_TITLE_CANCEL_ALL) break;
    if (result != fw::IDOK) continue;
    m_rows->Retitle(row, dlg.Text);
  }
}

void CQuilloJarDlg::OnChapterProperties() {
  CChapterPropDlg dlg(Project(), FirstSelectedRow(), this);
  // Set before DoModal, which returns only when the dialog has closed. Through it the dialog names
  // a row to refresh in the list.
  dlg.RowChanged = [this](int row) { m_rows->RowsChanged({row}); };
  dlg.DoModal();
  // Deliberate: the properties dialog marks the project modified whatever its result.
  Project().SetModified();
}

// ---- the list's clicks ----

void CQuilloJarDlg::OnListDblClk() {
  const QModelIndex index = m_list->indexAt(m_list->LastClickPos());
  if (!index.isValid()) return;
  const int row = index.row();
  switch (index.column()) {
    case CChapterTableModel::kEditLock:
    case CChapterTableModel::kDownloadLock:
      // The row's own lock flips; its record decides (a row without one stays as it is).
      ToggleLocks({row}, index.column() == CChapterTableModel::kEditLock ? CProject::LockKind::Edit
                                                                         : CProject::LockKind::Download);
      Project().SetModified();
      break;
    case CChapterTableModel::kTitle:
      OnChapterProperties();
      break;
    case CChapterTableModel::kFile:
    case CChapterTableModel::kSource:
    case CChapterTableModel::kSize:
      // The text view opens the first selected row. With several rows selected that could be
      // another one than the row clicked, so the clicked row is made the only selection first.
      m_list->clearSelection();
      m_list->SelectRow(row, true);
      OnCommand(IDC_VIEW_TEXT);
      break;
    default:
      break;
  }
}

// The click position is in viewport coordinates, which indexAt expects and the popup menu does
// not, hence the mapping to the screen. A click below the last row opens no menu.
void CQuilloJarDlg::OnListRClick() {
  const QPoint pos = m_list->LastClickPos();
  if (!m_list->indexAt(pos).isValid()) return;
  TrackPopupMenu(ChapterPopupMenu(), m_list->viewport()->mapToGlobal(pos));
}
