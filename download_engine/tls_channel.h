// TLS over a connected non-blocking socket (OpenSSL). The peer's certificate chain is
// verified against the system's CA store (OpenSSL's default paths, which honour
// SSL_CERT_FILE and SSL_CERT_DIR) and its name against the host; the host name is sent
// as SNI. There is no way to switch verification off.
#pragma once

#include <cstddef>
#include <string>

#include "download_engine/socket_layer.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace dl {

class TlsChannel {
 public:
  TlsChannel() = default;
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Handshake and verification; false with a reason in Error() on any failure.
  bool Handshake(Socket s, const std::string& host, int timeoutMs);
  // Bytes received, 0 when the peer closed the session, -1 on an error or a time-out
  // (a connection cut without the TLS close message is an error).
  long Recv(void* buf, std::size_t len, int timeoutMs);
  // Sends everything; the number of bytes sent.
  std::size_t SendAll(const void* buf, std::size_t len, int timeoutMs);
  const std::string& Error() const { return error_; }

 private:
  // Waits for what OpenSSL asked for after a call that returned ret: true to call again.
  bool WaitFor(int ret, SocketDeadline deadline);

  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  Socket socket_ = kInvalidSocket;
  std::string error_;
};

}  // namespace dl
