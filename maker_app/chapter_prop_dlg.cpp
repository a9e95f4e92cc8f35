/*
 * Builds the property dialog and keeps its controls in step with one row of the project.
 * FillProperties loads them from the row at the start, after each step or lock change, and on
 * reset. The title goes back through ApplyTitle, which the step and OK handlers call first, while
 * the lock boxes change the record as they are clicked. CurrentRow names the row for all of this,
 * and RowChanged reports each change to the owner.
 */
#include "maker_app/chapter_prop_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>

#include "framework/ids.h"
#include "framework/text.h"
#include "book_engine/project_model/project.h"
#include "platform/fs/fs.h"
#include "resources/maker/maker_resources.h"
#include "skin/skin_button.h"

namespace maker {

using book::ChapterItem;
using fw::G;
using namespace res;

namespace {

const fw::Command<CChapterPropDlg> kCommands[] = {
    {IDC_PROP_PREVIOUS, &CChapterPropDlg::OnPrevious},
    {IDC_PROP_NEXT, &CChapterPropDlg::OnNext},
    {IDC_PROP_RESET, &CChapterPropDlg::OnReset},
    {IDC_PROP_EDIT_LOCK, &CChapterPropDlg::OnEditLock},
    {IDC_PROP_DOWNLOAD_LOCK, &CChapterPropDlg::OnDownloadLock},
};

std::string DownloadStateText(int state) {
  switch (state) {
    case 0: return G(u8"未下载成功，或文件不存在");
    case 1: return G(u8"用户手工增加，不能下载");
    case 2: return G(u8"已成功下载");
    default: return G(u8"下载路径有严重错误，无法下载");
  }
}

std::string FileTypeText(int type) {
  static const char8_t* const kNames[] = {u8"文本文件(TXT)", u8"超文本(HTML)",  u8"图像(PICTURE)",
                                          u8"QU文本(QUILLO)", u8"章节(目录)", u8"目录索引文件"};
  // Types 10 and 255 are mapped to entries 4 and 5, and other values outside 0 to 5 to entry 1, so
  // the index stays inside the table: 12 is shown as 超文本(HTML).
  if (type == 10) type = 4;
  else if (type == 255) type = 5;
  else if (type < 0 || type > 5) type = 1;
  return G(kNames[type]);
}

// A fixed-size text field as a string (up to its first NUL).
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // The search ends at the field's end, so a field filled to its last byte without a NUL gives all
  // N characters.
  return std::string(field, std::find(field, field + N, '\0'));
}

}  // namespace

CChapterPropDlg::CChapterPropDlg(book::CProject& project, int row, QWidget* parent)
    : fw::CDialog(parent), CurrentRow(std::max(row, 0)), project_(project) {
  SetCommands<CChapterPropDlg>(kCommands);
}

void CChapterPropDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"属性查看/更新")));
  setFixedSize(358, 382);
  PlaceItem(0, new QLabel(fw::Qs(G(u8"标题:"))), 10, 8, 80, 18);
  PlaceItem(IDC_PROP_TITLE, new QLineEdit, 10, 26, 250, 24);
  PlaceItem(0, new QLabel(fw::Qs(G(u8"原始下载路径:"))), 10, 54, 120, 18);
  auto* orig = new QLineEdit;
  orig->setReadOnly(true);
  PlaceItem(IDC_PROP_ORIG_PATH, orig, 10, 72, 250, 24);
  PlaceItem(IDC_PROP_POSITION, new QLabel(fw::Qs(G(u8"当前第%2d项"))), 270, 8, 80, 18);

  PlaceItem(0, new QGroupBox(fw::Qs(G(u8"属性"))), 10, 100, 250, 64);
  PlaceItem(IDC_PROP_EDIT_LOCK, new QCheckBox(fw::Qs(G(u8"编辑锁定(如锁定,则整理无效)"))), 20, 116, 236, 20);
  PlaceItem(IDC_PROP_DOWNLOAD_LOCK, new QCheckBox(fw::Qs(G(u8"下载锁定(如锁定,则不检查下载更新)"))), 20, 138, 236, 20);

  properties_ = new QTableWidget(0, 2);
  properties_->setHorizontalHeaderLabels({fw::Qs(G(u8"项  目")), fw::Qs(G(u8"内  容"))});
  properties_->setColumnWidth(0, 80);
  properties_->setColumnWidth(1, 170);
  properties_->horizontalHeader()->setStretchLastSection(true);
  properties_->verticalHeader()->hide();
  properties_->verticalHeader()->setDefaultSectionSize(20);
  properties_->setSelectionBehavior(QAbstractItemView::SelectRows);
  properties_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  properties_->setShowGrid(true);
  PlaceItem(IDC_PROP_LIST, properties_, 10, 170, 338, 202);

  const struct {
    int id;
    const char8_t* text;
    int bitmap;
    int y;
  } buttons[] = {{IDC_PROP_PREVIOUS, u8"上节", IDB_PROP_PREVIOUS, 30},
                 {IDC_PROP_NEXT, u8"下节", IDB_PROP_NEXT, 58},
                 {fw::IDOK, u8"确定", IDB_PROP_OK, 86},
                 {IDC_PROP_RESET, u8"重置", IDB_PROP_RESET, 114},
                 {fw::IDCANCEL, u8"关闭", IDB_PROP_CLOSE, 142}};
  for (const auto& b : buttons) {
    auto* button = new CSkinButton(G(b.text));
    // With auto-default off, a button that gets the focus does not take Enter away from the
    // default one, 确定.
    button->setAutoDefault(false);
    button->setDefault(b.id == fw::IDOK);
    button->setIcon(QIcon(Bitmap(b.bitmap)));
    button->setIconSize(QSize(16, 16));
    PlaceItem(b.id, button, 272, b.y, 76, 24);
  }
}

bool CChapterPropDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  // The label holds its "%2d" pattern only until FillProperties writes a number over it, so the
  // pattern must be kept before the first fill.
  positionFormat_ = GetDlgItemText(IDC_PROP_POSITION);
  FillProperties();
  return true;
}

ChapterItem* CChapterPropDlg::Record() { return project_.Record(CurrentRow); }

void CChapterPropDlg::FillProperties() {
  const int count = project_.Count();
  // Brings a row stepped past either end back into range: 5 of 5 rows becomes 4. In an empty
  // project it gives 0, both step buttons are disabled, and the null checks below leave the fields
  // empty.
  CurrentRow = std::clamp(CurrentRow, 0, std::max(count - 1, 0));
  EnableDlgItem(IDC_PROP_PREVIOUS, CurrentRow > 0);
  EnableDlgItem(IDC_PROP_NEXT, CurrentRow < count - 1);
  char number[16];
  std::snprintf(number, sizeof number, "%2d", CurrentRow + 1);
  std::string position = positionFormat_;
  // The number is put in as plain text and the label is not used as a printf format. Row 4 gives "
  // 5", so the label reads 当前第 5项.
  if (const std::size_t at = position.find("%2d"); at != std::string::npos) position.replace(at, 3, number);
  SetDlgItemText(IDC_PROP_POSITION, position);

  ChapterItem* item = Record();
  const book::ProjectChapter* chapter = project_.At(CurrentRow);
  // The title comes from the chapter and not from the record, because a row without a record has a
  // title too.
  const std::string title = chapter ? chapter->Item.Title : std::string();
  const std::string origPath = item ? item->OrigPath : std::string();
  if (item) {
    const bool edit = item->IsEditLocked();
    // Setting the lock again also sets the download bit, so the download box below shows both
    // locks even for a record that had only the edit bit.
    if (edit) item->SetEditLock(true);
    CheckDlgButton(IDC_PROP_EDIT_LOCK, edit ? 1 : 0);
    CheckDlgButton(IDC_PROP_DOWNLOAD_LOCK, item->IsDownloadLocked() ? 1 : 0);
    EnableDlgItem(IDC_PROP_EDIT_LOCK, true);
    // While the edit lock is on, the download lock cannot be taken off, so its box is disabled.
    EnableDlgItem(IDC_PROP_DOWNLOAD_LOCK, !edit);
  } else {
    // A row without a record has no locks to change.
    CheckDlgButton(IDC_PROP_EDIT_LOCK, 0);
    CheckDlgButton(IDC_PROP_DOWNLOAD_LOCK, 0);
    EnableDlgItem(IDC_PROP_EDIT_LOCK, false);
    EnableDlgItem(IDC_PROP_DOWNLOAD_LOCK, false);
  }

  const std::pair<const char8_t*, std::string> rows[] = {
      {u8"标题", title},
      {u8"原始下载", origPath},
      {u8"原始标题", item ? item->OrigTitle : std::string()},
      {u8"保存文件名", item ? plat::fs::ToSlashes(item->FileName) : std::string()},
      {u8"最后更新时间", item ? FieldText(item->UpdateTime) : std::string()},
      {u8"下载时间", item ? FieldText(item->DownloadTime) : std::string()},
      {u8"下载状态", item ? DownloadStateText(item->DownloadState) : std::string()},
      {u8"文件类型", item ? FileTypeText(item->FileType) : std::string()},
  };
  FromCode([&] {
    // Removing the rows deletes their old items; setItem hands each new item over to the table.
    properties_->setRowCount(0);
    for (const auto& [name, value] : rows) {
      const int r = properties_->rowCount();
      properties_->insertRow(r);
      properties_->setItem(r, 0, new QTableWidgetItem(fw::Qs(G(name))));
      properties_->setItem(r, 1, new QTableWidgetItem(fw::Qs(value)));
    }
  });
  SetDlgItemText(IDC_PROP_TITLE, title);
  SetDlgItemText(IDC_PROP_ORIG_PATH, origPath);
}

void CChapterPropDlg::ApplyTitle() {
  // Also covers an empty project, where CurrentRow is 0 but there is no row 0.
  if (CurrentRow < 0 || CurrentRow >= project_.Count()) return;
  project_.Retitle(CurrentRow, GetDlgItemText(IDC_PROP_TITLE));
  TellRowChanged();
}

void CChapterPropDlg::TellRowChanged() {
  // The callback is optional, and calling an empty std::function would throw.
  if (RowChanged) RowChanged(CurrentRow);
}

void CChapterPropDlg::OnPrevious() {
  // The title must be stored before CurrentRow changes, or it would go to the neighbouring
  // chapter. The new row needs no check here, since FillProperties clamps it.
  ApplyTitle();
  --CurrentRow;
  FillProperties();
  if (auto* edit = Item<QLineEdit>(IDC_PROP_TITLE)) {
    edit->setFocus();
    edit->selectAll();
  }
}

void CChapterPropDlg::OnNext() {
  ApplyTitle();
  ++CurrentRow;
  FillProperties();
}

// Loads the row again from the project, which drops a title typed but not yet stored. Lock changes
// are stored already and stay.
void CChapterPropDlg::OnReset() { FillProperties(); }

void CChapterPropDlg::OnEditLock() {
  if (ChapterItem* item = Record()) item->SetEditLock(IsDlgButtonChecked(IDC_PROP_EDIT_LOCK) == 1);
  TellRowChanged();
  // The refill brings the download box into line: locking ticks and disables it, unlocking enables
  // it and leaves it ticked.
  FillProperties();
}

void CChapterPropDlg::OnDownloadLock() {
  if (ChapterItem* item = Record())
    item->SetDownloadLock(IsDlgButtonChecked(IDC_PROP_DOWNLOAD_LOCK) == 1);
  TellRowChanged();
  // Shows the lock as the record has it after the call, which may differ from what was clicked.
  FillProperties();
}

void CChapterPropDlg::OnOK() {
  // Only the title still has to be stored here; lock changes and the titles of rows stepped
  // through are in the project already.
  ApplyTitle();
  EndDialog(fw::IDOK);
}

}  // namespace maker
