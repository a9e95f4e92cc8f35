// The text view: one chapter of the open project as the project's formatting scheme turns
// it out. Two check boxes switch the formatting and the HTML-to-text step for this preview
// only; "整理方案" edits the project's rules in the scheme editor; "<-" and "->" step through
// the chapter list. The text box is read-only: nothing here is ever saved.
#pragma once

#include <string>

#include "book_engine/records/book_settings.h"
#include "book_engine/records/chapter_item.h"
#include "skin/skin_dialog.h"

namespace book {
class CProject;
}
class CColorEdit;
class CSkinButton;

namespace maker {

class CTextViewDlg : public CSkinDialog {
 public:
  static constexpr int IDD = 243;

  // Shows the chapter at row of project (its rules change through the scheme editor): the
  // title, the file and the two switches are set from them here.
  CTextViewDlg(book::CProject& project, int row, QWidget* parent = nullptr);

  // The file of chapter Row: the project's full path of its file name.
  std::string GetChapterFile() const;
  // Formats the chapter with the project's rules as the two switches say and shows it.
  void LoadChapterText(int needsTidy, int htmlToTxt);
  // "查看文本 - " and the title of chapter row.
  std::string RowTitle(int row) const;

  void OnNeedsTidy();
  void OnHtmlToTxt();
  void OnPrevChapter();
  void OnNextChapter();

  CSkinButton* m_btnClose = nullptr;
  CSkinButton* m_btnScheme = nullptr;
  CColorEdit* m_edit = nullptr;
  std::string Text;
  int NeedsTidy = 0;
  int HtmlToTxt = 0;
  const book::FixSchemeLibrary* Library = nullptr;  // what the scheme editor imports from
  int Row = 0;
  std::string FilePath;
  std::string Title;

 protected:
  void CreateControls() override;
  void DoDataExchange(fw::DataExchange& dx) override;
  bool OnInitDialog() override;
  // "整理方案": the scheme editor on a copy of the project's rules; OK takes them back.
  void OnOK() override;

 private:
  void ShowRow(int row);
  const book::ChapterItem* RowRecord() const;

  book::CProject& project_;
};

}  // namespace maker
