// The engine against real server programs on 127.0.0.1, each started by the test from a
// config in a private folder on a free port and ended afterwards: lighttpd (ranges, 206,
// Last-Modified, HTTPS with a certificate made here), tinyproxy (HTTP proxy with a Basic
// login), microsocks (SOCKS5 with and without a login) and pyftpdlib (FTP login and
// listing). A missing program or module fails its test with the Debian package that
// brings it: ./quillo.sh test installs them all.
#include <gtest/gtest.h>

#include <functional>

#include "download_engine/download_engine.h"
#include "tests/download_engine/engine_fixture.h"
#include "tests/download_engine/server_process.h"
#include "tests/download_engine/test_ca.h"
#include "tests/support/test_support.h"

namespace dl_test {
namespace {

using qt_test::ReadAll;
using qt_test::ScopedEnv;
using qt_test::WriteAll;

constexpr std::time_t kFileTime = 1087294830;  // 2004-06-15 10:20:30 UTC

std::string Program(const char* package, const std::vector<std::string>& paths) {
  std::string p = FindProgram(paths);
  if (p.empty()) {
    ADD_FAILURE() << paths.front() << " is missing: install the Debian package " << package
                  << " (./quillo.sh test installs it)";
  }
  return p;
}

// A module that a server program loads, as a file of the package that brings it; false,
// with a failure naming that package, when it is missing.
bool HasModule(const char* package, const std::string& path) {
  if (plat::fs::IsFile(path)) return true;
  ADD_FAILURE() << path << " is missing: install the Debian package " << package
                << " (./quillo.sh test installs it)";
  return false;
}

// Starts a server on count fresh free ports; setUp writes its config for them and gives
// its command line. Another program may take a port in between: up to three tries.
bool StartOnFreePorts(ServerProcess& server, std::size_t count, std::vector<std::uint16_t>& ports,
                      const std::function<std::vector<std::string>(const std::vector<std::uint16_t>&)>& setUp,
                      const std::string& log) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    ports.clear();
    for (std::size_t i = 0; i < count; ++i) ports.push_back(FreePort());
    if (server.Start(setUp(ports), ports, log)) return true;
  }
  return false;
}

std::string BookBody() {
  std::string s(300000, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
  return s;
}

class RealPeersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_.RetryMode = 0;
    body_ = BookBody();
    ASSERT_TRUE(plat::fs::MakeDirs(dir_.Join("www")));
    WriteAll(dir_.Join("www/book.bin"), body_);
    ASSERT_TRUE(plat::fs::SetModTime(dir_.Join("www/book.bin"), kFileTime));
  }

  // lighttpd serving www/ on webPort_, and with TLS on tlsPort_ (certificate from ca_).
  void StartWeb() {
    std::string lighttpd = Program("lighttpd", {"/usr/sbin/lighttpd", "/usr/bin/lighttpd"});
    ASSERT_FALSE(lighttpd.empty());
    ASSERT_TRUE(HasModule("lighttpd-mod-openssl", "/usr/lib/lighttpd/mod_openssl.so"));
    WriteAll(dir_.Join("server.pem"), ca_.ServerPem());
    std::vector<std::uint16_t> ports;
    auto setUp = [&](const std::vector<std::uint16_t>& p) {
      std::string conf = "server.modules = (\"mod_openssl\")\n"
                         "server.document-root = \"" + dir_.Join("www") + "\"\n"
                         "server.bind = \"127.0.0.1\"\n"
                         "server.port = " + std::to_string(p[0]) + "\n"
                         "server.errorlog = \"" + dir_.Join("lighttpd.err") + "\"\n"
                         "mimetype.assign = (\"\" => \"application/octet-stream\")\n"
                         "$SERVER[\"socket\"] == \"127.0.0.1:" + std::to_string(p[1]) + "\" {\n"
                         "  ssl.engine = \"enable\"\n"
                         "  ssl.pemfile = \"" + dir_.Join("server.pem") + "\"\n"
                         "}\n";
      WriteAll(dir_.Join("lighttpd.conf"), conf);
      return std::vector<std::string>{lighttpd, "-D", "-f", dir_.Join("lighttpd.conf")};
    };
    ASSERT_TRUE(StartOnFreePorts(web_, 2, ports, setUp, dir_.Join("lighttpd.log")))
        << web_.Error();
    webPort_ = ports[0];
    tlsPort_ = ports[1];
  }

  std::string WebUrl(const char* host = "www.test") const {
    return std::string("http://") + host + ":" + std::to_string(webPort_) + "/book.bin";
  }

  static TestCa ca_;
  std::string body_;
  std::uint16_t webPort_ = 0, tlsPort_ = 0;
  ServerProcess web_;
};

TestCa RealPeersTest::ca_({"good.test"});

TEST_F(RealPeersTest, LighttpdWholeFileResumeAndUpToDate) {
  ASSERT_NO_FATAL_FAILURE(StartWeb());
  ASSERT_EQ(Fetch(WebUrl()), dl::kDownloadDone);
  EXPECT_TRUE(ReadAll(target_) == body_);
  EXPECT_EQ(plat::fs::ModTime(target_).value_or(0), kFileTime);  // from Last-Modified
  EXPECT_EQ(sink_.Of(dl::kNotifyResponse).at(0).Text1.substr(0, 15), "HTTP/1.1 200 OK");

  // The same file again: the target has its size and time.
  EXPECT_EQ(Fetch(WebUrl()), dl::kDownloadUpToDate);

  // A part file from an earlier call: the rest comes as 206.
  ASSERT_TRUE(plat::fs::RemoveFile(target_));
  PlantPartFile(body_.substr(0, 123457));
  sink_.records.clear();
  ASSERT_EQ(Fetch(WebUrl()), dl::kDownloadDone);
  EXPECT_TRUE(ReadAll(target_) == body_);
  EXPECT_TRUE(engine_.Appended());
  std::string header = sink_.Of(dl::kNotifyResponse).at(0).Text1;
  EXPECT_EQ(header.substr(0, 12), "HTTP/1.1 206");
  EXPECT_NE(header.find("bytes 123457-299999/300000"), std::string::npos) << header;
}

TEST_F(RealPeersTest, LighttpdOverHttpsWithCertificateMadeHere) {
  ASSERT_NO_FATAL_FAILURE(StartWeb());
  WriteAll(dir_.Join("ca.pem"), ca_.CaPem());
  ScopedEnv trust("SSL_CERT_FILE", dir_.Join("ca.pem"));
  ASSERT_EQ(Fetch("https://good.test:" + std::to_string(tlsPort_) + "/book.bin"), dl::kDownloadDone)
      << engine_.Error();
  EXPECT_TRUE(ReadAll(target_) == body_);
  // The name the certificate does not carry is refused.
  EXPECT_EQ(Fetch("https://other.test:" + std::to_string(tlsPort_) + "/book.bin", 1), dl::kDownloadFailed);
}

TEST_F(RealPeersTest, TinyproxyWithBasicLogin) {
  ASSERT_NO_FATAL_FAILURE(StartWeb());
  std::string tinyproxy = Program("tinyproxy", {"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy"});
  ASSERT_FALSE(tinyproxy.empty());
  ServerProcess proxy;
  std::vector<std::uint16_t> ports;
  ASSERT_TRUE(StartOnFreePorts(
      proxy, 1, ports,
      [&](const std::vector<std::uint16_t>& p) {
        WriteAll(dir_.Join("tinyproxy.conf"), "Port " + std::to_string(p[0]) +
                                                  "\nListen 127.0.0.1\nTimeout 30\nMaxClients 8\n"
                                                  "Allow 127.0.0.1\nLogLevel Info\nBasicAuth reader s3cret\n");
        return std::vector<std::string>{tinyproxy, "-d", "-c", dir_.Join("tinyproxy.conf")};
      },
      dir_.Join("tinyproxy.log")))
      << proxy.Error();
  const std::uint16_t port = ports[0];
  engine_.Connection.ProxyType = dl::kProxyHttp;
  engine_.Connection.ProxyHost = "127.0.0.1";
  engine_.Connection.ProxyPort = port;
  engine_.Connection.ProxyAuth = 1;
  engine_.Connection.ProxyUser = "reader";
  engine_.Connection.ProxyPassword = "wrong";
  // The proxy itself must not look a name up: the target is given by address.
  EXPECT_EQ(Fetch(WebUrl("127.0.0.1"), 1), dl::kDownloadFailed);
  std::string refusal = sink_.Of(dl::kNotifyResponse).at(0).Text1;
  EXPECT_TRUE(refusal.rfind("HTTP/1.0 401", 0) == 0 || refusal.rfind("HTTP/1.0 407", 0) == 0) << refusal;
  engine_.Connection.ProxyPassword = "s3cret";
  ASSERT_EQ(Fetch(WebUrl("127.0.0.1"), 1), dl::kDownloadDone);
  EXPECT_TRUE(ReadAll(target_) == body_);
}

TEST_F(RealPeersTest, MicrosocksWithAndWithoutLogin) {
  ASSERT_NO_FATAL_FAILURE(StartWeb());
  std::string microsocks = Program("microsocks", {"/usr/bin/microsocks"});
  ASSERT_FALSE(microsocks.empty());
  engine_.Connection.ProxyType = dl::kProxySocks5;
  engine_.Connection.ProxyHost = "127.0.0.1";
  auto socksArgs = [&](bool login) {
    return [&, login](const std::vector<std::uint16_t>& p) {
      std::vector<std::string> argv{microsocks, "-i", "127.0.0.1", "-p", std::to_string(p[0])};
      if (login) argv.insert(argv.end(), {"-u", "reader", "-P", "s3cret"});
      return argv;
    };
  };
  std::vector<std::uint16_t> ports;
  {
    ServerProcess socks;
    ASSERT_TRUE(StartOnFreePorts(socks, 1, ports, socksArgs(false), dir_.Join("microsocks.log"))) << socks.Error();
    engine_.Connection.ProxyPort = ports[0];
    ASSERT_EQ(Fetch(WebUrl(), 1), dl::kDownloadDone);
    EXPECT_TRUE(ReadAll(target_) == body_);
  }
  ASSERT_TRUE(plat::fs::RemoveFile(target_));
  ServerProcess socks;
  ASSERT_TRUE(StartOnFreePorts(socks, 1, ports, socksArgs(true), dir_.Join("microsocks-login.log")))
      << socks.Error();
  const std::uint16_t port = ports[0];
  engine_.Connection.ProxyPort = port;
  EXPECT_EQ(Fetch(WebUrl(), 1), dl::kDownloadNetworkFailed);  // the server asks a login; none is set
  engine_.Connection.ProxyAuth = 1;
  engine_.Connection.ProxyUser = "reader";
  engine_.Connection.ProxyPassword = "wrong";
  EXPECT_EQ(Fetch(WebUrl(), 1), dl::kDownloadNetworkFailed);
  engine_.Connection.ProxyPassword = "s3cret";
  ASSERT_EQ(Fetch(WebUrl(), 1), dl::kDownloadDone);
  EXPECT_TRUE(ReadAll(target_) == body_);
}

TEST_F(RealPeersTest, PyftpdlibLoginAndListing) {
  std::string python = Program("python3-pyftpdlib", {"/usr/bin/python3"});
  ASSERT_FALSE(python.empty());
  WriteAll(dir_.Join("ftpd.py"),
           "import sys\n"
           "try:\n"
           "    from pyftpdlib.authorizers import DummyAuthorizer\n"
           "    from pyftpdlib.handlers import FTPHandler\n"
           "    from pyftpdlib.servers import FTPServer\n"
           "except ImportError:\n"
           "    sys.exit('pyftpdlib is missing: install the Debian package python3-pyftpdlib')\n"
           "port, root = int(sys.argv[1]), sys.argv[2]\n"
           "a = DummyAuthorizer()\n"
           "a.add_user('reader', 's3cret', root, perm='elr')\n"
           "FTPHandler.authorizer = a\n"
           "FTPHandler.auth_failed_timeout = 0\n"
           "FTPServer(('127.0.0.1', port), FTPHandler).serve_forever()\n");
  ServerProcess ftp;
  std::vector<std::uint16_t> ports;
  ASSERT_TRUE(StartOnFreePorts(
      ftp, 1, ports,
      [&](const std::vector<std::uint16_t>& p) {
        return std::vector<std::string>{python, dir_.Join("ftpd.py"), std::to_string(p[0]), dir_.Join("www")};
      },
      dir_.Join("ftpd.log")))
      << ftp.Error() << "\n" << ReadAll(dir_.Join("ftpd.log"));
  const std::uint16_t port = ports[0];
  auto url = [&](const char* password) { return "ftp://reader:" + std::string(password) + "@127.0.0.1:" +
                                                std::to_string(port) + "/book.bin"; };

  // Logged in and listed; no file is fetched, so the call still fails, and says why.
  EXPECT_EQ(Fetch(url("s3cret")), dl::kDownloadFailed);
  std::vector<std::string> codes;
  for (const auto& r : sink_.Of(dl::kNotifyFtpReply)) codes.push_back(r.Text1.substr(0, 3));
  EXPECT_EQ(codes, (std::vector<std::string>{"220", "331", "230", "200", "227", "150"}));
  EXPECT_FALSE(engine_.Error().empty());
  EXPECT_FALSE(plat::fs::Exists(target_));
  for (const auto& r : sink_.records) EXPECT_EQ(r.Text1.find("s3cret"), std::string::npos) << r.Code;

  sink_.records.clear();
  EXPECT_EQ(Fetch(url("wrong")), dl::kDownloadFailed);
  EXPECT_EQ(sink_.Of(dl::kNotifyFtpCommand).size(), 4u);  // USER and three PASS
  EXPECT_TRUE(engine_.Error().empty());
}

}  // namespace
}  // namespace dl_test
