// The project settings dialog: seven pages of one project's settings (book, formatting,
// save folder, JAR, CHM, TXT, introduction). The caller hands in a copy of the settings and
// takes `settings` back when DoModal returns IDOK.
#pragma once

#include <string>

#include "book_engine/project_model/book_settings.h"
#include "maker_app/ui/skin_dialog.h"

class CProjectSettingsDlg : public CSkinDialog {
 public:
  CProjectSettingsDlg(const book::CBookSettings& settings, std::string projectName, int initialPage = 0,
                      QWidget* parent = nullptr);
  ~CProjectSettingsDlg() override;

  book::CBookSettings settings;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  std::string projectName_;
  int initialPage_ = 0;
};
