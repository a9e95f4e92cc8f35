#include "downloader_app/browser_dlg.h"

CBrowserDlg::CBrowserDlg(QWidget* parent) : fw::CDialog(parent) {}
CBrowserDlg::~CBrowserDlg() = default;

void CBrowserDlg::CreateControls() {}
