// QuilloJar's application object: start-up, the settings store, the registry value with
// the program's path, the project path from the command line, and the end of the program.
#pragma once

#include <string>
#include <vector>

#include "book_engine/settings/settings_store.h"

namespace maker {

class CQuilloJarApp {
 public:
  CQuilloJarApp() = default;
  virtual ~CQuilloJarApp() = default;

  // Needs the framework's application (fw::Application) to exist. Sets up the settings
  // store in the settings folder, registers the program's path, runs the main window
  // modally with the project named by args (the program's arguments, GBK) and returns
  // false when it has closed: the program ends then.
  virtual bool InitInstance(const std::vector<std::string>& args);
  virtual int ExitInstance() { return 0; }

  book::CSettingsStore m_store;
  // The program-wide book defaults and the scheme library, read and written through m_store;
  // the main window works on them.
  book::ProgramSettings m_program{&m_store};
};

extern CQuilloJarApp theApp;

// The project path given to the program: its arguments joined by single blanks, with the
// white space around them removed; the case is kept. Empty: none.
std::string ProjectPathFromArgs(const std::vector<std::string>& args);

}  // namespace maker
