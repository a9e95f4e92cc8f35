// A certificate authority made in the test, and a server certificate it signs.
#pragma once

#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace dl_test {

class TestCa {
 public:
  // A CA and a server certificate for the given DNS names, signed by it.
  explicit TestCa(const std::vector<std::string>& serverNames);
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // The CA certificate in PEM form (what a trust store file holds).
  const std::string& CaPem() const { return caPem_; }
  // The server certificate and its private key in PEM form (for a server program).
  const std::string& ServerPem() const { return serverPem_; }
  // A server context presenting the signed certificate.
  SSL_CTX* ServerContext() const { return ctx_; }

 private:
  std::string caPem_;
  std::string serverPem_;
  SSL_CTX* ctx_ = nullptr;
};

}  // namespace dl_test
