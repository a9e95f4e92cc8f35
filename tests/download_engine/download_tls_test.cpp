// HTTPS: the engine speaks TLS to a loopback server whose certificate comes from a CA
// made in the test, and refuses every server it cannot verify, without falling back
// to plain text.
#include <gtest/gtest.h>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"
#include "tests/download_engine/engine_fixture.h"
#include "tests/download_engine/loopback_peer.h"
#include "tests/download_engine/test_ca.h"
#include "tests/support/test_support.h"

namespace dl_test {
namespace {

using qt_test::ReadAll;
using qt_test::ScopedEnv;
using qt_test::WriteAll;

void AnswerSecret(PeerConn& c) {
  c.ReadRequest();
  c.Send(HttpAnswer("200 OK", "Content-Length: 6\r\n", "secret"));
}

class DownloadTlsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    caFile_ = dir_.Join("test-ca.pem");
    WriteAll(caFile_, ca_.CaPem());
  }
  std::string Https(std::uint16_t port, const char* host = "good.test") {
    return std::string("https://") + host + ":" + std::to_string(port) + "/doc";
  }
  static TestCa ca_;
  std::string caFile_;
};

TestCa DownloadTlsTest::ca_({"good.test"});

TEST_F(DownloadTlsTest, VerifiedServerDeliversBody) {
  ScopedEnv trust("SSL_CERT_FILE", caFile_);
  LoopbackPeer peer([](PeerConn& c, int) { AnswerSecret(c); }, ca_.ServerContext());
  ASSERT_EQ(Fetch(Https(peer.Port())), dl::kDownloadDone) << engine_.Error();
  EXPECT_EQ(ReadAll(target_), "secret");
  std::string req = peer.Requests().at(0);
  EXPECT_EQ(req.substr(0, req.find("\r\n")), "GET /doc HTTP/1.1");
  EXPECT_EQ(dl::GetHeaderValue(req, "host"), "good.test");
}

TEST_F(DownloadTlsTest, UnverifiableServersAreRefusedWithoutRetry) {
  std::string otherCa = dir_.Join("other-ca.pem");
  WriteAll(otherCa, TestCa({"good.test"}).CaPem());
  struct Case {
    const char* name;
    std::string trustFile;
    const char* host;
  } cases[] = {
      {"host name mismatch", caFile_, "bad.test"},
      {"issuer not trusted", otherCa, "good.test"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    ScopedEnv trust("SSL_CERT_FILE", cs.trustFile);
    LoopbackPeer peer([](PeerConn& c, int) { AnswerSecret(c); }, ca_.ServerContext());
    EXPECT_EQ(Fetch(Https(peer.Port(), cs.host)), dl::kDownloadFailed);
    EXPECT_EQ(peer.Connections(), 1);
    EXPECT_TRUE(peer.Requests().empty());
    EXPECT_FALSE(engine_.Error().empty());
    EXPECT_FALSE(plat::fs::Exists(target_));
    EXPECT_FALSE(plat::fs::Exists(part_));
  }
}

TEST_F(DownloadTlsTest, PlainServerOnHttpsAddressGetsNoPlainRequest) {
  ScopedEnv trust("SSL_CERT_FILE", caFile_);
  std::string hello;
  LoopbackPeer peer([&](PeerConn& c, int) {
    hello = c.ReadExact(3);
    c.Send(HttpAnswer("200 OK", "Content-Length: 6\r\n", "secret"));
  });
  EXPECT_EQ(Fetch(Https(peer.Port())), dl::kDownloadFailed);
  EXPECT_EQ(peer.Connections(), 1);
  ASSERT_FALSE(hello.empty());
  EXPECT_EQ(hello[0], '\x16');  // a TLS handshake record, not "GET"
  EXPECT_FALSE(plat::fs::Exists(target_));
}

TEST_F(DownloadTlsTest, HttpProxyTunnelsWithConnect) {
  ScopedEnv trust("SSL_CERT_FILE", caFile_);
  std::string connect;
  LoopbackPeer proxy([&](PeerConn& c, int) {
    connect = c.ReadRequest();
    c.Send("HTTP/1.1 200 Connection established\r\n\r\n");
    if (c.StartTls(ca_.ServerContext())) AnswerSecret(c);
  });
  engine_.Connection.ProxyType = dl::kProxyHttp;
  engine_.Connection.ProxyHost = "127.0.0.1";
  engine_.Connection.ProxyPort = proxy.Port();
  engine_.Connection.ProxyAuth = 1;
  engine_.Connection.ProxyUser = "pu";
  engine_.Connection.ProxyPassword = "pp";
  ASSERT_EQ(Fetch(Https(4443)), dl::kDownloadDone) << engine_.Error();
  EXPECT_EQ(connect.substr(0, connect.find("\r\n")), "CONNECT good.test:4443 HTTP/1.1");
  EXPECT_EQ(dl::GetHeaderValue(connect, "proxy-authorization"), "Basic " + dl::EncodeBase64("pu:pp"));
  auto reqs = proxy.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].substr(0, reqs[1].find("\r\n")), "GET /doc HTTP/1.1");
  EXPECT_FALSE(dl::HasHeaderField(reqs[1], "proxy-authorization"));
  EXPECT_EQ(ReadAll(target_), "secret");
}

}  // namespace
}  // namespace dl_test
