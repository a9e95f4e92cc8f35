// A download resumed after a dropped connection ends with the resource's bytes or fails,
// never with a file that merely looks complete; and a peer that trickles its answer cannot
// hold a download for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"
#include "tests/download_engine/engine_fixture.h"
#include "tests/download_engine/loopback_peer.h"
#include "tests/support/test_support.h"

namespace dl_test {
namespace {

using namespace std::chrono_literals;
using qt_test::ReadAll;

constexpr std::size_t kSize = 100000;
constexpr std::size_t kDropAt = 50000;

std::string Resource() {
  std::string s(kSize, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

std::string Chunked(std::string_view body) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += 4096) {
    std::string_view piece = body.substr(at, 4096);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    out.append(size).append(piece).append("\r\n");
  }
  return out + "0\r\n\r\n";
}

std::string PartialAnswer(const std::string& contentRange, std::string_view body, bool chunked) {
  std::string fields = "Content-Range: " + contentRange + "\r\n";
  if (chunked) return HttpAnswer("206 Partial Content", fields + "Transfer-Encoding: chunked\r\n", Chunked(body));
  return HttpAnswer("206 Partial Content", fields + "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}

struct ResumeCase {
  const char* name;
  std::string answer;  // the answer to the range request for bytes 50000-
  bool refetched;      // the engine then fetched the whole file again
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class ResumeAnswerTest : public EngineTest, public ::testing::WithParamInterface<ResumeCase> {};

// The first answer promises 100,000 bytes and breaks off after 50,000; the second answers
// the range request; a third, without a range, brings the whole file.
TEST_P(ResumeAnswerTest, EndsWithTheResourceOrRefetches) {
  const ResumeCase& rc = GetParam();
  const std::string body = Resource();
  LoopbackPeer peer([&](PeerConn& c, int index) {
    c.ReadRequest();
    if (index == 0) {
      c.Send(HttpAnswer("200 OK", "Content-Length: " + std::to_string(kSize) + "\r\n", body.substr(0, kDropAt)));
    } else if (index == 1) {
      c.Send(rc.answer);
    } else {
      c.Send(HttpAnswer("200 OK", "Content-Length: " + std::to_string(kSize) + "\r\n", body));
    }
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_TRUE(ReadAll(target_) == body) << ReadAll(target_).size() << " bytes";
  auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), rc.refetched ? 3u : 2u);
  EXPECT_EQ(dl::GetHeaderValue(requests[1], "range"), "bytes=50000-");
  if (rc.refetched) {
    EXPECT_FALSE(dl::HasHeaderField(requests[2], "range"));
  }
}

const std::string kRest = Resource().substr(kDropAt);

INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeAnswerTest,
    ::testing::Values(
        ResumeCase{"ChunkedRest", PartialAnswer("bytes 50000-99999/100000", kRest, true), false},
        ResumeCase{"SizedRest", PartialAnswer("bytes 50000-99999/100000", kRest, false), false},
        ResumeCase{"StarTotalEndingWhereThePromiseDoes", PartialAnswer("bytes 50000-99999/*", kRest, false), false},
        ResumeCase{"ChunkedBodyShorterThanRange",
                   PartialAnswer("bytes 50000-99999/100000", kRest.substr(0, 100), true), true},
        ResumeCase{"ChunkedBodyLongerThanRange",
                   PartialAnswer("bytes 50000-99999/100000", kRest + std::string(5000, 'x'), true), true},
        ResumeCase{"StarTotalEndingEarly", PartialAnswer("bytes 50000-50099/*", kRest.substr(0, 100), false), true},
        ResumeCase{"TotalDisagreesWithFirstAnswer",
                   PartialAnswer("bytes 50000-119999/120000", kRest + std::string(20000, 'x'), false), true}),
    [](const auto& info) { return std::string(info.param.name); });

class ResumeTest : public EngineTest {};

// A peer that answers every request with the same wrong partial answer: the call fails
// and no target appears.
TEST_F(ResumeTest, WrongPartialAnswersEveryTimeFail) {
  const std::string body = Resource();
  LoopbackPeer peer([&](PeerConn& c, int index) {
    c.ReadRequest();
    if (index == 0) {
      c.Send(HttpAnswer("200 OK", "Content-Length: " + std::to_string(kSize) + "\r\n", body.substr(0, kDropAt)));
    } else {
      c.Send(PartialAnswer("bytes 50000-99999/100000", body.substr(kDropAt, 100), true));
    }
  });
  EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadFailed);
  EXPECT_FALSE(plat::fs::Exists(target_));
  // What the part file keeps is never more than the resource's own first bytes.
  std::string kept = plat::fs::Exists(part_) ? ReadAll(part_) : std::string();
  EXPECT_TRUE(kept == body.substr(0, kept.size()));
}

class SlowPeerTest : public EngineTest {};

// A peer that sends one byte at a time, each well within the receive time-out, until the
// engine goes away (bounded, so that a hanging engine fails the test).
void Trickle(PeerConn& c, std::string_view text, std::atomic<bool>& over) {
  for (int i = 0; i < 3000 && !over; ++i) {
    if (!c.Send(text.substr(static_cast<std::size_t>(i) % text.size(), 1))) return;
    std::this_thread::sleep_for(20ms);
  }
}

TEST_F(SlowPeerTest, ResponseHeadMustArriveWithinTheTimeOut) {
  std::atomic<bool> over{false};
  LoopbackPeer peer([&](PeerConn& c, int) {
    c.ReadRequest();
    Trickle(c, "HTTP/1.1 200 OK\r\nX-Slow: yes\r\n", over);
  });
  engine_.ReceiveTimeout = 300;
  engine_.RetryMode = 0;
  auto run = std::async(std::launch::async, [&] { return Fetch(Url(peer.Port(), "/a")); });
  // Far less than the 60 s the peer would go on for.
  EXPECT_EQ(run.wait_for(30s), std::future_status::ready);
  over = true;
  EXPECT_EQ(run.get(), dl::kDownloadNetworkFailed);
}

// The same for an FTP server's replies: each reply as a whole within the time-out.
TEST_F(SlowPeerTest, FtpReplyMustArriveWithinTheTimeOut) {
  std::atomic<bool> over{false};
  LoopbackPeer peer([&](PeerConn& c, int) { Trickle(c, "220-Welcome, slowly\r\n", over); });
  engine_.ReceiveTimeout = 300;
  const std::string url = "ftp://files.test:" + std::to_string(peer.Port()) + "/x";
  auto run = std::async(std::launch::async, [&] { return Fetch(url); });
  EXPECT_EQ(run.wait_for(30s), std::future_status::ready);
  over = true;
  EXPECT_EQ(run.get(), dl::kDownloadFailed);
}

TEST_F(SlowPeerTest, TricklingBodyCountsAsBrokenConnection) {
  std::atomic<bool> over{false};
  LoopbackPeer peer([&](PeerConn& c, int) {
    c.ReadRequest();
    if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
    Trickle(c, "0123456789", over);
  });
  engine_.ReceiveTimeout = 300;
  engine_.SlowBodyWindowMs = 400;
  engine_.SlowBodyMinBytes = 1024;
  auto run = std::async(std::launch::async, [&] { return Fetch(Url(peer.Port(), "/a")); });
  EXPECT_EQ(run.wait_for(30s), std::future_status::ready);
  over = true;
  // Each connection broke; the reconnects ran out.
  EXPECT_EQ(run.get(), dl::kDownloadBodyStopped);
  EXPECT_EQ(peer.Connections(), 1 + dl::CDownloadEngine::kMaxReconnects);
}

// A body that keeps a fair pace through several windows is not cut. The pace is far above
// the bound (a piece every 50 ms, the bound's bytes in a piece, a second's window), so that a
// peer thread kept waiting by a busy machine does not count as slow.
TEST_F(SlowPeerTest, SteadyBodyThroughSeveralWindowsCompletes) {
  const std::string body = Resource().substr(0, 6000);
  LoopbackPeer peer([&](PeerConn& c, int) {
    c.ReadRequest();
    if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: 6000\r\n\r\n")) return;
    for (std::size_t at = 0; at < body.size(); at += 100) {
      if (!c.Send(std::string_view(body).substr(at, 100))) return;
      std::this_thread::sleep_for(50ms);
    }
  });
  engine_.SlowBodyWindowMs = 1000;
  engine_.SlowBodyMinBytes = 100;
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_TRUE(ReadAll(target_) == body);
}

}  // namespace
}  // namespace dl_test
