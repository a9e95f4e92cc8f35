// The engine through scripted HTTP, SOCKS4, SOCKS4a and SOCKS5 proxies. After the
// negotiation the scripted proxy answers the HTTP request itself.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"
#include "tests/download_engine/download_engine_peer.h"
#include "tests/download_engine/engine_fixture.h"
#include "tests/download_engine/loopback_peer.h"
#include "tests/support/test_support.h"

namespace dl_test {
namespace {

using qt_test::Hex;
using qt_test::ReadAll;
using qt_test::ToHex;

// Checks the bytes the engine exchanges with HTTP and SOCKS proxies. Each handler reads the fixed
// number of bytes a correct engine would send, replies with prepared bytes, and on success answers
// the HTTP request on the same connection through AnswerProxied. UseProxy must run after the peer
// exists, because it needs the peer's port, and before Fetch. Expected messages are put together
// from hex text, names and the port with its high byte first, so 8080 becomes 1F 90.
std::string PortBytes(std::uint16_t port) { return {static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)}; }

void AnswerProxied(PeerConn& c) {
  c.ReadRequest();
  c.Send(HttpAnswer("200 OK", "Content-Length: 7\r\n", "proxied"));
}

class DownloadProxyTest : public EngineTest {
 protected:
  // Turns proxy login on only when a user is given and clears nothing that an earlier call set.
  // Retries are switched off so that a refusal ends the download after one connection.
  void UseProxy(int type, std::uint16_t port, std::optional<std::string> user = std::nullopt,
                std::string password = "") {
    engine_.Connection.ProxyType = type;
    engine_.Connection.ProxyHost = "127.0.0.1";
    engine_.Connection.ProxyPort = port;
    if (user) {
      engine_.Connection.ProxyUser = *user;
      engine_.Connection.ProxyPassword = password;
      engine_.Connection.ProxyAuth = 1;
    }
    engine_.RetryMode = 0;
  }
  // The destination port of the download (nothing listens there; the proxy answers).
  const std::uint16_t dest_ = 8080;
};

TEST_F(DownloadProxyTest, HttpProxyGetsWholeUrlAndCredentials) {
  LoopbackPeer proxy([](PeerConn& c, int) { AnswerProxied(c); });
  UseProxy(dl::kProxyHttp, proxy.Port(), "pu", "pp");
  ASSERT_EQ(Fetch("http://www.test:8080/a/b.htm?x=1"), dl::kDownloadDone);
  std::string req = proxy.Requests().at(0);
  // A proxy needs the whole address in the request line, including scheme, host and port, where a
  // direct request carries the path alone.
  EXPECT_EQ(req.substr(0, req.find("\r\n")), "GET http://www.test:8080/a/b.htm?x=1 HTTP/1.1");
  EXPECT_EQ(dl::GetHeaderValue(req, "proxy-authorization"), "Basic " + dl::EncodeBase64("pu:pp"));
  EXPECT_EQ(ReadAll(target_), "proxied");
}

TEST_F(DownloadProxyTest, Socks4SendsResolvedAddressAndUserId) {
  std::string seen;
  LoopbackPeer proxy([&](PeerConn& c, int) {
    // Version, command, two port bytes and four address bytes have a fixed length; the user id
    // after them ends with a zero byte.
    seen = c.ReadExact(8);
    seen += c.ReadZeroTerminated();
    // 5A in the second byte means the request was granted; the other six bytes only fill the reply
    // to its eight bytes.
    c.Send(Hex("00 5A 00 00 00 00 00 00"));
    AnswerProxied(c);
  });
  UseProxy(dl::kProxySocks4, proxy.Port(), "reader");
  engine_.Connection.ProxyAuth = 0;  // SOCKS4 sends the user id whatever the flag says
  ASSERT_EQ(Fetch("http://www.test:8080/a"), dl::kDownloadDone);
  EXPECT_EQ(ToHex(seen), ToHex(Hex("04 01") + PortBytes(dest_) + Hex("7F 00 00 01") + "reader"));
}

TEST_F(DownloadProxyTest, Socks4aSendsNameThatDoesNotResolveLocally) {
  std::string seen;
  LoopbackPeer proxy([&](PeerConn& c, int) {
    seen = c.ReadExact(8);
    // The bar marks the border between the user id and the host name, so the empty user id can be
    // seen in the comparison.
    seen += c.ReadZeroTerminated() + "|";
    seen += c.ReadZeroTerminated();
    c.Send(Hex("00 5A 00 00 00 00 00 00"));
    AnswerProxied(c);
  });
  UseProxy(dl::kProxySocks4a, proxy.Port());
  ASSERT_EQ(Fetch("http://far.away.example:8080/a"), dl::kDownloadDone);
  // An address of the form 0.0.0.x with x not zero is the SOCKS4a sign that a host name follows
  // for the proxy to resolve.
  EXPECT_EQ(ToHex(seen), ToHex(Hex("04 01") + PortBytes(dest_) + Hex("00 00 00 01") + "|far.away.example"));
}

TEST_F(DownloadProxyTest, Socks4RefusalIsNetworkFailure) {
  LoopbackPeer proxy([&](PeerConn& c, int) {
    c.ReadExact(8);
    c.ReadZeroTerminated();
    c.Send(Hex("00 5B 00 00 00 00 00 00"));
  });
  UseProxy(dl::kProxySocks4, proxy.Port());
  EXPECT_EQ(Fetch("http://www.test:8080/a"), dl::kDownloadNetworkFailed);
}

TEST_F(DownloadProxyTest, Socks5WithoutLoginSendsHostName) {
  std::string greeting, request;
  LoopbackPeer proxy([&](PeerConn& c, int) {
    greeting = c.ReadExact(3);
    c.Send(Hex("05 00"));
    // Four header bytes and the length byte, the sixteen characters of the host name, and two port
    // bytes.
    request = c.ReadExact(5 + 16 + 2);
    // The bound address comes back as a four-letter name with its own length byte. The engine must
    // read exactly that much, or the leftover bytes would stand before the HTTP answer.
    c.Send(Hex("05 00 00 03 04") + "bind" + Hex("12 34"));
    AnswerProxied(c);
  });
  UseProxy(dl::kProxySocks5, proxy.Port());
  ASSERT_EQ(Fetch("http://far.away.example:8080/a"), dl::kDownloadDone);
  EXPECT_EQ(ToHex(greeting), "05 01 00");
  EXPECT_EQ(ToHex(request), ToHex(Hex("05 01 00 03 10") + "far.away.example" + PortBytes(dest_)));
}

TEST_F(DownloadProxyTest, Socks5WithLoginSendsAddress) {
  std::string greeting, login, request;
  LoopbackPeer proxy([&](PeerConn& c, int) {
    greeting = c.ReadExact(4);
    c.Send(Hex("05 02"));
    // One version byte and two length bytes, then four bytes of user and six of password.
    login = c.ReadExact(3 + 4 + 6);
    c.Send(Hex("01 00"));
    // Ten bytes: four header bytes, a four-byte address and the port. The host resolves here, so
    // its address is sent and not its name.
    request = c.ReadExact(10);
    c.Send(Hex("05 00 00 01 7F 00 00 01 12 34"));
    AnswerProxied(c);
  });
  UseProxy(dl::kProxySocks5, proxy.Port(), "user", "secret");
  ASSERT_EQ(Fetch("http://www.test:8080/a"), dl::kDownloadDone);
  EXPECT_EQ(ToHex(greeting), "05 02 00 02");
  EXPECT_EQ(ToHex(login), ToHex(Hex("01 04") + "user" + Hex("06") + "secret"));
  EXPECT_EQ(ToHex(request), ToHex(Hex("05 01 00 01 7F 00 00 01") + PortBytes(dest_)));
}

// Proxy answers that end the exchange; every one is reported as a network failure.
TEST_F(DownloadProxyTest, Socks5RefusalsAreNetworkFailures) {
  struct Case {
    const char* name;
    std::string methodReply;
    std::string loginReply;    // empty: no login step
    std::string connectReply;  // empty: no request step
    bool auth;
  } cases[] = {
      {"no acceptable method", Hex("05 FF"), "", "", false},
      {"login asked but none configured", Hex("05 02"), "", "", false},
      {"GSSAPI chosen", Hex("05 01"), "", "", false},
      {"wrong version", Hex("04 00"), "", "", false},
      {"login refused", Hex("05 02"), Hex("01 01"), "", true},
      {"connect refused", Hex("05 00"), "", Hex("05 05 00 01 00 00 00 00 00 00"), false},
      {"unknown bound address type", Hex("05 00"), "", Hex("05 00 00 09 00 00"), false},
      {"reply cut short", Hex("05 00"), "", Hex("05 00 00 01 7F"), false},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    LoopbackPeer proxy([&](PeerConn& c, int) {
      // The greeting has one method byte without a login and two with one; a wrong count would
      // leave the peer waiting or out of step.
      c.ReadExact(cs.auth ? 4 : 3);
      c.Send(cs.methodReply);
      if (!cs.loginReply.empty()) {
        // Version and two length bytes plus the single letters "u" and "p".
        c.ReadExact(3 + 1 + 1);
        c.Send(cs.loginReply);
        return;
      }
      if (!cs.connectReply.empty()) {
        c.ReadExact(10);
        c.Send(cs.connectReply);
      }
    });
    UseProxy(dl::kProxySocks5, proxy.Port(), cs.auth ? std::optional<std::string>("u") : std::nullopt, "p");
    EXPECT_EQ(Fetch("http://www.test:8080/a"), dl::kDownloadNetworkFailed);
    EXPECT_EQ(proxy.Connections(), 1);
    // UseProxy does not clear a login, so the one from the "login refused" case would make the
    // next greeting four bytes long while the peer reads three.
    engine_.Connection = {};
  }
}

TEST_F(DownloadProxyTest, UnknownProxyTypeGivesDirectFailure) {
  UseProxy(2, ClosedPort());
  // The test peer calls two inner steps directly, because Fetch reports only
  // kDownloadNetworkFailed and hides their own codes.
  EXPECT_EQ(dl::CDownloadEngineTestPeer(engine_).OpenConnection(), 1);
  EXPECT_EQ(dl::CDownloadEngineTestPeer(engine_).ConnectServer("www.test", 80, false), 200);
  EXPECT_EQ(Fetch("http://www.test:8080/a"), dl::kDownloadNetworkFailed);
}

}  // namespace
}  // namespace dl_test
