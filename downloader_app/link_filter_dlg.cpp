#include "downloader_app/link_filter_dlg.h"

CLinkFilterDlg::CLinkFilterDlg(QWidget* parent) : fw::CDialog(parent) {}
CLinkFilterDlg::~CLinkFilterDlg() = default;

void CLinkFilterDlg::CreateControls() {}
