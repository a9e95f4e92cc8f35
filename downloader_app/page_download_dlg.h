// The page download dialog: fetches one page, writes its links as a hand-off index file and
// starts the downloader with it. (Placeholder until the dialog itself lands.)
#pragma once

#include <string>

#include "framework/dialog.h"

class CPageDownloadDlg : public fw::CDialog {
 public:
  // url: the page's address (GBK), as given on the command line.
  explicit CPageDownloadDlg(std::string url, QWidget* parent = nullptr);
  ~CPageDownloadDlg() override;

  std::string m_strUrl;

 protected:
  void CreateControls() override;
};
