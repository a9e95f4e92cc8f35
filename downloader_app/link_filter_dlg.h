// The link filter dialog: which sites and which file extensions count as chapter links in
// the link list dialog. Two tick lists, each with an "all" box above it.
#pragma once

#include <string>
#include <vector>

#include "framework/dialog.h"

class QCheckBox;
class QListWidget;

namespace dlapp {

class CLinkFilterDlg : public fw::CDialog {
 public:
  explicit CLinkFilterDlg(QWidget* parent = nullptr);
  ~CLinkFilterDlg() override;

  // Given before the modal run; the flags (0 or 1, one per entry) are read back after OK.
  std::vector<std::string> m_sites;
  std::vector<int> m_siteFlags;
  std::vector<std::string> m_extensions;
  std::vector<int> m_extensionFlags;

  QListWidget* SiteList() const { return m_siteList; }
  QListWidget* ExtensionList() const { return m_extensionList; }

  // A click on an "all" box: every entry of its list ticked, or, when all were ticked
  // already, cleared.
  void OnAllSites();
  void OnAllExtensions();

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  // The "all" box from its list's entries: ticked when all are, indeterminate when some
  // are, clear when none are (or the list is empty).
  static void UpdateAllBox(QListWidget* list, QCheckBox* box);
  // After a click on the "all" box: every entry ticked when the box is now ticked, else clear.
  static void SetAll(QListWidget* list, QCheckBox* box);
  static void Fill(QListWidget* list, const std::vector<std::string>& names, const std::vector<int>& flags,
                   bool extensions);
  static void ReadFlags(const QListWidget* list, std::vector<int>& flags);

  QListWidget* m_siteList = nullptr;
  QListWidget* m_extensionList = nullptr;
  QCheckBox* m_allSites = nullptr;
  QCheckBox* m_allExtensions = nullptr;
};

}  // namespace dlapp
