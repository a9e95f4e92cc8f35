#include "maker_app/project_settings_dlg.h"

#include <QPushButton>

#include "framework/ids.h"
#include "platform/text/codepage.h"

CProjectSettingsDlg::CProjectSettingsDlg(const book::CBookSettings& s, std::string projectName, int initialPage,
                                         QWidget* parent)
    : CSkinDialog(parent), settings(s), projectName_(std::move(projectName)), initialPage_(initialPage) {}

CProjectSettingsDlg::~CProjectSettingsDlg() = default;

void CProjectSettingsDlg::CreateControls() {
  resize(420, 300);
  auto* ok = new QPushButton(this);
  ok->setGeometry(240, 260, 75, 25);
  AddControl(fw::IDOK, ok);
  auto* cancel = new QPushButton(this);
  cancel->setGeometry(325, 260, 75, 25);
  AddControl(fw::IDCANCEL, cancel);
}

bool CProjectSettingsDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetDlgItemText(fw::IDOK, plat::text::G(u8"确定"));
  SetDlgItemText(fw::IDCANCEL, plat::text::G(u8"取消"));
  return true;
}
