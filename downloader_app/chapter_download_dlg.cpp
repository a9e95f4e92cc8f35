#include "downloader_app/chapter_download_dlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "framework/text.h"

CChapterDownloadDlg::CChapterDownloadDlg(std::vector<std::string> urls, std::vector<std::string> titles,
                                         std::string locationUrl, std::string locationName, std::string bookName,
                                         QWidget* parent)
    : CSkinDialog(parent),
      m_urls(std::move(urls)),
      m_titles(std::move(titles)),
      m_strLocationUrl(std::move(locationUrl)),
      m_strLocationName(std::move(locationName)),
      m_strBookName(std::move(bookName)) {}

CChapterDownloadDlg::~CChapterDownloadDlg() = default;

void CChapterDownloadDlg::CreateControls() {
  SetWindowText(fw::G(u8"下载HTML页面"));
  auto* label = new QLabel(this);
  label->setText(fw::Qs(m_strBookName) + QString(": %1").arg(m_urls.size()));
  label->setGeometry(20, 40, 400, 30);
  resize(460, 120);
}
