#include "tests/download_engine/loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace dl_test {
namespace {

constexpr int kWaitMs = 10000;  // no single wait of the peer lasts longer
// Set by Serve on its own thread, so a PeerConn finds its peer without holding a pointer. On other
// threads it stays null and ReadRequest records nothing.
thread_local LoopbackPeer* t_peer = nullptr;

bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

}  // namespace

int PeerConn::ReadByte() {
  unsigned char c;
  // No poll under TLS: decrypted bytes may already wait inside the session while the socket looks
  // silent. The receive time-out set before the handshake bounds this read instead.
  if (ssl_) {
    int n = SSL_read(ssl_, &c, 1);
    return n == 1 ? c : -1;
  }
  if (!WaitReadable(fd_, kWaitMs)) return -1;
  return recv(fd_, &c, 1, 0) == 1 ? c : -1;
}

std::string PeerConn::ReadRequest() {
  std::string r;
  // Reading byte by byte stops exactly after the empty line, so a body or a TLS handshake that
  // follows is still in the socket for the next call.
  while (r.size() < 65536 && (r.size() < 4 || r.compare(r.size() - 4, 4, "\r\n\r\n") != 0)) {
    int c = ReadByte();
    if (c < 0) break;
    r += static_cast<char>(c);
  }
  if (t_peer) t_peer->Record(r);
  return r;
}

std::string PeerConn::ReadExact(std::size_t n) {
  std::string r;
  while (r.size() < n) {
    int c = ReadByte();
    if (c < 0) break;
    r += static_cast<char>(c);
  }
  return r;
}

std::string PeerConn::ReadLine() {
  std::string r;
  while (r.size() < 4096) {
    int c = ReadByte();
    if (c < 0) break;
    r += static_cast<char>(c);
    if (c == '\n') break;
  }
  return r;
}

std::string PeerConn::ReadZeroTerminated() {
  std::string r;
  while (r.size() < 4096) {
    int c = ReadByte();
    if (c <= 0) break;
    r += static_cast<char>(c);
  }
  return r;
}

bool PeerConn::Send(std::string_view data) {
  // SSL_write has no defined result for zero bytes, so empty data counts as sent without calling
  // it.
  if (ssl_) return data.empty() || SSL_write(ssl_, data.data(), static_cast<int>(data.size())) > 0;
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; a SIGPIPE would end the
    // whole test program.
    ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool PeerConn::WaitClosed() {
  for (;;) {
    // The bound holds for each wait, not for the sum. Data that still arrives is dropped, and a
    // receive error counts as closed too.
    if (!WaitReadable(fd_, kWaitMs)) return false;
    char buf[512];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return true;
  }
}

bool PeerConn::StartTls(SSL_CTX* ctx) {
  timeval tv{kWaitMs / 1000, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  own_ = SSL_new(ctx);
  SSL_set_fd(own_, fd_);
  if (SSL_accept(own_) != 1) return false;
  // Set only after the handshake, so a failed one leaves reads and writes in plain text; own_
  // still lets the destructor free the session.
  ssl_ = own_;
  return true;
}

PeerConn::~PeerConn() {
  if (own_) {
    SSL_shutdown(own_);
    SSL_free(own_);
  }
}

LoopbackPeer::LoopbackPeer(Script script, SSL_CTX* tls) : script_(std::move(script)), tls_(tls) {
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listen_, 8) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || pipe(wake_) != 0) {
    // A failed setup leaves port 0 and no thread; the destructor copes with both.
    return;
  }
  port_ = ntohs(sa.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackPeer::~LoopbackPeer() {
  if (wake_[1] >= 0) {
    char c = 0;
    (void)!write(wake_[1], &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int fd : {listen_, wake_[0], wake_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void LoopbackPeer::Serve() {
  t_peer = this;
  for (int index = 0;; ++index) {
    pollfd p[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // The wake pipe is checked before accept, so waiting connections do not delay the end. A
    // script already running finishes first.
    if (poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN)) return;
    int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Counted before the handshake: when the first one fails, the next connection is number 2 and
    // its script gets index 1.
    connections_++;
    SSL* ssl = nullptr;
    bool ok = true;
    if (tls_) {
      timeval tv{kWaitMs / 1000, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ssl = SSL_new(tls_);
      SSL_set_fd(ssl, fd);
      ok = SSL_accept(ssl) == 1;
    }
    if (ok) {
      PeerConn conn(fd, ssl);
      script_(conn, index);
      if (ssl) SSL_shutdown(ssl);
    }
    if (ssl) SSL_free(ssl);
    close(fd);
  }
}

std::vector<std::string> LoopbackPeer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackPeer::Record(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(std::move(text));
}

// Each field must bring its own CRLF, as in "A: 1\r\n", because the single CRLF added after them
// is the empty line that ends the header.
std::string HttpAnswer(std::string_view status, std::string_view fields, std::string_view body) {
  std::string r = "HTTP/1.1 ";
  r += status;
  r += "\r\n";
  r += fields;
  r += "\r\n";
  r += body;
  return r;
}

std::uint16_t ClosedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
  close(s);
  return ntohs(sa.sin_port);
}

}  // namespace dl_test
