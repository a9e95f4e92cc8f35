// The project settings dialog "工程设置": seven pages of one project's settings (book,
// formatting, save folder, JAR, CHM, PDF, TXT). The caller hands in a copy of the settings
// and takes `settings` back when DoModal returns IDOK; Cancel leaves it as it was passed.
#pragma once

#include <memory>
#include <string>

#include "book_engine/records/book_settings.h"
#include "skin/skin_dialog.h"

class CPageTabCtrl;

namespace maker {

class CSettingsPage;

class CProjectSettingsDlg : public CSkinDialog {
 public:
  // The pages in the order of their tabs.
  enum Page { kBookInfo, kScheme, kSaveDir, kJar, kChm, kPdf, kTxt, kPageCount };

  CProjectSettingsDlg(const book::CBookSettings& settings, std::string projectName, int initialPage = 0,
                      QWidget* parent = nullptr);
  ~CProjectSettingsDlg() override;

  // The settings as the pages show them: a PhoneType above 17 (taken unsigned) becomes 0 and
  // a TextHight outside 6..16 becomes 10.
  static book::CBookSettings ForPages(const book::CBookSettings& s);

  CSettingsPage* GetPage(Page page) const;
  CPageTabCtrl* Tabs() const { return tabs_; }

  book::CBookSettings settings;
  // The scheme library that the formatting page imports from (null: none to import).
  const book::FixSchemeLibrary* Library = nullptr;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnReset();
  void LoadPages();

  std::string projectName_;
  int initialPage_ = 0;
  std::unique_ptr<CSettingsPage> pages_[kPageCount];
  CPageTabCtrl* tabs_ = nullptr;
};

}  // namespace maker
