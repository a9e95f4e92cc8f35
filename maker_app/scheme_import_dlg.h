// "从整理方案库导入": the user picks a stored scheme of the scheme library and sees its steps;
// on IDOK the caller copies Chosen's rules.
#pragma once

#include "book_engine/records/book_settings.h"
#include "skin/skin_dialog.h"

namespace maker {

class CSchemeImportDlg : public CSkinDialog {
 public:

  explicit CSchemeImportDlg(QWidget* parent = nullptr);

  // The scheme library offered (null: nothing to choose). Set before DoModal.
  const book::FixSchemeLibrary* Library = nullptr;
  // The library scheme whose steps are shown (a node of Library; null without a library).
  const book::FixScheme* Chosen = nullptr;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnSelChangeScheme();
  void ListChosen();
};

}  // namespace maker
