#include "platform/process/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/text/gbk.h"

extern char** environ;

namespace plat::process {

namespace {

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool IsWebUrl(const std::string& s) {
  std::string lower = plat::text::ToLowerAscii(s.substr(0, 8));
  return (lower.rfind("http://", 0) == 0 && s.size() > 7) || (lower.rfind("https://", 0) == 0 && s.size() > 8);
}

}  // namespace

StartResult Start(const std::vector<std::string>& argv, bool wait) {
  StartResult r;
  if (argv.empty() || argv[0].empty()) return r;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return r;
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  bool onPath = argv[0].find('/') == std::string::npos;
  int rc = onPath ? ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ)
                  : ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  r.started = true;
  if (wait) {
    r.exitCode = WaitFor(pid);
  } else {
    std::thread([pid] { WaitFor(pid); }).detach();
  }
  return r;
}

std::optional<std::vector<std::string>> DesktopOpenArgv(const std::string& target) {
  if (target.empty() || target.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  if (IsWebUrl(target)) return std::vector<std::string>{"xdg-open", target};
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) return std::nullopt;
  std::string path = target;
  if (path[0] != '/') {
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return std::nullopt;
    path = std::string(buf) + "/" + path;
  }
  return std::vector<std::string>{"xdg-open", path};
}

bool OpenWithDesktop(const std::string& target) {
  auto argv = DesktopOpenArgv(target);
  return argv && Start(*argv).started;
}

}  // namespace plat::process
