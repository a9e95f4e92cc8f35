// QuilloJar: the e-book maker. Its whole user interface is the main window.
#include "framework/application.h"
#include "maker_app/quillo_jar_app.h"

int main(int argc, char** argv) {
  return fw::RunProgram(argc, argv, {"QuilloJar"}, [](const std::vector<std::string>& args) {
    maker::theApp.InitInstance(args);
    return maker::theApp.ExitInstance();
  });
}
