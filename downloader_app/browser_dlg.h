// The browser dialog: a small window with a web view that opens the address the user types.
#pragma once

#include <string>

#include "framework/dialog.h"

class CBrowserDlg : public fw::CDialog {
 public:
  explicit CBrowserDlg(QWidget* parent = nullptr);
  ~CBrowserDlg() override;

  std::string m_strAddress;  // the address edit (GBK)

 protected:
  void CreateControls() override;
};
