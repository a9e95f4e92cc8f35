#include "framework/application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <cstdio>

#include "framework/display.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "platform/process/file_size_signal.h"
#include "platform/profile/profile.h"
#include "platform/text/codepage.h"

namespace fw {
namespace {

int g_userDepth = 0;

bool IsUserInput(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The programs speak Chinese whatever the system's locale: numbers, dates and sizes that
  // Qt writes (the choosers' file lists, the file types' names) follow the default locale.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  // Qt's Simplified Chinese texts (Debian's qt6-translations-l10n); without them the
  // standard buttons and choosers stay English and everything else still works.
  if (qtTexts_.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(&qtTexts_);
  // The desktop's own choosers follow the desktop's language, not the program's: Qt's
  // choosers speak the program's Chinese.
  setAttribute(Qt::AA_DontUseNativeDialogs);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  if (!IsUserInput(event->type())) return QApplication::notify(receiver, event);
  ++g_userDepth;
  struct Leave {
    ~Leave() { --g_userDepth; }
  } leave;
  return QApplication::notify(receiver, event);
}

bool InUserInput() { return g_userDepth > 0; }

int RunProgram(int argc, char** argv, const ProgramStart& start,
               const std::function<int(const std::vector<std::string>& args)>& run) {
  plat::process::IgnoreFileSizeSignal();  // a full disk fails a write, never kills
  std::string deadX11;
  if (!HasDisplay(argc, argv, &deadX11)) return ReportNoDisplay(start.title, deadX11);
  if (start.shareGlContexts) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  Application app(argc, argv);
  // The arguments come in the system's encoding (UTF-8); the program works in GBK.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(plat::text::Utf8ToGbk(argv[i]));
  return run(args);
}

void SetUpProgram(const char* title) {
  SetAppTitle(title);
  // Dialogs: background #EDEDED, black text.
  QPalette pal = QApplication::palette();
  pal.setColor(QPalette::Window, QColor(0xED, 0xED, 0xED));
  pal.setColor(QPalette::WindowText, Qt::black);
  QApplication::setPalette(pal);
}

void ReportUnreadableSettings(const std::vector<std::string>& paths) {
  std::string listed;
  for (const std::string& path : paths) {
    const plat::Status readable = plat::profile::CheckReadable(path);
    if (readable) continue;
    listed += path + "\n" + readable.Error() + "\n";
    std::fprintf(stderr, "%s: %s\n", plat::text::GbkToUtf8(AppTitle()).c_str(),
                 plat::text::GbkToUtf8(G(u8"设置文件 ") + path + G(u8" 无法读取：") + readable.Error()).c_str());
  }
  if (listed.empty()) return;
  MessageBox(nullptr, G(u8"设置文件无法读取，这次运行不用其中的设置:\n") + listed, AppTitle(), MB_OK | MB_ICONWARNING);
}

}  // namespace fw
