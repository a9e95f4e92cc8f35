// The chapter scheduler beside curl: 200 chapters of 20 KB from a loopback lighttpd, fetched
// by the scheduler (five workers, one start per 100 ms tick, its loop on this thread as the
// dialog's UI thread) and by `curl --parallel --parallel-max 5` on the same list. Reported:
// the run's wall time beside the pace bound (200 starts x 100 ms), curl's time and the run's
// ratio to it (x_peer: the pace bound, not the network, sets the run's time), and the UI
// thread's longest stall (the longest time between two returns to its loop, which includes
// idle waits of up to 20 ms, and the longest tick).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/peer_ratio.h"
#include "downloader_core/chapter_scheduler.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "tests/download_engine/server_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChapters = 200;
constexpr std::size_t kChapterBytes = 20 * 1024;

struct Site {
  plat::fs::TempDir dir{"quillo-chapter-bench"};
  dl_test::ServerProcess server;
  std::uint16_t port = 0;
  bool ok = false;

  Site() {
    plat::fs::MakeDirs(dir.Join("www"));
    const std::string body(kChapterBytes, 'x');
    for (int i = 0; i < kChapters; ++i) plat::fs::WriteFileAtomic(dir.Join("www/" + std::to_string(i) + ".htm"), body);
    const std::string lighttpd = dl_test::FindProgram({"/usr/sbin/lighttpd", "/usr/bin/lighttpd"});
    if (lighttpd.empty()) return;
    for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
      port = dl_test::FreePort();
      const std::string conf = "server.document-root = \"" + dir.Join("www") + "\"\nserver.bind = \"127.0.0.1\"\n" +
                               "server.port = " + std::to_string(port) + "\nserver.errorlog = \"" +
                               dir.Join("lighttpd.err") + "\"\nserver.max-connections = 64\n";
      plat::fs::WriteFileAtomic(dir.Join("lighttpd.conf"), conf);
      ok = server.Start({lighttpd, "-D", "-f", dir.Join("lighttpd.conf")}, {port}, dir.Join("lighttpd.log"));
    }
  }
  std::string Url(int i) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(i) + ".htm"; }
};

Site& TheSite() {
  static Site site;
  return site;
}

void BM_SchedulerRun(benchmark::State& state) {
  Site& site = TheSite();
  if (!site.ok) {
    state.SkipWithError("lighttpd did not start");
    return;
  }
  double longestGapMs = 0, longestTickMs = 0;
  bench::WallTimer timer;
  for (auto _ : state) {
    plat::fs::TempDir out{"quillo-chapter-bench-out"};
    plat::fs::MakeDirs(out.Join("b_files"));
    dlcore::IChapterRows rows;  // shows nothing
    dlcore::CChapterScheduler scheduler(rows);
    std::vector<dlcore::DownloadTask> tasks;
    for (int i = 0; i < kChapters; ++i) {
      dlcore::DownloadTask t;
      t.Url = site.Url(i);
      t.Row = i;
      char name[32];
      std::snprintf(name, sizeof name, "b_files/%03d.htm", i + 1);
      t.FileName = name;
      tasks.push_back(t);
    }
    scheduler.BeginRun(std::move(tasks), out.Path() + "/");
    auto next = Clock::now(), last = Clock::now();
    auto mark = [&] {
      const auto now = Clock::now();
      longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    };
    while (scheduler.IsTimerOn()) {
      next += std::chrono::milliseconds(dlcore::kTickMs);
      scheduler.Channel().WaitWhileHandlingSends(
          [&] {
            mark();
            return Clock::now() >= next;
          },
          std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()) + std::chrono::milliseconds(1));
      const auto t0 = Clock::now();
      scheduler.Tick();
      longestTickMs = std::max(longestTickMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      mark();
    }
    if (scheduler.FinishedCount() != kChapters) state.SkipWithError("not every chapter finished");
  }
  bench::RatioToPeer(state, "curl", timer.SecondsPerIteration(state));
  state.counters["pace_bound_s"] = kChapters * dlcore::kTickMs / 1000.0;
  state.counters["ui_longest_gap_ms"] = longestGapMs;
  state.counters["ui_longest_tick_ms"] = longestTickMs;
}

void BM_CurlParallel5(benchmark::State& state) {
  Site& site = TheSite();
  if (!site.ok) {
    state.SkipWithError("lighttpd did not start");
    return;
  }
  bench::WallTimer timer;
  for (auto _ : state) {
    plat::fs::TempDir out{"quillo-chapter-bench-curl"};
    std::string config;
    for (int i = 0; i < kChapters; ++i) {
      config += "url = \"" + site.Url(i) + "\"\noutput = \"" + out.Join(std::to_string(i) + ".htm") + "\"\n";
    }
    plat::fs::WriteFileAtomic(out.Join("list.cfg"), config);
    const auto r = plat::process::Run({"curl", "-s", "--no-progress-meter", "--parallel", "--parallel-max", "5", "-K", out.Join("list.cfg")}, {});
    if (!r.started || r.exitCode != 0) state.SkipWithError("curl failed");
  }
  bench::RecordPeer("curl", timer.SecondsPerIteration(state));
}

// The peer first: the run's row gives the ratio to it.
BENCHMARK(BM_CurlParallel5)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SchedulerRun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
