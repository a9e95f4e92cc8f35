// The application object of both programs. It tells the framework when an event from the
// user (mouse, keyboard) is being handled, so that controls notify for user actions only.
// It also makes Qt's own texts (the standard buttons, the file and colour choosers) Chinese,
// as the programs' own texts are.
#pragma once

#include <QApplication>
#include <QTranslator>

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

}  // namespace fw
