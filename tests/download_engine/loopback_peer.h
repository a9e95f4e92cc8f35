// A scripted peer on 127.0.0.1 for the download engine's tests: it accepts connections
// one at a time on its own thread and runs the test's script on each. Every wait of the
// peer is bounded, so a misbehaving engine fails the test instead of hanging it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace dl_test {

class PeerConn {
 public:
  PeerConn(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  // Reads an HTTP request header up to its empty line (empty when none came).
  std::string ReadRequest();
  // Exactly n bytes (fewer when the other side stopped).
  std::string ReadExact(std::size_t n);
  // A line up to LF, LF included (an FTP command).
  std::string ReadLine();
  // SOCKS4 text: bytes up to a zero byte, which is dropped.
  std::string ReadZeroTerminated();
  // False when the other side is gone.
  bool Send(std::string_view data);
  // Waits (bounded) until the other side closes; true when it did.
  bool WaitClosed();
  // Turns the connection into a TLS server session (after a proxy's CONNECT answer).
  bool StartTls(SSL_CTX* ctx);
  ~PeerConn();

 private:
  int ReadByte();  // -1 at the end or after the bounded wait
  int fd_;
  SSL* ssl_;
  SSL* own_ = nullptr;
};

class LoopbackPeer {
 public:
  using Script = std::function<void(PeerConn& conn, int index)>;
  // tls: a server context for TLS connections (owned by the caller), or null.
  explicit LoopbackPeer(Script script, SSL_CTX* tls = nullptr);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  int Connections() const { return connections_.load(); }
  // HTTP request headers read by the script (ReadRequest records them).
  std::vector<std::string> Requests() const;
  void Record(std::string text);

 private:
  void Serve();
  Script script_;
  SSL_CTX* tls_;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// An HTTP answer: status line, the fields, an empty line and the body.
std::string HttpAnswer(std::string_view status, std::string_view fields, std::string_view body);

// A port on 127.0.0.1 where nothing listens.
std::uint16_t ClosedPort();

}  // namespace dl_test
