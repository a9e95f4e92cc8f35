// QuilloJar: the e-book maker. Its whole user interface is the main window.
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/display.h"
#include "maker_app/quillo_jar_app.h"
#include "platform/text/codepage.h"
#include "platform/process/file_size_signal.h"

int main(int argc, char** argv) {
  plat::process::IgnoreFileSizeSignal();  // a full disk fails a write, never kills
  if (!fw::HasDisplay(argc, argv)) return fw::ReportNoDisplay("QuilloJar");
  fw::Application app(argc, argv);
  // The arguments come in the system's encoding (UTF-8); the program works in GBK.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(plat::text::Utf8ToGbk(argv[i]));
  theApp.InitInstance(args);
  return theApp.ExitInstance();
}
