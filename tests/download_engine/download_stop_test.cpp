// Stopping a download: the caller's stop is only read by the engine, a stop requested
// before the call is kept and honoured, and a stop during a long socket wait (the caller's
// or the engine's own) ends the call long before the wait's time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <utility>

#include "download_engine/download_engine.h"
#include "tests/download_engine/engine_fixture.h"
#include "tests/download_engine/loopback_peer.h"

namespace dl_test {
namespace {

using namespace std::chrono_literals;

class DownloadStopTest : public EngineTest {};

TEST_F(DownloadStopTest, StopSetBeforeTheCallIsKeptAndHonoured) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 2\r\n", "ok"));
  });
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(engine_.Download(Request(Url(peer.Port(), "/a"), false, stop.get_token())), dl::kDownloadCancelled);
  EXPECT_TRUE(stop.stop_requested());  // the caller's stop stays set
  EXPECT_EQ(peer.Connections(), 0);
  EXPECT_FALSE(plat::fs::Exists(target_));
  EXPECT_EQ(sink_.records.back().Code, dl::kNotifyFinal);
  EXPECT_EQ(sink_.records.back().Value1, dl::kDownloadCancelled);

  // The engine's own stop is its own: the next call without a stop runs, and so does one
  // after a Stop between two calls (each call starts with the engine's stop cleared).
  std::stop_source fresh;
  engine_.Stop();
  EXPECT_EQ(engine_.Download(Request(Url(peer.Port(), "/a"), false, fresh.get_token())), dl::kDownloadDone);
}

// A stop pressed while the engine waits on a silent peer, in each wait of an exchange
// (the response head, and the body), by the caller's stop and by the engine's Stop.
TEST_F(DownloadStopTest, StopEndsALongSocketWaitAtOnce) {
  for (const auto& [inBody, byEngine] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(inBody ? "body" : "head");
    SCOPED_TRACE(byEngine ? "the engine's Stop" : "the caller's stop");
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    LoopbackPeer peer([&](PeerConn& c, int) {
      c.ReadRequest();
      if (inBody) c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
      // Silent until the test ends.
      std::unique_lock<std::mutex> lock(m);
      cv.wait_for(lock, 60s, [&] { return finished; });
    });
    engine_.ReceiveTimeout = 120000;  // far longer than the bound below
    std::stop_source stop;
    std::promise<void> waiting;
    sink_.records.clear();
    sink_.onNotify = [&, armed = true](const dl::DownloadNotify& n) mutable {
      int cue = inBody ? dl::kNotifyProgress : dl::kNotifyRequest;
      if (armed && n.Code == cue) {
        armed = false;
        waiting.set_value();
      }
    };
    auto run = std::async(std::launch::async,
                          [&] { return engine_.Download(Request(Url(peer.Port(), "/a"), true, stop.get_token())); });
    ASSERT_EQ(waiting.get_future().wait_for(30s), std::future_status::ready);
    if (byEngine) engine_.Stop();
    else stop.request_stop();
    // Bounded well below the receive time-out: the wait noticed the stop.
    EXPECT_EQ(run.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(run.get(), dl::kDownloadCancelled);
    EXPECT_EQ(stop.stop_requested(), !byEngine) << "the engine does not touch the caller's stop";
    sink_.onNotify = nullptr;
    {
      std::lock_guard<std::mutex> lock(m);
      finished = true;
    }
    cv.notify_all();
  }
}

}  // namespace
}  // namespace dl_test
