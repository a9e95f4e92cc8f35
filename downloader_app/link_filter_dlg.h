// The link filter dialog: which sites and which file extensions count as chapter links in
// the link list dialog. Two tick lists, each with an "all" box above it.
#pragma once

#include <string>
#include <vector>

#include "framework/dialog.h"

class CLinkFilterDlg : public fw::CDialog {
 public:
  explicit CLinkFilterDlg(QWidget* parent = nullptr);
  ~CLinkFilterDlg() override;

  // Given before the modal run; the flags (0 or 1, one per entry) are read back after OK.
  std::vector<std::string> m_sites;
  std::vector<int> m_siteFlags;
  std::vector<std::string> m_extensions;
  std::vector<int> m_extensionFlags;

 protected:
  void CreateControls() override;
};
