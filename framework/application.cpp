#include "framework/application.h"

#include <QEvent>
#include <QLibraryInfo>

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

}  // namespace fw
