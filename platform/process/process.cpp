#include "platform/process/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <algorithm>
#include <chrono>

#include "platform/fs/fd.h"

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
  fs::UniqueFd reportIn(report[0]), reportOut(report[1]);
  const pid_t middle = ::fork();
  if (middle < 0) return false;
  if (middle == 0) {
    // The children close with raw calls: after fork only async-signal-safe calls, and the
    // owners' destructors never run here (both children end in exec or _exit).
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
  reportOut.reset();
  const int middleStatus = WaitFor(middle);
  int err = 0;
  return middleStatus == 0 && fs::ReadFull(reportIn.get(), &err, sizeof err) == 0;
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

// Starts the program of Run: standard input on /dev/null, standard output and error on out,
// no other open file, in the working folder, in a process group of its own when ownGroup.
// The child gets the parent-death signal SIGKILL: it ends when the thread that started it
// ends, however that ends (also by kill -9 of the whole process), so a program that Run
// waits for never outlives its caller. The signal belongs to the starting thread, not the
// process; Run's caller is that thread and stays in Run until the child has ended or been
// ended, so the signal fires only when the process (or that thread) dies meanwhile.
// posix_spawn cannot set the signal, hence fork: the child does only async-signal-safe calls
// before exec. The pid, or -1 with errno saying why the program could not be started.
pid_t StartChild(char* const* args, bool onPath, const std::string& workingDir, int out, bool ownGroup) {
  int report[2];  // the child writes errno here when it cannot start the program; exec closes it
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  fs::UniqueFd reportIn(report[0]), reportOut(report[1]);
  const char* dir = workingDir.empty() ? nullptr : workingDir.c_str();
  const pid_t parent = ::getpid();
  // No handler of the caller may run in the child before exec: every signal is blocked
  // across the fork, and the child sets the handled ones back to their defaults.
  sigset_t all, before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec, hence raw descriptors; the child ends in exec
    // or _exit, so the owners' destructors never run here.
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction sa;
      if (::sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler != SIG_IGN && sa.sa_handler != SIG_DFL) {
        sa.sa_handler = SIG_DFL;
        sa.sa_flags = 0;
        ::sigaction(sig, &sa, nullptr);
      }
    }
    int err = 0;
    // The parent may have ended before the signal was asked for: then nobody waits here.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) err = errno;
    else if (::getppid() != parent) err = ESRCH;
    if (!err && ownGroup && ::setpgid(0, 0) != 0) err = errno;
    if (!err) {
      const int in = ::open("/dev/null", O_RDONLY);
      if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) err = errno;
      else if (in > 2) ::close(in);
    }
    if (!err && dir && ::chdir(dir) != 0) err = errno;
    if (!err) {
      // Every other open file closes on exec (the report pipe too).
      if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
      onPath ? ::execvp(args[0], args) : ::execve(args[0], args, environ);
      err = errno;
    }
    [[maybe_unused]] ssize_t n = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  const int forkErr = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  reportOut.reset();
  if (pid < 0) {
    errno = forkErr;
    return -1;
  }
  int err = 0;
  const long long n = fs::ReadFull(reportIn.get(), &err, sizeof err);
  if (n == 0) return pid;  // the program runs
  WaitFor(pid);
  errno = n == static_cast<long long>(sizeof err) ? err : EIO;
  return -1;
}

}  // namespace

namespace {

// A descriptor that becomes readable once the process has ended (closed on exec); -1 where
// the system offers none, and Run then looks every few milliseconds.
int ExitDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Reaps the process when it has ended; true then, with its wait status.
bool Reaped(pid_t pid, int& status) {
  pid_t got;
  while ((got = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  return got == pid;
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult r;
  if (argv.empty() || argv[0].empty()) {
    r.startError = ENOENT;
    return r;
  }
  std::vector<char*> args = ArgvPointers(argv);
  const bool watched = options.stop.stop_possible() || options.timeout.count() > 0;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    r.startError = errno;
    return r;
  }
  fs::UniqueFd output(fds[0]), childOutput(fds[1]);
  const pid_t pid = StartChild(args.data(), argv[0].find('/') == std::string::npos, options.workingDir,
                               childOutput.get(), watched);
  const int startError = errno;
  childOutput.reset();
  if (pid < 0) {
    r.startError = startError;
    return r;
  }
  r.started = true;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  auto mustEnd = [&] {
    if (options.stop.stop_requested()) return r.stopped = true;
    if (options.timeout.count() > 0 && std::chrono::steady_clock::now() >= deadline) return r.timedOut = true;
    return false;
  };
  auto keep = [&](const char* data, std::size_t n) {
    if (options.keepLast) {
      r.output.append(data, n);
      if (r.output.size() > options.maxOutput) r.output.erase(0, r.output.size() - options.maxOutput);
      return;
    }
    std::size_t room = options.maxOutput > r.output.size() ? options.maxOutput - r.output.size() : 0;
    r.output.append(data, std::min(room, n));
  };
  // The output is read until it closes or the program ends, whichever comes first: what the
  // program started may hold the output open long after it (a child left running).
  const fs::UniqueFd ended(ExitDescriptor(pid));
  char buf[65536];
  for (;;) {
    if (watched && mustEnd()) {
      output.reset();
      r.exitCode = EndGroup(pid);
      return r;
    }
    pollfd p[2] = {{output.get(), POLLIN, 0}, {ended.get(), POLLIN, 0}};
    const bool hasEnded = ended.get() >= 0;
    const int n = ::poll(p, hasEnded ? 2 : 1, watched || !hasEnded ? 20 : -1);
    if (n < 0 && errno != EINTR) break;
    int status = 0;
    if ((!hasEnded || (n > 0 && p[1].revents != 0)) && Reaped(pid, status)) {
      // Everything the program wrote is in the pipe now; that much is read, and no more.
      int waiting = 0;
      if (::ioctl(output.get(), FIONREAD, &waiting) != 0) waiting = 0;
      for (std::size_t left = static_cast<std::size_t>(std::max(waiting, 0)); left > 0;) {
        const ssize_t got = ::read(output.get(), buf, std::min(left, sizeof buf));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        keep(buf, static_cast<std::size_t>(got));
        left -= static_cast<std::size_t>(got);
      }
      r.exitCode = ExitCodeOf(status);
      return r;
    }
    if (n <= 0 || p[0].revents == 0) continue;
    const ssize_t got = ::read(output.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    keep(buf, static_cast<std::size_t>(got));
  }
  output.reset();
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
