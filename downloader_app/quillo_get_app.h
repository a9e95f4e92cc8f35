// QuGeterDlg's application object: start-up, the settings store, the registry value with the
// program's path, and the decision which dialog the argument calls for.
#pragma once

#include <string>
#include <vector>

#include "book_engine/settings/settings_store.h"

namespace dlapp {

// What the program's argument calls for.
enum class StartDialog {
  kBrowser,       // nothing, or neither a page address nor an index file
  kPageDownload,  // an "http://" or "https://" address
  kLinkList,      // a file whose extension is ".index"
};

struct StartChoice {
  StartDialog dialog = StartDialog::kBrowser;
  std::string argument;  // the argument as given (GBK), case kept
};

// The argument: the program's arguments without the options "-r", "-f", "-u" and "-check"
// (read and ignored), joined by single blanks, white space around them removed; the case
// is kept. The scheme and the extension are told ignoring case.
StartChoice ChooseStartDialog(const std::vector<std::string>& args);

// The book name proposed for a page: its title up to the first blank, made safe as a file name.
std::string ProposedBookName(const std::string& locationName);

class CQuilloGetApp {
 public:
  CQuilloGetApp() = default;
  virtual ~CQuilloGetApp() = default;

  // Needs the framework's application (fw::Application) to exist. Sets up the settings
  // store in the settings folder, registers the program's path and runs the dialog that
  // args call for. Returns false: the program ends when the dialog has closed.
  virtual bool InitInstance(const std::vector<std::string>& args);
  virtual int ExitInstance() { return 0; }
  // The index-file steps: reads the link list at path (deleting it when it is a hand-off
  // file), runs the link list dialog and, on OK, the chapter download dialog. A file that
  // cannot be read, or that holds no link, gives a message and nothing more.
  void RunIndexFile(const std::string& path);

  book::CSettingsStore m_store;
};

extern CQuilloGetApp theApp;

}  // namespace dlapp
