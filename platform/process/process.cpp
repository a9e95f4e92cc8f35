#include "platform/process/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <algorithm>
#include <chrono>

extern char** environ;

namespace plat::process {

namespace {

// The exit code of a wait status: the exit status, or 128 + signal number.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitCodeOf(status);
}

// The argv array that exec takes: pointers into argv's strings, ended by a null.
std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

}  // namespace

bool StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  // Everything the children use is made before fork: after it only async-signal-safe calls.
  std::vector<char*> args = ArgvPointers(argv);
  const bool onPath = argv[0].find('/') == std::string::npos;
  int report[2];  // the grandchild writes errno here when exec fails; exec closes it
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (middle == 0) {
    ::close(report[0]);
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::setsid();
      const int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        if (devnull > 2) ::close(devnull);
      }
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != report[1]) ::close(fd);
      onPath ? ::execvp(args[0], args.data()) : ::execve(args[0], args.data(), environ);
      const int err = errno;
      [[maybe_unused]] ssize_t n = ::write(report[1], &err, sizeof err);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(report[1]);
  const int middleStatus = WaitFor(middle);
  int err = 0;
  ssize_t n;
  do n = ::read(report[0], &err, sizeof err);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);
  return middleStatus == 0 && n == 0;
}

namespace {

// Ends the process group pgid: SIGTERM, then SIGKILL when its leader has not ended after the
// grace time (whatever else of the group is left gets SIGKILL too). Returns the leader's code.
int EndGroup(pid_t pgid) {
  ::kill(-pgid, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + kStopGrace;
  int status = 0;
  for (;;) {
    pid_t got = ::waitpid(pgid, &status, WNOHANG);
    if (got == pgid) break;
    if (got < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(-pgid, SIGKILL);
      return WaitFor(pgid);
    }
    ::usleep(5000);
  }
  ::kill(-pgid, SIGKILL);  // what the leader left behind in its group
  return ExitCodeOf(status);
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult r;
  if (argv.empty() || argv[0].empty()) return r;
  std::vector<char*> args = ArgvPointers(argv);
  const bool watched = options.runFlag != nullptr || options.timeout.count() > 0;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return r;
  }
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    ::close(fds[1]);
    return r;
  }
  bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, fds[1], 2) == 0 &&
            posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
            (options.workingDir.empty() ||
             posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str()) == 0) &&
            (!watched || (posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP) == 0 &&
                          posix_spawnattr_setpgroup(&attr, 0) == 0));
  pid_t pid = 0;
  int rc = -1;
  if (ok) {
    bool onPath = argv[0].find('/') == std::string::npos;
    rc = onPath ? ::posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ)
                : ::posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return r;
  }
  r.started = true;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  auto mustEnd = [&] {
    if (options.runFlag && options.runFlag->load() == 0) return r.stopped = true;
    if (options.timeout.count() > 0 && std::chrono::steady_clock::now() >= deadline) return r.timedOut = true;
    return false;
  };
  char buf[65536];
  for (;;) {
    if (watched) {
      if (mustEnd()) {
        ::close(fds[0]);
        r.exitCode = EndGroup(pid);
        return r;
      }
      pollfd p{fds[0], POLLIN, 0};
      int n = ::poll(&p, 1, 20);
      if (n == 0 || (n < 0 && errno == EINTR)) continue;
    }
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::size_t room = options.maxOutput > r.output.size() ? options.maxOutput - r.output.size() : 0;
    r.output.append(buf, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(fds[0]);
  if (!watched) {
    r.exitCode = WaitFor(pid);
    return r;
  }
  // The output is closed; the program may still be ending. It is waited for as long as the
  // stop and the time-out allow.
  for (;;) {
    int status = 0;
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      r.exitCode = ExitCodeOf(status);
      return r;
    }
    if (got < 0 && errno != EINTR) return r;
    if (mustEnd()) {
      r.exitCode = EndGroup(pid);
      return r;
    }
    ::usleep(5000);
  }
}

}  // namespace plat::process
