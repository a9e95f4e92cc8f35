// "更改标题": asks for one chapter's new title. DoModal gives IDOK, IDCANCEL, or
// IDC_TITLE_CANCEL_ALL when the user stops the whole run of title changes.
#pragma once

#include <string>

#include "framework/dialog.h"

namespace maker {

class CTitleDlg : public fw::CDialog {
 public:
  explicit CTitleDlg(QWidget* parent = nullptr);

  std::string Text;  // GBK

  void OnCancelAll();

 protected:
  void CreateControls() override;
  void DoDataExchange(fw::DataExchange& dx) override;
};

}  // namespace maker
