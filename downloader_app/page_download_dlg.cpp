#include "downloader_app/page_download_dlg.h"

#include <QLabel>

#include "framework/text.h"

CPageDownloadDlg::CPageDownloadDlg(std::string url, QWidget* parent) : fw::CDialog(parent), m_strUrl(std::move(url)) {}

CPageDownloadDlg::~CPageDownloadDlg() = default;

void CPageDownloadDlg::CreateControls() {
  SetWindowText(fw::G(u8"正在下载Http页,请稍候"));
  auto* label = new QLabel(fw::Qs(m_strUrl), this);
  label->setGeometry(10, 10, 320, 24);
  resize(340, 100);
}
