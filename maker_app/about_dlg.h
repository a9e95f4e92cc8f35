// The About box "关于Quillo Jar V1.00": the scrolling credits, a link to the home page and
// an OK button.
#pragma once

#include <string>

#include "framework/dialog.h"

class CCreditsStatic;
class CHyperLink;
class CSkinButton;

namespace maker {

class CAboutDlg : public fw::CDialog {
 public:
  static constexpr int IDD = 255;

  explicit CAboutDlg(QWidget* parent = nullptr);

  // The credits text, its lines separated by "|" (GBK).
  static const std::string& CreditsText();

  CCreditsStatic* m_credits = nullptr;
  CHyperLink* m_link = nullptr;
  CSkinButton* m_btnOk = nullptr;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
};

}  // namespace maker
