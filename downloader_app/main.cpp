// QuGeterDlg: the novel downloader. Its one argument (a page address or an index file)
// decides which dialog it shows; the program ends when that dialog closes.
#include "downloader_app/quillo_get_app.h"
#include "framework/application.h"

int main(int argc, char** argv) {
  // The browser dialog's web view shares its graphics contexts with the application.
  return fw::RunProgram(argc, argv, {"QuGeterDlg", true}, [](const std::vector<std::string>& args) {
    dlapp::theApp.InitInstance(args);
    return dlapp::theApp.ExitInstance();
  });
}
