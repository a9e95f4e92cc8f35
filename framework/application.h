// The application object of both programs and the start-up they share. The object tells the
// framework when an event from the user (mouse, keyboard) is being handled, so that controls
// notify for user actions only. It also makes Qt's own texts (the standard buttons, the file
// and colour choosers) and the default locale Chinese, as the programs' own texts are.
#pragma once

#include <QApplication>
#include <QTranslator>
#include <functional>
#include <string>
#include <vector>

namespace fw {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator qtTexts_;
};

// True while the UI thread handles a mouse or keyboard event from the user.
bool InUserInput();

// How a program starts.
struct ProgramStart {
  const char* title;             // the program's name: its message title and the no-display report
  bool shareGlContexts = false;  // a web view in the program shares the graphics contexts
};

// main of either program: a full disk fails a write instead of ending the process, a missing
// display is reported (the exit status), else the application object is built and run gets
// the arguments in GBK (they come in UTF-8); its result is the exit status.
int RunProgram(int argc, char** argv, const ProgramStart& start,
               const std::function<int(const std::vector<std::string>& args)>& run);

// The title and look every window of a program shares: title is the title of its messages;
// dialogs are #EDEDED with black text.
void SetUpProgram(const char* title);

// Says once, at start-up, which of the settings files at paths (GBK) exist but cannot be read
// (a folder, a pipe, a link to nothing ...), with why: in one message box and on standard
// error. The program goes on with the defaults of what it could not read.
void ReportUnreadableSettings(const std::vector<std::string>& paths);

}  // namespace fw
