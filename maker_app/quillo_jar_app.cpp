#include "maker_app/quillo_jar_app.h"

#include <QApplication>
#include <QPalette>

#include "book_engine/builders/jar/jar_builder.h"
#include "framework/prompts.h"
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
  // The settings live in the settings folder, not beside the program.
  plat::registry::EnsureSettingsDir();
  const std::string dir = plat::registry::SettingsDir() + "/";
  m_store.StateIni = dir + kStateIniFile;
  m_store.ConfigIni = dir + kConfigIniFile;
  g_pSettingsStore = &m_store;
  fw::SetAppTitle("QuilloJar");

  // Dialogs: background #EDEDED, black text.
  QPalette pal = QApplication::palette();
  pal.setColor(QPalette::Window, QColor(0xED, 0xED, 0xED));
  pal.setColor(QPalette::WindowText, Qt::black);
  QApplication::setPalette(pal);

  RegisterExePath();
  // The JAR builder takes its reader programs from the resources compiled in.
  SetJarTemplateSource(&FindBinResource);

  CQuilloJarDlg dlg(m_program);
  dlg.SetCommandLineProject(ProjectPathFromArgs(args));
  dlg.DoModal();
  return false;
}
