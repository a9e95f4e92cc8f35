#include "maker_app/quillo_jar_app.h"

#include <QCoreApplication>

#include "book_engine/builders/jar/jar_builder.h"
#include "framework/application.h"
#include "framework/text.h"
#include "maker_app/quillo_jar_dlg.h"
#include "platform/registry/program_paths.h"
#include "platform/registry/registry.h"
#include "resources/bin_resources.h"

using namespace book;

CQuilloJarApp theApp;

std::string ProjectPathFromArgs(const std::vector<std::string>& args) {
  std::string path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) path += ' ';
    path += args[i];
  }
  const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t b = 0, e = path.size();
  while (b < e && white(path[b])) ++b;
  while (e > b && white(path[e - 1])) --e;
  return path.substr(b, e - b);
}

void CQuilloJarApp::RegisterExePath() {
  const std::string exe = fw::Gbk(QCoreApplication::applicationFilePath());
  // A store that cannot be written leaves the value unwritten; start-up goes on.
  plat::registry::SetString(plat::registry::kQuilloJarKey, plat::registry::kExeCreateBookNameValue, exe);
}

bool CQuilloJarApp::InitInstance(const std::vector<std::string>& args) {
  UseSettingsHome(m_store);
  fw::SetUpProgram("QuilloJar");
  RegisterExePath();
  // The JAR builder takes its reader programs from the resources compiled in.
  SetJarTemplateSource(&FindBinResource);

  CQuilloJarDlg dlg(m_program);
  dlg.SetCommandLineProject(ProjectPathFromArgs(args));
  dlg.DoModal();
  return false;
}
