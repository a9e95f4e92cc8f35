/*
 * Starts a server program in a child process and reports it ready once all its ports accept a
 * connection. Start forks, then alternates between checking whether the child has ended and trying
 * the ports, until the deadline. Stop kills and reaps the child; Start calls it first, so one
 * object runs at most one program at a time.
 */
#include "tests/download_engine/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace dl_test {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// One connect attempt, bounded by timeoutMs.
bool CanConnect(std::uint16_t port, int timeoutMs) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a = Loopback(port);
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    // A socket turns writable when the connect fails as well, so SO_ERROR decides whether it
    // succeeded.
    ok = poll(&p, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
  }
  close(fd);
  return ok;
}

}  // namespace

std::uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel choose; getsockname then tells which one it took. A result of 0 means
  // failure.
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  std::uint16_t port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  if (fd >= 0) close(fd);
  return port;
}

std::string FindProgram(const std::vector<std::string>& candidates) {
  for (const auto& c : candidates) {
    if (access(c.c_str(), X_OK) == 0) return c;
  }
  return {};
}

bool ServerProcess::Start(const std::vector<std::string>& argv, const std::vector<std::uint16_t>& ports,
                          const std::string& logPath, int timeoutMs) {
  Stop();
  error_.clear();
  // Holds pointers into argv's strings, and is built before the fork so that the child allocates
  // nothing.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    error_ = "fork failed";
    return false;
  }
  if (pid == 0) {
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_RDONLY);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    if (null >= 0) dup2(null, 0);
    setpgid(0, 0);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the test program.
    _exit(127);
  }
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t ready = 0;  // ports that accepted a connection
  std::uint16_t port = ports.empty() ? 0 : ports[0];
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Checked before the ports, so a program that already died is not taken for ready when another
    // one answers on its port. This call also reaps it, hence pid_ is reset.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = argv[0] + " ended before it listened on port " + std::to_string(port) + " (see " + logPath + ")";
      return false;
    }
    while (ready < ports.size() && CanConnect(ports[ready], 200)) ++ready;
    // Ports that answered are not asked again: with two ports and ready at 1, only the second is
    // tried. An empty list is ready at once.
    if (ready == ports.size()) return true;
    port = ports[ready];
    // Nothing listens yet: the refusal came at once, so wait a little before asking again.
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
  }
  error_ = argv[0] + " did not listen on port " + std::to_string(port) + " in time (see " + logPath + ")";
  Stop();
  return false;
}

void ServerProcess::Stop() {
  // Needed for more than tidiness: with pid_ at -1 the calls below would signal process 1 and then
  // every process this user may signal.
  if (pid_ <= 0) return;
  // The program and whatever it started (its own process group).
  kill(-pid_, SIGKILL);
  // The child makes its group itself, so the group may not exist yet when Stop comes early; this
  // call reaches the child anyway.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

ServerProcess::~ServerProcess() { Stop(); }

}  // namespace dl_test
