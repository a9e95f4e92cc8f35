// "编辑工程简介说明": edits the project's introduction. The text keeps its CR LF line ends.
#pragma once

#include <string>

#include "framework/dialog.h"

namespace maker {

class CIntroDlg : public fw::CDialog {
 public:
  explicit CIntroDlg(QWidget* parent = nullptr);

  std::string Text;  // GBK, lines ended by CR LF

 protected:
  void CreateControls() override;
  void DoDataExchange(fw::DataExchange& dx) override;
};

}  // namespace maker
