// "属性查看/更新": one chapter of the main window's list at a time: its title (editable), its
// source, its two locks (editable) and its other properties; "上节" and "下节" step through
// the rows. Changes go at once into the rows and their records. A row added since the last
// load has no record: only its list title changes, and its lock boxes are disabled.
#pragma once

#include <string>

#include "book_engine/project_model/book_settings.h"
#include "framework/dialog.h"

class CChapterListCtrl;
class QTableWidget;

class CChapterPropDlg : public fw::CDialog {
 public:
  // The list's rows carry the index + 1 of their record in chapters (0: none).
  CChapterPropDlg(CChapterListCtrl* list, book::ChapterList* chapters, QWidget* parent = nullptr);

  int CurrentRow = 0;

  void OnPrevious();
  void OnNext();
  void OnReset();
  void OnEditLock();
  void OnDownloadLock();

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  book::ChapterItem* Record();
  void FillProperties();
  void ApplyTitle();

  CChapterListCtrl* list_;
  book::ChapterList* chapters_;
  QTableWidget* properties_ = nullptr;
  std::string positionFormat_;
};
