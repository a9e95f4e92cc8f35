#include "framework/desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "framework/text.h"
#include "platform/fs/fs.h"
#include "platform/process/command_line.h"
#include "platform/process/process.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace fw {
namespace {

QString OsPath(std::string_view gbk) { return QString::fromStdString(plat::fs::OsPath(gbk)); }

// The owner of the openers still running: never destroyed, so that the program's end does
// not end an opener (and with it, where there is no desktop environment, what it opened).
QObject& OpenerOwner() {
  static QObject* owner = new QObject;
  return *owner;
}

// The opener keeps this much of what it says on its standard error (its end).
constexpr qsizetype kOpenerSaysMax = 4096;

// Why the opener failed, by its exit status as xdg-open documents it, and the last line it
// wrote (UTF-8) when there is one.
std::string OpenerFailure(int exitCode, QProcess::ExitStatus status, const QByteArray& said) {
  std::string why;
  if (status != QProcess::NormalExit) {
    why = G(u8"打开程序 xdg-open 异常结束。");
  } else {
    why = G(u8"打开程序 xdg-open 出错,退出码") + std::to_string(exitCode) + G(u8": ");
    switch (exitCode) {
      case 1: why += G(u8"命令行有误。"); break;
      case 2: why += G(u8"文件不存在。"); break;
      case 3: why += G(u8"找不到打开它所需的程序(没有文件管理器或相应的程序)。"); break;
      case 4: why += G(u8"打开失败。"); break;
      default: why += G(u8"打开失败。"); break;
    }
  }
  const QList<QByteArray> lines = said.trimmed().split('\n');
  if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) {
    why += '\n';
    why += plat::text::Utf8ToGbk(lines.back().trimmed().toStdString());
  }
  return why;
}

class RealDesktop : public IDesktop {
 public:
  bool OpenUrl(std::string_view url) override {
    if (!IsWebUrl(url)) return false;
    return QDesktopServices::openUrl(QUrl(Qs(url), QUrl::TolerantMode));
  }

  bool OpenFile(std::string_view path, OpenFailed failed) override {
    auto fail = [&failed](const std::string& why) {
      if (failed) failed(why);
      return false;
    };
    if (!plat::fs::Exists(path)) return fail(G(u8"文件或文件夹不存在。"));
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) return fail(G(u8"找不到打开程序 xdg-open。"));
    // The opener runs on after the call; its end is looked at in the UI thread's event loop,
    // and it then goes. Without a desktop environment xdg-open waits for the program it
    // started, which may outlive this program: so the opener's owner is never destroyed
    // (an ended program does not end it), and its error output goes to an unnamed file, not
    // a pipe that would close under that program.
    auto* opener = new QProcess(&OpenerOwner());
    opener->setProgram(xdgOpen);
    opener->setArguments({OsPath(path)});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    auto said = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quillo-open-XXXXXX"));
    opener->setStandardErrorFile(said->open() ? said->fileName() : QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, said, failed](int exitCode, QProcess::ExitStatus status) {
                       opener->deleteLater();
                       // 1 to 3: nothing was opened (a wrong call, no such file, no program
                       // for it). Any other status may be that of the program it started and
                       // waited for, which has shown the file and speaks for itself.
                       if (status == QProcess::NormalExit && (exitCode < 1 || exitCode > 3)) return;
                       QByteArray text;
                       if (said->isOpen() && said->seek(std::max<qint64>(0, said->size() - kOpenerSaysMax)))
                         text = said->readAll();
                       if (failed) failed(OpenerFailure(exitCode, status, text));
                     });
    opener->start();
    // Starting is quick (a fork and an exec); what the opener does after is not waited for.
    if (!opener->waitForStarted(5000)) {
      const std::string why = G(u8"打开程序 xdg-open 不能启动: ") + Gbk(opener->errorString());
      opener->disconnect();
      opener->kill();
      opener->deleteLater();
      return fail(why);
    }
    // The opener holds its error file open; its name is not needed any more.
    if (said->isOpen()) ::unlink(QFile::encodeName(said->fileName()).constData());
    return true;
  }

  bool StartProgram(std::string_view program, const std::vector<std::string>& args) override {
    std::vector<std::string> argv{std::string(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return plat::process::RunCommandLine(argv) != 0;
  }

  void PlaySound(std::string_view path) override {
    if (!plat::fs::IsFile(path)) return;
    // The first player found on PATH that starts plays it.
    for (const char* player : {"paplay", "aplay"})
      if (plat::process::StartDetached({player, plat::fs::OsPath(path)})) return;
  }
};

RealDesktop& Real() {
  static RealDesktop desktop;
  return desktop;
}

IDesktop* g_desktop = nullptr;

}  // namespace

IDesktop& Desktop() { return g_desktop ? *g_desktop : Real(); }

IDesktop* SetDesktop(IDesktop* desktop) {
  IDesktop* old = g_desktop;
  g_desktop = desktop;
  return old;
}

int PendingOpeners() { return static_cast<int>(OpenerOwner().findChildren<QProcess*>().size()); }

bool IsWebUrl(std::string_view url) {
  const std::string lower = plat::text::ToLowerAscii(url.substr(0, 8));
  if (lower.starts_with("http://")) return url.size() > 7;
  if (lower.starts_with("https://")) return url.size() > 8;
  return false;
}

}  // namespace fw
