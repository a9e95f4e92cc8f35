// "属性查看/更新": one chapter of the open project at a time: its title (editable), its
// source, its two locks (editable) and its other properties; "上节" and "下节" step through
// the rows. Changes go at once into the project's chapters. A row added since the last
// load has no record: only its list title changes, and its lock boxes are disabled.
#pragma once

#include <functional>
#include <string>

#include "book_engine/records/book_settings.h"
#include "framework/dialog.h"

class QTableWidget;

namespace book {
class CProject;
}

namespace maker {

class CChapterPropDlg : public fw::CDialog {
 public:
  // Starts at row of project's chapters (the first when row is -1).
  CChapterPropDlg(book::CProject& project, int row, QWidget* parent = nullptr);

  int CurrentRow = 0;
  // Called with the row whenever the dialog has changed its chapter (title, locks), so that
  // the list shows the change at once.
  std::function<void(int row)> RowChanged;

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
  void TellRowChanged();

  book::CProject& project_;
  QTableWidget* properties_ = nullptr;
  std::string positionFormat_;
};

}  // namespace maker
