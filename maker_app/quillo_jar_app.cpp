/*
 * Starts the program by preparing the settings store, recording the program's path and giving the
 * JAR builder its resource source, then runs the main window until it closes.
 */
#include "maker_app/quillo_jar_app.h"

#include "book_engine/builders/jar/jar_builder.h"
#include "framework/application.h"
#include "maker_app/quillo_jar_dlg.h"
#include "platform/process/command_line.h"
#include "platform/registry/program_paths.h"
#include "platform/registry/registry.h"
#include "resources/bin_resources.h"

namespace maker {

using namespace book;

CQuilloJarApp theApp;

std::string ProjectPathFromArgs(const std::vector<std::string>& args) { return plat::process::JoinedArguments(args); }

bool CQuilloJarApp::InitInstance(const std::vector<std::string>& args) {
  // Comes first because the following calls already use the store's paths.
  UseSettingsHome(m_store);
  fw::SetUpProgram("QuilloJar");
  fw::ReportUnreadableSettings({m_store.ConfigIni, plat::registry::StorePath()});
  plat::registry::RecordProgramPath(plat::registry::kExeCreateBookNameValue);
  // The JAR builder takes its reader programs from the resources compiled in.
  SetJarTemplateSource(&FindBinResource);

  CQuilloJarDlg dlg(m_program);
  // Must precede DoModal, which returns only after the window has closed.
  dlg.SetCommandLineProject(ProjectPathFromArgs(args));
  dlg.DoModal();
  return false;
}

}  // namespace maker
