// The chapter download dialog: fetches the links ticked in the link list into a project for
// the e-book maker. (Placeholder until the dialog itself lands: it shows the links it got.)
#pragma once

#include <string>
#include <vector>

#include "maker_app/ui/skin_dialog.h"

class CChapterDownloadDlg : public CSkinDialog {
 public:
  // The ticked links' URLs and titles (same order, as the link list gave them), the page's
  // location URL and name, and the book name the user confirmed. Texts are GBK.
  CChapterDownloadDlg(std::vector<std::string> urls, std::vector<std::string> titles, std::string locationUrl,
                      std::string locationName, std::string bookName, QWidget* parent = nullptr);
  ~CChapterDownloadDlg() override;

  std::vector<std::string> m_urls;
  std::vector<std::string> m_titles;
  std::string m_strLocationUrl;
  std::string m_strLocationName;
  std::string m_strBookName;

 protected:
  void CreateControls() override;
};
