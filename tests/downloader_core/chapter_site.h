// A loopback chapter site for the chapter run tests: the scripted peer on 127.0.0.1 serves
// "/c/N" by what the test set for that path (a page, a closed connection, a held answer)
// and counts the requests per path.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "downloader_core/chapter_scheduler.h"
#include "tests/download_engine/loopback_peer.h"

namespace get_test {

using namespace dlcore;

// HalfThenHold: the header and half the page, the rest once the site is open.
enum class Answer { Page, Close, HoldUntilOpen, HalfThenHold, HoldUntilClosed, NotFound };

class ChapterSite {
 public:
  ChapterSite();
  ~ChapterSite();
  // "http://127.0.0.1:PORT" + path
  std::string Url(const std::string& path) const;
  void Set(const std::string& path, Answer a, std::string body = {});
  // Lets held answers go.
  void Open();
  int Requests(const std::string& path) const;

 private:
  void Serve(dl_test::PeerConn& conn);
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  std::map<std::string, std::pair<Answer, std::string>> answers_;
  std::map<std::string, int> counts_;
  std::unique_ptr<dl_test::LoopbackPeer> peer_;
};

// Records what a run shows, row by row.
class RecordingRows : public IChapterRows {
 public:
  void SetRowStatus(int row, const std::string& text) override { status[row].push_back(text); }
  void StartRowProgress(int row) override { progress[row] = 0; }
  void SetRowProgress(int row, int percent) override { progress[row] = percent; }
  void SetRowUrlText(int row, const std::string& text) override { urlText[row] = text; }
  void EndRowProgress(int row, const std::string& url, std::uint32_t c) override {
    progress.erase(row);
    urlText[row] = url;
    colour[row] = c;
  }
  void SetRunProgress(int finished) override { runProgress = finished; }
  void SetAnimationFrame(int frame) override { animation = frame; }
  void OnRunFinished() override { ++finishedRuns; }
  // The row's last status (GBK), empty when none.
  std::string Last(int row) const;
  int Count(int row, const std::string& text) const;

  std::map<int, std::vector<std::string>> status;
  std::map<int, int> progress;
  std::map<int, std::string> urlText;
  std::map<int, std::uint32_t> colour;
  int runProgress = -1;
  int animation = -1;
  int finishedRuns = 0;
};

// A scheduler on the test's thread with its tick and a log of the starts.
class SchedulerRun {
 public:
  SchedulerRun();
  // Ticks (every 10 ms, sends handled in between) until cond holds after a tick, or the
  // bound passes (false). afterTick runs after every tick.
  bool TickUntil(const std::function<bool()>& cond, std::chrono::milliseconds bound = std::chrono::seconds(30),
                 const std::function<void()>& afterTick = {});
  // Tasks for paths, rows given or 0.. in order.
  std::vector<DownloadTask> Tasks(const ChapterSite& site, const std::vector<std::string>& paths,
                                  std::vector<int> rows = {}) const;

  RecordingRows rows;
  CChapterScheduler scheduler{rows};
  std::vector<int> startLog;  // task index per start, in order
  int maxStartsPerTick = 0;
  int maxBusySlots = 0;
  int ticks = 0;
};

}  // namespace get_test
