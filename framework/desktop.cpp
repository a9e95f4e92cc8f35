#include "framework/desktop.h"

#include <QDesktopServices>
#include <QUrl>

#include "framework/text.h"
#include "platform/fs/fs.h"
#include "platform/process/command_line.h"
#include "platform/process/process.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace fw {
namespace {

QString OsPath(std::string_view gbk) { return QString::fromStdString(plat::fs::OsPath(gbk)); }

class RealDesktop : public IDesktop {
 public:
  bool OpenUrl(std::string_view url) override {
    if (!IsWebUrl(url)) return false;
    return QDesktopServices::openUrl(QUrl(Qs(url), QUrl::TolerantMode));
  }

  bool OpenFile(std::string_view path) override {
    if (!plat::fs::Exists(path)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(OsPath(path)));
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

bool IsWebUrl(std::string_view url) {
  const std::string lower = plat::text::ToLowerAscii(url.substr(0, 8));
  if (lower.starts_with("http://")) return url.size() > 7;
  if (lower.starts_with("https://")) return url.size() > 8;
  return false;
}

}  // namespace fw
