// TCP sockets for the download engine: non-blocking IPv4 stream sockets, every wait
// a poll with a time-out, sends with MSG_NOSIGNAL, host names looked up through a
// resolver that tests can replace.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace dl {

using Socket = int;
constexpr Socket kInvalidSocket = -1;

// The calling thread's last socket error (an errno value).
int GetSocketError();
int SetSocketError(int error);

int SetReuseAddress(Socket s);
// A new non-blocking socket with address reuse on; kInvalidSocket on failure.
Socket CreateSocket(int family, int type, int protocol);
void CloseSocket(Socket s);

// One receive / send: bytes moved (0 from a receive = the peer closed), or -errno.
long SocketRecv(Socket s, void* buf, std::size_t len);
long SocketSend(Socket s, const void* buf, std::size_t len);

// Waits until the socket is ready for events (POLLIN / POLLOUT): 1 ready, 0 time-out
// (ETIMEDOUT stored), -1 error (stored; ECANCELED when the stop of the thread's
// WaitStopScope was requested). Every other wait below goes through this one.
int WaitSocket(Socket s, short events, int timeoutMs);

// The point by which a socket step (a receive, a whole send, a handshake) must be done. Every
// time-out of a step is turned into one here, so that the waits inside the step share it.
using SocketDeadline = std::chrono::steady_clock::time_point;
// timeoutMs from now (a negative time-out counts as 0).
SocketDeadline DeadlineAfter(int timeoutMs);
// The milliseconds left until the deadline, 0 when it has passed.
int MsLeft(SocketDeadline deadline);
// WaitSocket for the time left until the deadline.
int WaitSocketUntil(Socket s, short events, SocketDeadline deadline);

// While a WaitStopScope lives, every socket wait of this thread notices within
// kStopSliceMs that its stop was requested, and ends as a failed wait. Scopes nest; the
// inner one holds until it ends.
constexpr int kStopSliceMs = 100;
class WaitStopScope {
 public:
  explicit WaitStopScope(std::stop_token stop);
  ~WaitStopScope();
  WaitStopScope(const WaitStopScope&) = delete;
  WaitStopScope& operator=(const WaitStopScope&) = delete;
  // True when the stop of the thread's innermost scope was requested.
  static bool StopRequested();

 private:
  std::stop_token stop_;
  WaitStopScope* outer_;
};

// Bytes received (0 = the peer closed) or -1 after a time-out or an error.
long RecvTimeout(Socket s, void* buf, std::size_t len, int timeoutMs);
// Bytes sent (possibly fewer than asked) or -1.
long SendTimeout(Socket s, const void* buf, std::size_t len, int timeoutMs);
// Sends until all bytes went out or a send failed; the number of bytes sent.
std::size_t SendAll(Socket s, const void* buf, std::size_t len, int timeoutMs);
// Connects to an IPv4 address (network byte order) and port (host order): 0, or -1.
int ConnectTimeout(Socket s, std::uint32_t address, std::uint16_t port, int timeoutMs);

// Looks a host up: a dotted IPv4 address is taken as it is; anything else goes to the
// resolver (getaddrinfo unless a hook is set). The first IPv4 address, network order.
std::optional<std::uint32_t> ResolveHost(const std::string& host);
using ResolverHook = std::function<std::optional<std::uint32_t>(const std::string& host)>;
// Replaces the name look-up for the whole process (an empty hook restores getaddrinfo).
void SetResolverHook(ResolverHook hook);
// Parses a dotted IPv4 address (network order).
std::optional<std::uint32_t> ParseIpv4(const std::string& host);

// Resolves the host (failure: EHOSTUNREACH stored, -1) and connects: 0, or -1.
int ConnectHost(Socket s, const std::string& host, std::uint16_t port, int timeoutMs);

}  // namespace dl
