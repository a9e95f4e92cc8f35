#include "downloader_app/link_list_dlg.h"

CLinkListDlg::CLinkListDlg(QWidget* parent) : CSkinDialog(parent) {}
CLinkListDlg::~CLinkListDlg() = default;

int CLinkListDlg::AddLink(const std::string& url, const std::string& title) {
  m_entries.push_back({title, url, 0});
  return static_cast<int>(m_entries.size());
}

std::string CLinkListDlg::GetCheckedLinks(std::vector<std::string>& urls, std::vector<std::string>& titles) const {
  for (const LinkEntry& e : m_entries) {
    if (e.Ticked != 1) continue;
    urls.push_back(e.Url);
    titles.push_back(e.Title);
  }
  return m_strBookName;
}

void CLinkListDlg::CreateControls() {}

LinkParts SplitLink(const std::string& url) { return {}; }
std::string GetLinkHost(const std::string& url) { return SplitLink(url).Host; }
std::string GetLinkExtension(const std::string& url) { return SplitLink(url).Extension; }
