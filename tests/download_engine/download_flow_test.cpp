// Whole downloads against a scripted peer: the order of notifications for a plain, a
// resumed and a cancelled download, bodies broken off several times, unreadable dates,
// relative redirects, and credentials that never show up in a notification.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"
#include "tests/download_engine/download_engine_peer.h"
#include "tests/download_engine/engine_fixture.h"
#include "tests/download_engine/loopback_peer.h"
#include "tests/support/test_support.h"

namespace dl_test {
namespace {

using qt_test::ReadAll;
using qt_test::WriteAll;

std::string Body(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

std::int64_t RangeStart(const std::string& request) {
  std::string v = dl::GetHeaderValue(request, "range");
  if (v.rfind("bytes=", 0) != 0) return -1;
  return std::stoll(v.substr(6));
}

// Answers a GET for body: 200 or, for a range request, 206 from the asked offset; sends
// the bytes up to stopAt (the whole body when stopAt is past its end) and closes.
void ServeUpTo(PeerConn& c, const std::string& body, std::size_t stopAt) {
  std::int64_t start = RangeStart(c.ReadRequest());
  std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
  std::string fields = "Content-Length: " + std::to_string(body.size() - from) + "\r\n";
  if (start >= 0) {
    fields += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
              std::to_string(body.size()) + "\r\n";
  }
  std::size_t to = std::min(stopAt, body.size());
  c.Send(HttpAnswer(start < 0 ? "200 OK" : "206 Partial Content", fields, std::string_view(body).substr(from, to - from)));
}

// Codes with the runs of progress notifications (11) folded into one.
std::vector<int> Folded(const std::vector<int>& codes) {
  std::vector<int> out;
  for (int c : codes) {
    if (c == dl::kNotifyProgress && !out.empty() && out.back() == c) continue;
    out.push_back(c);
  }
  return out;
}

class DownloadFlowTest : public EngineTest {};

// Each break leaves a part file with every byte taken so far, also where the breaks fall
// beside the part file's write blocks (1 MB) and several blocks in.
TEST_F(DownloadFlowTest, BodyBrokenOffSeveralTimesEndsByteIdentical) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> drops;
  } cases[] = {{100000, {10000, 33333, 70001}},
               {3300000, {(1u << 20) - 1, (1u << 20) + 10241, 3 * (1u << 20) + 7}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    plat::fs::RemoveFile(target_);
    sink_.records.clear();
    const std::string body = Body(k.size);
    const std::vector<std::size_t>& drops = k.drops;
    LoopbackPeer peer([&](PeerConn& c, int index) {
      ServeUpTo(c, body, index < static_cast<int>(drops.size()) ? drops[index] : body.size());
    });
    ASSERT_EQ(Fetch(Url(peer.Port(), "/big")), dl::kDownloadDone);
    EXPECT_TRUE(ReadAll(target_) == body);
    EXPECT_FALSE(plat::fs::Exists(part_));
    auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_FALSE(dl::HasHeaderField(requests[0], "range"));
    for (std::size_t i = 0; i < drops.size(); ++i)
      EXPECT_EQ(RangeStart(requests[i + 1]), static_cast<std::int64_t>(drops[i]));
    EXPECT_EQ(engine_.ReconnectsUsed(), 3);
    EXPECT_EQ(engine_.RetriesUsed(), 0);
    // One file opening and one body start; each reconnect repeats the exchange.
    EXPECT_EQ(Folded(sink_.Codes()), (std::vector<int>{2, 4, 3, 5, 6, 20, 10, 11, 2, 4, 3, 5, 6, 11, 2, 4, 3, 5, 6, 11,
                                                       2, 4, 3, 5, 6, 11, 12, 0xFFFF}));
    EXPECT_EQ(sink_.Of(12).at(0).Value2, static_cast<std::int64_t>(k.size));
  }
}

TEST_F(DownloadFlowTest, NotificationOrderOfPlainAndResumedDownloads) {
  const std::string body = Body(30000);
  LoopbackPeer peer([&](PeerConn& c, int) { ServeUpTo(c, body, body.size()); });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(Folded(sink_.Codes()), (std::vector<int>{2, 4, 3, 5, 6, 20, 10, 11, 12, 0xFFFF}));
  EXPECT_EQ(sink_.Of(10).at(0).Value1, 30000);
  EXPECT_EQ(sink_.Of(10).at(0).Value2, 0);

  sink_.records.clear();
  PlantPartFile(body.substr(0, 12345));
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_TRUE(ReadAll(target_) == body);
  EXPECT_EQ(Folded(sink_.Codes()), (std::vector<int>{2, 4, 3, 5, 6, 20, 10, 11, 12, 0xFFFF}));
  EXPECT_EQ(RangeStart(peer.Requests().at(1)), 12345);
  // A resumed body counts only the bytes of this call.
  EXPECT_EQ(sink_.Of(10).at(0).Value1, 30000 - 12345);
  EXPECT_EQ(sink_.Of(12).at(0).Value2, 30000 - 12345);
}

TEST_F(DownloadFlowTest, CancelFromAnotherThreadKeepsPartFileForTheNextCall) {
  const std::string body = Body(50000);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::stop_source cancel;
  std::atomic<bool> gotBytes{false};
  LoopbackPeer peer([&](PeerConn& c, int index) {
    if (index > 0) {
      ServeUpTo(c, body, body.size());
      return;
    }
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 50000\r\n", std::string_view(body).substr(0, 20000)));
    {
      std::unique_lock<std::mutex> lock(m);
      cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    }
    c.Send(std::string_view(body).substr(20000, 1000));
    c.WaitClosed();
  });
  sink_.onNotify = [&](const dl::DownloadNotify& n) {
    if (n.Code == dl::kNotifyProgress && n.Value2 >= 20000) {
      gotBytes = true;
      cv.notify_all();
    }
  };
  int result = -1;
  std::thread worker([&] { result = engine_.Download(Request(Url(peer.Port(), "/a"), false, cancel.get_token())); });
  {
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return gotBytes.load(); }));
    cancel.request_stop();  // from this thread, while the engine waits for the rest of the body
    release = true;
  }
  cv.notify_all();
  worker.join();
  EXPECT_EQ(result, dl::kDownloadCancelled);
  EXPECT_FALSE(plat::fs::Exists(target_));
  auto kept = plat::fs::FileSize(part_);
  ASSERT_TRUE(kept.has_value());
  EXPECT_GE(*kept, 20000u);
  EXPECT_LT(*kept, 50000u);
  auto codes = Folded(sink_.Codes());
  EXPECT_EQ(codes, (std::vector<int>{2, 4, 3, 5, 6, 20, 10, 11, 0xFFFF}));
  EXPECT_EQ(sink_.records.back().Value1, dl::kDownloadCancelled);

  sink_.onNotify = nullptr;
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(RangeStart(peer.Requests().back()), static_cast<std::int64_t>(*kept));
  EXPECT_TRUE(ReadAll(target_) == body);
}

TEST_F(DownloadFlowTest, EndlessHeadersStop) {
  // Each peer streams its piece over and over (at most 8 MB) until the engine gives up.
  const struct {
    const char* name;
    std::string start;
    std::string piece;
  } cases[] = {
      {"endless fields", "HTTP/1.1 200 OK\r\n", "X-Filler: ffffffffffffffffffffffffffffffff\r\n"},
      {"one endless line", "HTTP/1.1 200 OK\r\nX-Long: ", std::string(1000, 'f')},
      {"endless interim answers", "", "HTTP/1.1 100 Continue\r\n\r\n"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    LoopbackPeer peer([&](PeerConn& c, int) {
      c.ReadRequest();
      c.Send(cs.start);
      std::string block;
      while (block.size() < 64 * 1024) block += cs.piece;
      for (std::size_t sent = 0; sent < 8u << 20; sent += block.size()) c.Send(block);
    });
    EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadFailed);
    EXPECT_EQ(peer.Connections(), 1);
    EXPECT_TRUE(sink_.Of(dl::kNotifyResponse).empty());
    sink_.records.clear();
  }
}

TEST_F(DownloadFlowTest, UnreadableLastModifiedCountsAsAbsent) {
  // 31 February would roll over to 2 March 2004 if it were taken as a date.
  const std::time_t rolledOver = 1078222830;  // 2004-03-02 10:20:30 UTC
  WriteAll(target_, "0123456789");
  ASSERT_TRUE(plat::fs::SetModTime(target_, rolledOver));
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 10\r\nLast-Modified: Tue, 31 Feb 2004 10:20:30 GMT\r\n",
                      "abcdefghij"));
  });
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);  // no up-to-date test
  EXPECT_EQ(ReadAll(target_), "abcdefghij");
  EXPECT_GE(plat::fs::ModTime(target_).value_or(0), before - 2);  // the time it was written
}

TEST_F(DownloadFlowTest, RelativeRedirectsStopAtTheRoot) {
  const struct {
    const char* location;
    const char* second;
  } cases[] = {
      {"../../../../x.htm", "GET /x.htm HTTP/1.1"},
      {"../y/z.htm", "GET /a/y/z.htm HTTP/1.1"},
      {"w.htm?p=1", "GET /a/b/w.htm?p=1 HTTP/1.1"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.location);
    LoopbackPeer peer([&](PeerConn& c, int index) {
      c.ReadRequest();
      if (index == 0) c.Send(HttpAnswer("302 Found", "Location: " + std::string(cs.location) + "\r\n", ""));
      else c.Send(HttpAnswer("200 OK", "Content-Length: 2\r\n", "ok"));
    });
    ASSERT_EQ(Fetch(Url(peer.Port(), "/a/b/c.htm"), 1), dl::kDownloadDone);
    auto second = peer.Requests().at(1);
    EXPECT_EQ(second.substr(0, second.find("\r\n")), cs.second);
  }
}

TEST_F(DownloadFlowTest, CredentialsNeverShowInNotifications) {
  const std::string secret = "s3cret";
  LoopbackPeer peer([&](PeerConn& c, int index) {
    c.ReadRequest();
    if (index == 0) c.Send(HttpAnswer("302 Found", "Location: /b\r\n", ""));
    else c.Send(HttpAnswer("200 OK", "Content-Length: 2\r\n", "ok"));
  });
  // Through an HTTP proxy (the scripted peer answers as the proxy), with a login for both.
  engine_.Connection.ProxyType = dl::kProxyHttp;
  engine_.Connection.ProxyHost = "127.0.0.1";
  engine_.Connection.ProxyPort = peer.Port();
  engine_.Connection.ProxyUser = "pu";
  engine_.Connection.ProxyPassword = "proxy" + secret;
  engine_.Connection.ProxyAuth = 1;
  ASSERT_EQ(Fetch("http://reader:" + secret + "@www.test:8080/a"), dl::kDownloadDone);
  auto reqs = peer.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The peers get what they need, and no user information in the request line or Referer.
  EXPECT_EQ(dl::GetHeaderValue(reqs[0], "authorization"), "Basic " + dl::EncodeBase64("reader:" + secret));
  EXPECT_EQ(dl::GetHeaderValue(reqs[0], "proxy-authorization"), "Basic " + dl::EncodeBase64("pu:proxy" + secret));
  EXPECT_EQ(reqs[0].substr(0, reqs[0].find("\r\n")), "GET http://www.test:8080/a HTTP/1.1");
  EXPECT_EQ(dl::GetHeaderValue(reqs[1], "referer"), "http://www.test:8080/a");
  const std::string encoded[] = {dl::EncodeBase64("reader:" + secret), dl::EncodeBase64("pu:proxy" + secret)};
  for (const auto& r : sink_.records) {
    for (const std::string* t : {&r.Text1, &r.Text2}) {
      EXPECT_EQ(t->find(secret), std::string::npos) << r.Code;
      for (const auto& e : encoded) EXPECT_EQ(t->find(e), std::string::npos) << r.Code;
    }
  }
  EXPECT_NE(sink_.Of(dl::kNotifyRequest).at(0).Text1.find("Authorization: Basic ********\r\n"), std::string::npos);
}

TEST_F(DownloadFlowTest, OverlongSocks5TextsAreRefusedBeforeSending) {
  LoopbackPeer proxy([](PeerConn& c, int) { c.WaitClosed(); });
  engine_.Connection.ProxyType = dl::kProxySocks5;
  engine_.Connection.ProxyHost = "127.0.0.1";
  engine_.Connection.ProxyPort = proxy.Port();
  engine_.RetryMode = 0;
  engine_.Connection.ProxyAuth = 1;
  for (auto [user, password] : {std::pair{std::string(256, 'u'), std::string("p")},
                                std::pair{std::string("u"), std::string(256, 'p')}}) {
    engine_.Connection.ProxyUser = user;
    engine_.Connection.ProxyPassword = password;
    EXPECT_EQ(Fetch("http://www.test:8080/a"), dl::kDownloadNetworkFailed);
  }
  engine_.Connection.ProxyAuth = 0;
  ASSERT_EQ(dl::CDownloadEngineTestPeer(engine_).OpenConnection(), 1);
  EXPECT_EQ(dl::CDownloadEngineTestPeer(engine_).ConnectServer(std::string(256, 'h') + ".invalid", 80, false), 200);  // not resolved here
  EXPECT_EQ(proxy.Connections(), 0);
}

}  // namespace
}  // namespace dl_test
