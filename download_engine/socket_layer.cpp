/*
 * Moves bytes over non-blocking sockets by trying the system call first and polling when it would
 * block. RecvTimeout and SendTimeout share MoveBytes, which waits through WaitSocketUntil and
 * WaitSocket; ConnectTimeout calls WaitSocket directly. The last error and the stop scope are kept
 * per thread, while the resolver hook is shared by the process under a mutex. The stored error has
 * a meaning only right after a failure, because success does not clear it. ConnectHost joins
 * look-up and connect on a socket made beforehand.
 */
#include "download_engine/socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/fs/fd.h"

namespace dl {
namespace {

thread_local int t_lastError = 0;
thread_local WaitStopScope* t_stopScope = nullptr;

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
ResolverHook& Hook() {
  static ResolverHook h;
  return h;
}

std::optional<std::uint32_t> SystemLookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return std::nullopt;
  std::optional<std::uint32_t> r;
  for (addrinfo* p = res; p; p = p->ai_next) {
    if (p->ai_family == AF_INET) {
      r = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  freeaddrinfo(res);
  return r;
}

// One receive or send (io, returning bytes moved or -errno) tried until it moves bytes or
// fails, waiting for events on the socket between tries until the deadline.
template <class Io>
long MoveBytes(Socket s, short events, int timeoutMs, Io io) {
  // The deadline is fixed before the loop, so wake-ups that bring no bytes do not extend the
  // time-out. Since io is tried before the wait, a requested stop does not prevent a call that can
  // move bytes at once.
  const SocketDeadline deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    const long n = io();
    if (n >= 0) return n;
    if (n != -EAGAIN && n != -EWOULDBLOCK && n != -EINTR) {
      SetSocketError(static_cast<int>(-n));
      return -1;
    }
    if (WaitSocketUntil(s, events, deadline) <= 0) return -1;
  }
}

}  // namespace

SocketDeadline DeadlineAfter(int timeoutMs) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
}

// Rounds down to whole milliseconds: 0.9 ms left gives 0. The result is never negative, which
// matters because poll takes a negative time-out as an endless wait.
int MsLeft(SocketDeadline deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

int WaitSocketUntil(Socket s, short events, SocketDeadline deadline) { return WaitSocket(s, events, MsLeft(deadline)); }

int GetSocketError() { return t_lastError; }
int SetSocketError(int error) { return t_lastError = error; }

int SetReuseAddress(Socket s) {
  int on = 1;
  if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    SetSocketError(errno);
    return -1;
  }
  return 0;
}

Socket CreateSocket(int family, int type, int protocol) {
  // MoveBytes calls recv and send before it polls, so a blocking descriptor would hang there past
  // any time-out. Ownership passes to the caller at release().
  plat::fs::UniqueFd s(socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
  if (!s) {
    SetSocketError(errno);
    return kInvalidSocket;
  }
  if (SetReuseAddress(s.get()) != 0) return kInvalidSocket;
  return s.release();
}

void CloseSocket(Socket s) {
  if (s != kInvalidSocket) close(s);
}

long SocketRecv(Socket s, void* buf, std::size_t len) {
  // The error comes back negated so that 0 stays free to mean that the peer closed. Nothing is
  // stored here; MoveBytes stores the error once it knows that it is final.
  ssize_t n = recv(s, buf, len, 0);
  return n >= 0 ? static_cast<long>(n) : -static_cast<long>(errno);
}

long SocketSend(Socket s, const void* buf, std::size_t len) {
  ssize_t n = send(s, buf, len, MSG_NOSIGNAL);
  return n >= 0 ? static_cast<long>(n) : -static_cast<long>(errno);
}

// Scopes form a stack through outer_, with t_stopScope at its top. They must end on the thread
// that made them and in reverse order, or t_stopScope would point to a dead scope.
WaitStopScope::WaitStopScope(std::stop_token stop) : stop_(std::move(stop)), outer_(t_stopScope) {
  t_stopScope = this;
}

WaitStopScope::~WaitStopScope() { t_stopScope = outer_; }

bool WaitStopScope::StopRequested() {
  return t_stopScope && t_stopScope->stop_.stop_requested();
}

int WaitSocket(Socket s, short events, int timeoutMs) {
  const SocketDeadline deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    if (WaitStopScope::StopRequested()) {
      SetSocketError(ECANCELED);
      return -1;
    }
    int left = MsLeft(deadline);
    // Under a stop scope the wait goes in slices, so that a stop is seen soon.
    int slice = t_stopScope && left > kStopSliceMs ? kStopSliceMs : left;
    pollfd p{s, events, 0};
    int r = poll(&p, 1, slice);
    // Errors and hang-ups also count as ready, since revents is not examined; the call that
    // follows on the socket reports the actual error.
    if (r > 0) return 1;
    // A quiet slice is a time-out only if it covered all the time left. With 250 ms under a stop
    // scope, polls of 100, 100 and about 50 ms follow, with a stop check before each.
    if (r == 0 && slice < left) continue;
    if (r == 0) {
      SetSocketError(ETIMEDOUT);
      return 0;
    }
    if (errno != EINTR) {
      SetSocketError(errno);
      return -1;
    }
  }
}

long RecvTimeout(Socket s, void* buf, std::size_t len, int timeoutMs) {
  return MoveBytes(s, POLLIN, timeoutMs, [&] { return SocketRecv(s, buf, len); });
}

long SendTimeout(Socket s, const void* buf, std::size_t len, int timeoutMs) {
  return MoveBytes(s, POLLOUT, timeoutMs, [&] { return SocketSend(s, buf, len); });
}

std::size_t SendAll(Socket s, const void* buf, std::size_t len, int timeoutMs) {
  const char* p = static_cast<const char*>(buf);
  std::size_t sent = 0;
  while (sent < len) {
    long n = SendTimeout(s, p + sent, len - sent, timeoutMs);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  return sent;
}

int ConnectTimeout(Socket s, std::uint32_t address, std::uint16_t port, int timeoutMs) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 0;
  // A non-blocking connect normally reports EINPROGRESS, and after EINTR the attempt also goes on
  // in the background, so both are waited for.
  if (errno != EINPROGRESS && errno != EINTR) {
    SetSocketError(errno);
    return -1;
  }
  if (WaitSocket(s, POLLOUT, timeoutMs) <= 0) return -1;
  int err = 0;
  socklen_t len = sizeof err;
  // Writability says that the attempt has ended, not that it succeeded; SO_ERROR holds its
  // outcome.
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err != 0) {
    SetSocketError(err);
    return -1;
  }
  return 0;
}

std::optional<std::uint32_t> ParseIpv4(const std::string& host) {
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) == 1) return a.s_addr;
  return std::nullopt;
}

void SetResolverHook(ResolverHook hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  Hook() = std::move(hook);
}

std::optional<std::uint32_t> ResolveHost(const std::string& host) {
  if (auto a = ParseIpv4(host)) return a;
  if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
  // The hook is copied under the lock and called outside it, so a slow hook does not hold up other
  // threads, and one that calls SetResolverHook does not deadlock on the mutex.
  ResolverHook hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    hook = Hook();
  }
  return hook ? hook(host) : SystemLookup(host);
}

int ConnectHost(Socket s, const std::string& host, std::uint16_t port, int timeoutMs) {
  auto addr = ResolveHost(host);
  if (!addr) {
    SetSocketError(EHOSTUNREACH);
    return -1;
  }
  return ConnectTimeout(s, *addr, port, timeoutMs);
}

}  // namespace dl
