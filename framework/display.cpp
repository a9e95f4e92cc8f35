#include "framework/display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace fw {
namespace {

std::string_view Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

// What Qt's platform plug-ins declare in their metadata.
constexpr char kPlatformPluginIid[] = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

}  // namespace

bool DisplayAvailable(std::string_view platforms, std::string_view x11, std::string_view wayland,
                      const DisplayProbes& probes, std::string* deadX11) {
  if (deadX11) deadX11->clear();
  std::optional<bool> x11Answered, waylandAnswered;  // each server is asked once, when a plug-in needs it
  auto x11Usable = [&] {
    if (x11.empty()) return false;
    if (!x11Answered) {
      x11Answered = probes.x11Answers(x11);
      if (!*x11Answered && deadX11) *deadX11 = std::string(x11);
    }
    return *x11Answered;
  };
  // Without the plug-in (Debian packages it apart) or an answering compositor Qt moves on to
  // the next plug-in of the list, or aborts when there is none.
  auto waylandUsable = [&](std::string_view plugin) {
    if (wayland.empty() || !probes.pluginInstalled(plugin)) return false;
    if (!waylandAnswered) waylandAnswered = probes.waylandAnswers(wayland);
    return *waylandAnswered;
  };
  auto pluginHasDisplay = [&](std::string_view listed) {
    // A plug-in may carry options after a colon ("offscreen:size=800x600"); Qt takes its
    // name in any case.
    std::string plugin(listed.substr(0, listed.find(':')));
    for (char& c : plugin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Qt's default with a WAYLAND_DISPLAY is "wayland;xcb".
    if (plugin.empty()) return waylandUsable("wayland") || x11Usable();
    if (plugin == "xcb") return x11Usable();
    if (plugin.compare(0, 7, "wayland") == 0) return waylandUsable(plugin);
    return true;
  };
  if (platforms.empty()) return pluginHasDisplay({});
  while (true) {
    const size_t end = platforms.find(';');
    const std::string_view plugin = platforms.substr(0, end);
    if (!plugin.empty() && pluginHasDisplay(plugin)) return true;
    if (end == std::string_view::npos) return false;
    platforms.remove_prefix(end + 1);
  }
}

bool X11Answers(std::string_view display, std::chrono::milliseconds bound) {
  // libxcb waits without a bound for a server that takes the connection and never answers:
  // the connection is tried in a child process, which is ended when it has not told its
  // answer in time. The programs ask before they start any thread.
  const std::string name(display);
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe[0]);
    ::close(pipe[1]);
    return false;
  }
  if (child == 0) {
    // The child ends with the program: one killed while it waits here leaves no connection
    // waiting for ever behind. It may have ended before the signal was asked for.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() != parent) ::_exit(0);
    ::close(pipe[0]);
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const char answer = xcb_connection_has_error(connection) == 0 ? 'y' : 'n';
    xcb_disconnect(connection);  // also for a connection in error, which xcb_connect always returns
    [[maybe_unused]] const ssize_t written = ::write(pipe[1], &answer, 1);
    ::_exit(0);
  }
  ::close(pipe[1]);
  char answer = 'n';
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    pollfd p{pipe[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && ::read(pipe[0], &answer, 1) != 1) answer = 'n';  // the child died without a word
    if (ready <= 0) ::kill(child, SIGKILL);  // no answer in time
    break;
  }
  ::close(pipe[0]);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return answer == 'y';
}

bool WaylandAnswers(std::string_view display, std::string_view runtimeDir, std::chrono::milliseconds bound) {
  // The socket as the Wayland client library finds it: an absolute name as it is, another
  // one in the runtime folder, which must then be an absolute one.
  std::string path;
  if (display.substr(0, 1) == "/") path = display;
  else if (runtimeDir.substr(0, 1) == "/") path = std::string(runtimeDir) + "/" + std::string(display);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (display.empty() || path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // A compositor whose queue of connections is full counts as not answering (EAGAIN).
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  // wl_display.sync (object 1, request 0, 12 bytes) with the new callback object 2; the
  // compositor answers with wl_callback.done (object 2, event 0). Words in the machine's order.
  const std::uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
  if (::send(fd, sync, sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync)) return false;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;  // no answer in time
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;  // closed on us
    got.append(buffer, static_cast<size_t>(n));
    // Events: the sender's object, then the size (high half) and the event's number.
    while (got.size() >= 8) {
      std::uint32_t header[2];
      std::memcpy(header, got.data(), sizeof header);
      const std::uint32_t size = header[1] >> 16, event = header[1] & 0xFFFF;
      if (size < 8) return false;  // no Wayland compositor
      if (got.size() < size) break;
      if (header[0] == 2 && event == 0) return true;   // the round trip's callback
      if (header[0] == 1 && event == 0) return false;  // wl_display.error
      got.erase(0, size);
    }
  }
}

bool PlatformPluginInstalled(std::string_view plugin, std::string_view pluginPath) {
  // Where Qt's platform factory looks: the folder given for platform plug-ins, then the
  // platforms folder under each plug-in path. It takes a plug-in by the keys in its metadata.
  QStringList folders;
  if (!pluginPath.empty())
    folders << QFile::decodeName(QByteArray(pluginPath.data(), static_cast<qsizetype>(pluginPath.size())));
  const QString fromEnv = QFile::decodeName(qgetenv("QT_PLUGIN_PATH"));
  for (const QString& path : fromEnv.split(QDir::listSeparator(), Qt::SkipEmptyParts))
    folders << path + QStringLiteral("/platforms");
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
  folders << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2) +
                 QStringLiteral("/platforms");
  const QString key = QString::fromUtf8(plugin.data(), static_cast<qsizetype>(plugin.size()));
  for (const QString& folder : folders) {
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
      if (!QLibrary::isLibrary(file.fileName())) continue;
      const QJsonObject meta = QPluginLoader(file.filePath()).metaData();
      if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(kPlatformPluginIid)) continue;
      const QJsonArray keys = meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
      for (const QJsonValue& k : keys)
        if (k.toString().compare(key, Qt::CaseInsensitive) == 0) return true;
    }
  }
  return false;
}

PlatformArguments ReadPlatformArguments(int argc, char** argv) {
  PlatformArguments given;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (arg.substr(0, 2) == "--") arg.remove_prefix(1);  // Qt reads --name as -name
    if (i + 1 >= argc) break;
    if (arg == "-platform") given.platforms = argv[++i];
    else if (arg == "-platformpluginpath") given.pluginPath = argv[++i];
  }
  return given;
}

bool HasDisplay(int argc, char** argv, std::string* deadX11) {
  const PlatformArguments given = ReadPlatformArguments(argc, argv);
  const std::string_view platforms = !given.platforms.empty() ? given.platforms : Env("QT_QPA_PLATFORM");
  const std::string_view pluginPath =
      !given.pluginPath.empty() ? given.pluginPath : Env("QT_QPA_PLATFORM_PLUGIN_PATH");
  const DisplayProbes probes{
      [](std::string_view display) { return X11Answers(display); },
      [](std::string_view display) { return WaylandAnswers(display, Env("XDG_RUNTIME_DIR")); },
      [pluginPath](std::string_view plugin) { return PlatformPluginInstalled(plugin, pluginPath); },
  };
  return DisplayAvailable(platforms, Env("DISPLAY"), Env("WAYLAND_DISPLAY"), probes, deadX11);
}

int ReportNoDisplay(std::string_view program, std::string_view deadX11) {
  const std::string p(program), x11(deadX11);
  if (!x11.empty()) {
    std::fprintf(stderr, "%s: DISPLAY=%s 指定的 X 服务器没有应答。\n%s: the X server DISPLAY=%s names does not answer.\n",
                 p.c_str(), x11.c_str(), p.c_str(), x11.c_str());
  }
  std::fprintf(stderr,
               "%s: 没有可用的图形显示，窗口无法打开。请在图形桌面中启动，"
               "或设置 DISPLAY (X11) 或 WAYLAND_DISPLAY (Wayland)。\n"
               "%s: no display is available, so the window cannot open. Start it from a graphical "
               "desktop, or set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland).\n",
               p.c_str(), p.c_str());
  return 1;
}

}  // namespace fw
