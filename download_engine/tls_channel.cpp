/*
 * Runs a TLS client session over a non-blocking socket through a custom BIO built on SocketSend
 * and SocketRecv. Handshake must succeed before Recv and SendAll are used. Each of the three tries
 * its OpenSSL call, and when that would block, WaitFor turns the SSL error into a poll bounded by
 * one deadline. The OpenSSL error queue is per thread and is cleared after failures, because
 * SSL_get_error consults it. The channel does not own the socket: freeing the session leaves it
 * open.
 */
#include "download_engine/tls_channel.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace dl {
namespace {

// A socket BIO that sends with MSG_NOSIGNAL, so a peer that goes away cannot raise SIGPIPE.
int BioWrite(BIO* b, const char* data, int len) {
  BIO_clear_retry_flags(b);
  Socket s = static_cast<Socket>(reinterpret_cast<std::intptr_t>(BIO_get_data(b)));
  long n = SocketSend(s, data, static_cast<std::size_t>(len));
  if (n >= 0) return static_cast<int>(n);
  // The retry flag is what makes SSL_get_error answer WANT_WRITE rather than a fatal error;
  // without it a full send buffer would end the session.
  if (n == -EAGAIN || n == -EWOULDBLOCK || n == -EINTR) BIO_set_retry_write(b);
  else SetSocketError(static_cast<int>(-n));
  return -1;
}

int BioRead(BIO* b, char* data, int len) {
  BIO_clear_retry_flags(b);
  Socket s = static_cast<Socket>(reinterpret_cast<std::intptr_t>(BIO_get_data(b)));
  long n = SocketRecv(s, data, static_cast<std::size_t>(len));
  if (n >= 0) return static_cast<int>(n);
  if (n == -EAGAIN || n == -EWOULDBLOCK || n == -EINTR) BIO_set_retry_read(b);
  else SetSocketError(static_cast<int>(-n));
  return -1;
}

// OpenSSL flushes the BIO during the handshake and treats a result of 0 as a failure, so flush
// must report success although nothing is buffered here.
long BioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* b) {
  // BIO_read and BIO_write refuse a BIO that is not marked as initialised.
  BIO_set_init(b, 1);
  return 1;
}

BIO_METHOD* SocketBioMethod() {
  // The method table is built once, even with several threads, and shared by the channels. If its
  // creation fails, the null result stays for the life of the process.
  static BIO_METHOD* m = [] {
    BIO_METHOD* meth = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quillo socket");
    if (meth) {
      BIO_meth_set_write(meth, BioWrite);
      BIO_meth_set_read(meth, BioRead);
      BIO_meth_set_ctrl(meth, BioCtrl);
      BIO_meth_set_create(meth, BioCreate);
    }
    return meth;
  }();
  return m;
}

std::string LastOpenSslError(const char* what) {
  std::string text = what;
  unsigned long e = ERR_get_error();
  if (e != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  // Takes the oldest entry for the text and drops the rest, so that they cannot distort a later
  // SSL_get_error on this thread.
  ERR_clear_error();
  return text;
}

}  // namespace

TlsChannel::~TlsChannel() {
  if (ssl_) SSL_free(ssl_);
  if (ctx_) SSL_CTX_free(ctx_);
}

bool TlsChannel::WaitFor(int ret, SocketDeadline deadline) {
  // The event follows from the SSL error and not from the caller's direction, since a TLS read may
  // need to send and a write may need to receive. SSL_get_error must come before other OpenSSL
  // calls that could change the queue.
  int e = SSL_get_error(ssl_, ret);
  short events;
  if (e == SSL_ERROR_WANT_READ) events = POLLIN;
  else if (e == SSL_ERROR_WANT_WRITE) events = POLLOUT;
  else return false;
  // One time-out for the whole step: a peer that sends a record a byte at a time does not
  // get a fresh wait for every byte.
  return MsLeft(deadline) > 0 && WaitSocketUntil(socket_, events, deadline) > 0;
}

bool TlsChannel::Handshake(Socket s, const std::string& host, int timeoutMs) {
  ERR_clear_error();
  socket_ = s;
  ctx_ = SSL_CTX_new(TLS_client_method());
  BIO* bio = nullptr;
  if (!ctx_ || SSL_CTX_set_default_verify_paths(ctx_) != 1 ||
      SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION) != 1) {
    error_ = LastOpenSslError("TLS set-up failed");
    return false;
  }
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  ssl_ = SSL_new(ctx_);
  bio = ssl_ && SocketBioMethod() ? BIO_new(SocketBioMethod()) : nullptr;
  if (!bio) {
    error_ = LastOpenSslError("TLS set-up failed");
    return false;
  }
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(s)));
  // The session takes ownership of the BIO, which serves both directions, so SSL_free releases it
  // and no BIO_free may follow.
  SSL_set_bio(ssl_, bio, bio);
  // An address is matched against the IP entries of the certificate and a name against its host
  // names. The server name extension is sent for names alone, as it does not allow literal
  // addresses.
  bool isAddress = ParseIpv4(host).has_value();
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  int named = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                        : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  if (named != 1 || (!isAddress && SSL_set_tlsext_host_name(ssl_, host.c_str()) != 1)) {
    error_ = LastOpenSslError("TLS host name not accepted");
    return false;
  }
  const SocketDeadline deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    int r = SSL_connect(ssl_);
    if (r == 1) break;
    if (!WaitFor(r, deadline)) {
      // A rejected certificate also surfaces as a failed SSL_connect, so the verify result is
      // asked first to give the more exact message.
      long verify = SSL_get_verify_result(ssl_);
      if (verify != X509_V_OK) {
        error_ = std::string("TLS certificate not accepted: ") + X509_verify_cert_error_string(verify);
        ERR_clear_error();
      } else {
        error_ = LastOpenSslError("TLS handshake failed");
      }
      return false;
    }
  }
  return true;
}

long TlsChannel::Recv(void* buf, std::size_t len, int timeoutMs) {
  if (!ssl_) return -1;
  const SocketDeadline deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    std::size_t got = 0;
    // Reading comes before waiting because OpenSSL may already hold decrypted bytes, for which the
    // socket would not poll as readable.
    int r = SSL_read_ex(ssl_, buf, len, &got);
    if (r == 1) return static_cast<long>(got);
    int e = SSL_get_error(ssl_, r);
    // This is the peer's orderly TLS close. A connection that ends without the closing alert gives
    // -1 instead, so a cut-off stream can be told from a finished one.
    if (e == SSL_ERROR_ZERO_RETURN) return 0;
    if (!WaitFor(r, deadline)) {
      ERR_clear_error();
      return -1;
    }
  }
}

std::size_t TlsChannel::SendAll(const void* buf, std::size_t len, int timeoutMs) {
  if (!ssl_) return 0;
  const char* p = static_cast<const char*>(buf);
  std::size_t sent = 0;
  const SocketDeadline deadline = DeadlineAfter(timeoutMs);
  while (sent < len) {
    std::size_t n = 0;
    int r = SSL_write_ex(ssl_, p + sent, len - sent, &n);
    if (r == 1) {
      sent += n;
      continue;
    }
    // After a wait the loop repeats the write with the same pointer and length, as OpenSSL
    // requires, because sent moves on only after a success.
    if (!WaitFor(r, deadline)) {
      ERR_clear_error();
      break;
    }
  }
  return sent;
}

}  // namespace dl
