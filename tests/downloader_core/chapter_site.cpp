/*
 * Answers download requests with scripted pages and drives the scheduler while recording how it
 * behaves. Serve works on the peer's side and looks up what the test stored with Set, while
 * TickUntil runs on the test's thread. The answers, the request counts and the open flag are
 * shared between the two sides, so one mutex guards them. Starts are worked out by TickUntil from
 * the growth of each task's Attempt.
 */
#include "tests/downloader_core/chapter_site.h"

#include <algorithm>

namespace get_test {

ChapterSite::ChapterSite() {
  peer_ = std::make_unique<dl_test::LoopbackPeer>([this](dl_test::PeerConn& conn, int) { Serve(conn); });
}

// Held handlers are let go first, so they need not sit out their ten seconds. The peer then goes
// while the mutex, the condition variable and the maps its handler uses still exist.
ChapterSite::~ChapterSite() {
  Open();
  peer_.reset();
}

std::string ChapterSite::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(peer_->Port()) + path;
}

void ChapterSite::Set(const std::string& path, Answer a, std::string body) {
  std::lock_guard lock(mutex_);
  answers_[path] = {a, std::move(body)};
}

void ChapterSite::Open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  cv_.notify_all();
}

// A request is counted before its answer is held, so a test can wait here until a worker is known
// to be waiting.
int ChapterSite::Requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

void ChapterSite::Serve(dl_test::PeerConn& conn) {
  const std::string request = conn.ReadRequest();
  // For "GET /c/1 HTTP/1.1" the blanks are at 3 and 8, which gives the four characters "/c/1". A
  // request without two blanks gets no answer.
  const std::size_t sp = request.find(' '), sp2 = request.find(' ', sp + 1);
  if (sp == std::string::npos || sp2 == std::string::npos) return;
  const std::string path = request.substr(sp + 1, sp2 - sp - 1);
  Answer a = Answer::NotFound;
  std::string body;
  {
    std::unique_lock lock(mutex_);
    ++counts_[path];
    if (auto it = answers_.find(path); it != answers_.end()) std::tie(a, body) = it->second;
    // The wait releases the mutex, so Set, Open and Requests still work meanwhile. After ten
    // seconds the page is sent even if the site was never opened.
    if (a == Answer::HoldUntilOpen) {
      cv_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
      a = Answer::Page;
    }
  }
  switch (a) {
    case Answer::Page:
      conn.Send(dl_test::HttpAnswer("200 OK",
                                    "Content-Length: " + std::to_string(body.size()) +
                                        "\r\nLast-Modified: Tue, 01 Dec 2026 10:00:00 GMT\r\nConnection: close\r\n",
                                    body));
      break;
    case Answer::NotFound:
      conn.Send(dl_test::HttpAnswer("404 Not Found", "Content-Length: 0\r\nConnection: close\r\n", ""));
      break;
    case Answer::HalfThenHold: {
      // The header announces the full length, so the client knows that more is due: a body of 7
      // bytes goes out as 3 and then 4.
      const std::size_t half = body.size() / 2;
      conn.Send(dl_test::HttpAnswer("200 OK",
                                    "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n",
                                    body.substr(0, half)));
      std::unique_lock lock(mutex_);
      cv_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
      lock.unlock();
      conn.Send(body.substr(half));
      break;
    }
    case Answer::HoldUntilClosed:
      conn.WaitClosed();
      break;
    case Answer::Close:
    case Answer::HoldUntilOpen:
      break;
  }
}

std::string RecordingRows::Last(int row) const {
  auto it = status.find(row);
  return it == status.end() || it->second.empty() ? std::string() : it->second.back();
}

int RecordingRows::Count(int row, const std::string& text) const {
  auto it = status.find(row);
  return it == status.end() ? 0 : static_cast<int>(std::count(it->second.begin(), it->second.end(), text));
}

SchedulerRun::SchedulerRun() { scheduler.Settings().TimeoutMs = 10000; }

bool SchedulerRun::TickUntil(const std::function<bool()>& cond, std::chrono::milliseconds bound,
                             const std::function<void()>& afterTick) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    scheduler.Channel().WaitWhileHandlingSends([] { return false; }, std::chrono::milliseconds(10));
    std::vector<int> before;
    for (const DownloadTask& t : scheduler.Tasks()) before.push_back(t.Attempt);
    scheduler.Tick();
    ++ticks;
    int starts = 0;
    for (std::size_t i = 0; i < before.size() && i < scheduler.Tasks().size(); ++i) {
      // A task whose Attempt went from 1 to 2 in this tick is logged once; a jump by two would be
      // logged twice and raise maxStartsPerTick.
      for (int k = before[i]; k < scheduler.Tasks()[i].Attempt; ++k) {
        startLog.push_back(static_cast<int>(i));
        ++starts;
      }
    }
    maxStartsPerTick = std::max(maxStartsPerTick, starts);
    maxBusySlots = std::max(maxBusySlots, scheduler.BusySlots());
    if (afterTick) afterTick();
  }
  return true;
}

std::vector<DownloadTask> SchedulerRun::Tasks(const ChapterSite& site, const std::vector<std::string>& paths,
                                              std::vector<int> rows) const {
  std::vector<DownloadTask> tasks;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    DownloadTask t;
    t.Url = site.Url(paths[i]);
    t.Title = "t" + std::to_string(i);
    t.Row = i < rows.size() ? rows[i] : static_cast<int>(i);
    char name[32];
    std::snprintf(name, sizeof name, "b_files/%03d.htm", static_cast<int>(i) + 1);
    t.FileName = name;
    tasks.push_back(std::move(t));
  }
  return tasks;
}

}  // namespace get_test
