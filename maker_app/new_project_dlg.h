// "新建JAR书工程": asks for the folder, file name and title of a new project and lets the
// user adjust its settings. The caller fills `settings` and the three texts, and on IDOK
// takes `settings` back: BookTitle, BookFileName and ProjectPath hold the result. OK makes
// the folder when it is missing; it writes no project file.
#pragma once

#include <string>

#include "book_engine/records/book_settings.h"
#include "framework/dialog.h"

namespace maker {

// The rule of the file-name edits: the file name is made safe (an empty one stays empty),
// and the title follows it while the title is empty or the beginning of the file name.
void FollowFileName(std::string& fileName, std::string& title);

class CNewProjectDlg : public fw::CDialog {
 public:
  explicit CNewProjectDlg(QWidget* parent = nullptr);

  book::CBookSettings settings;
  const book::FixSchemeLibrary* Library = nullptr;  // handed to the project settings
  std::string Directory;  // GBK
  std::string FileName;
  std::string Title;

  void OnChangeFileName();
  void OnBrowseDir();
  void OnConfig();

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange& dx) override;
  void OnOK() override;
};

}  // namespace maker
