// QuGeterDlg: the novel downloader. Its one argument (a page address or an index file)
// decides which dialog it shows; the program ends when that dialog closes.
#include <string>
#include <vector>

#include <QCoreApplication>

#include "downloader_app/quillo_get_app.h"
#include "framework/application.h"
#include "framework/display.h"
#include "platform/text/codepage.h"
#include "platform/process/file_size_signal.h"

int main(int argc, char** argv) {
  plat::process::IgnoreFileSizeSignal();  // a full disk fails a write, never kills
  if (!fw::HasDisplay(argc, argv)) return fw::ReportNoDisplay("QuGeterDlg");
  // The browser dialog's web view shares its graphics contexts with the application.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  fw::Application app(argc, argv);
  // The arguments come in the system's encoding (UTF-8); the program works in GBK.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(plat::text::Utf8ToGbk(argv[i]));
  theApp.InitInstance(args);
  return theApp.ExitInstance();
}
