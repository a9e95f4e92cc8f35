/*
 * Runs a list of chapter downloads on a few worker threads, while task states and rows change on
 * the owner's thread. BeginRun loads the tasks; Tick then joins ended workers, starts at most one
 * task per call and notices the end of the run. Worker records come back through the run's channel
 * to OnDownloadProgress, which matches slot, task and attempt before it changes a state or a row.
 * Stop only asks the workers to end, so Tick must go on being called until it reaches FinishRun,
 * whereas Shutdown waits for the workers itself.
 */
#include "downloader_core/chapter_scheduler.h"

#include <chrono>
#include <cstdio>

#include "downloader_core/chapter_download_thread.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"

namespace dlcore {

using plat::text::G;

namespace {

using plat::text::Format;

// Colours of the URL cell by outcome (0x00BBGGRR).
constexpr std::uint32_t kColourDone = 0xFF0000;
constexpr std::uint32_t kColourUnchanged = 0x696969;
constexpr std::uint32_t kColourCancelled = 0x0A0ADC;
constexpr std::uint32_t kColourRetry = 0x00FF00;
constexpr std::uint32_t kColourFailed = 0x0000FF;

}  // namespace

CChapterScheduler::CChapterScheduler(IChapterRows& rows, ChannelMaker makeChannel)
    : rows_(rows), makeChannel_(std::move(makeChannel)), channel_(makeChannel_()) {
  for (int i = 0; i < kSlotCount; ++i) slots_[i].SlotIndex = i;
}

CChapterScheduler::~CChapterScheduler() { Shutdown(); }

// Asks all workers to stop before waiting, so that they end side by side. The wait is bounded at
// 30 seconds, the join after it is not. Detach has to lie between them: a worker still blocked in
// a send would wait for this thread while this thread waits to join it. The rows get no
// OnRunFinished from here.
void CChapterScheduler::Shutdown() {
  for (DownloadSlot& s : slots_) s.Host.Stop();
  // Workers may be blocked in a send: keep running their calls while they end.
  channel_->WaitWhileHandlingSends(
      [&] {
        for (const DownloadSlot& s : slots_) {
          if (s.Host.IsRunning()) return false;
        }
        return true;
      },
      std::chrono::seconds(30));
  channel_->Detach();
  // Released from their sends, the workers end; each host joins its own.
  for (DownloadSlot& s : slots_) s.Host.Shutdown(std::chrono::milliseconds::max());
  busy_ = stopping_ = timerOn_ = false;
}

// Depends on the order of TaskState, where 2 to 5 are the closed states. A kTaskRetry task closes
// only with its fifth failure, at RetryCount 5.
bool CChapterScheduler::IsFinished(const DownloadTask& t) {
  return (t.State >= kTaskDone && t.State <= kTaskFailed) || (t.State == kTaskRetry && t.RetryCount >= kMaxTries);
}

int CChapterScheduler::Percent(std::int64_t done, std::int64_t total) {
  if (total <= 0 || done <= 0) return 0;
  if (done >= total) return 100;
  // Widened because done * 100 overflows 64 bits above about 9.2e16. The division rounds down, so
  // 999 of 1000 gives 99, and 100 needs done >= total.
  return static_cast<int>(static_cast<__int128>(done) * 100 / total);
}

// With folder "Book_files", "Book_files\001.htm" has its last slash at 10, the folder's length,
// and gives "001.htm". "Book_files\a\001.htm" compares "Book_files/a" with the folder and gives an
// empty string, so files in deeper folders do not count.
std::string ChapterLeaf(const std::string& fileName, const std::string& folderName) {
  const std::string path = plat::fs::ToSlashes(fileName);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || path.compare(0, slash, folderName) != 0 || slash != folderName.size()) return {};
  return path.substr(slash + 1);
}

bool CChapterScheduler::BeginRun(std::vector<DownloadTask> tasks, std::string projectFolder,
                                 std::shared_ptr<const plat::fs::HeldFolder> chapterFolder) {
  if (Running()) return false;
  ReapEndedWorkers();
  for (const DownloadSlot& s : slots_) {
    // A slot that still has a thread refers to its task by index, so the list must not be replaced
    // under it.
    if (s.Busy()) return false;
  }
  tasks_ = std::move(tasks);
  folder_ = std::move(projectFolder);
  chapterFolder_ = std::move(chapterFolder);
  // A fresh channel: no late call of an earlier run reaches this one.
  channel_ = makeChannel_();
  busy_ = true;
  stopping_ = false;
  timerOn_ = true;
  animFrame_ = animTick_ = 0;
  return true;
}

int CChapterScheduler::BusySlots() const {
  int n = 0;
  for (const DownloadSlot& s : slots_) n += s.Busy() ? 1 : 0;
  return n;
}

int CChapterScheduler::FinishedCount() const {
  int n = 0;
  for (const DownloadTask& t : tasks_) n += IsFinished(t) ? 1 : 0;
  return n;
}

// Also returns 0 for an index outside the list. On 0 nothing has changed, so Tick finds the task
// in the same state at its next call and tries again.
int CChapterScheduler::StartTask(int t) {
  if (t < 0 || t >= static_cast<int>(tasks_.size())) return 0;
  DownloadSlot* slot = nullptr;
  for (DownloadSlot& s : slots_) {
    if (!s.Busy()) {
      slot = &s;
      break;
    }
  }
  if (!slot) return 0;
  DownloadTask& task = tasks_[t];
  task.State = kTaskActive;
  ++task.Attempt;
  slot->TaskIndex = t;
  slot->Attempt = task.Attempt;
  slot->NoResume = false;
  slot->Url = task.Url;
  // A chapter of the held chapter folder is written through its descriptor, never by the
  // folder's path: a link put in its place meanwhile leads nowhere.
  const std::string shown = chapterFolder_ ? chapterFolder_->Shown() : std::string();
  // The last part of the shown path is the folder's name: "/x/Book_files" gives "Book_files".
  // Without a slash, npos + 1 wraps to 0 and the whole string is taken.
  const std::string leaf = chapterFolder_ ? ChapterLeaf(task.FileName, shown.substr(shown.rfind('/') + 1)) : std::string();
  slot->Folder = leaf.empty() ? nullptr : chapterFolder_;
  slot->LocalPath = leaf.empty() ? folder_ + task.FileName : chapterFolder_->PathOf(leaf);
  slot->LastRecordSeen = false;
  const WorkerTag tag{slot->SlotIndex, t, task.Attempt};
  const WorkerSettings settings = settings_;
  WorkerBody body = body_ ? body_
                          : [](const DownloadSlot& s, std::stop_token stop, const WorkerTag& t, const WorkerSettings& w,
                               const ChapterRecordSender& r) { ChapterDownloadThread(s, stop, t, w, r); };
  // The host gives each start a fresh stop: a slot stopped in an earlier task or run starts
  // its next one unstopped.
  slot->Host.Start(channel_, [this, slot, tag, settings, body](const plat::thread::WorkerRun& run) {
    ChapterRecordSender send = [this, &run](const WorkerTag& tag, const dl::DownloadNotify& record) {
      // Uses the channel the worker was started with, because BeginRun replaces channel_. The send
      // blocks until the record was handled, which keeps the captured references valid.
      run.channel->Send([&] { OnDownloadProgress(tag, record); });
    };
    body(*slot, run.stop, tag, settings, send);
  });
  // A task started while the run stops is stopped at once (its worker ends as cancelled).
  if (stopping_) slot->Host.Stop();
  return 1;
}

void CChapterScheduler::ReapEndedWorkers() {
  for (DownloadSlot& s : slots_) {
    if (!s.Busy() || !s.Host.Reap()) continue;
    // A worker that ended without its last record (its sends were dropped) leaves its task
    // cancelled rather than active for ever.
    if (!s.LastRecordSeen && s.TaskIndex < static_cast<int>(tasks_.size()) &&
        tasks_[s.TaskIndex].Attempt == s.Attempt && tasks_[s.TaskIndex].State == kTaskActive) {
      tasks_[s.TaskIndex].State = kTaskCancelled;
    }
  }
}

// The flags are cleared before the rows are told, so an OnRunFinished that calls BeginRun finds
// Running() false. Tick must touch nothing after this call, as the state may then belong to a new
// run.
void CChapterScheduler::FinishRun() {
  busy_ = stopping_ = false;
  timerOn_ = false;
  rows_.SetAnimationFrame(-1);
  rows_.OnRunFinished();
}

void CChapterScheduler::Tick() {
  ReapEndedWorkers();
  if (busy_ && !stopping_) {
    rows_.SetRunProgress(FinishedCount());
    int pick = -1;
    for (int i = 0; i < static_cast<int>(tasks_.size()) && pick < 0; ++i) {
      if (tasks_[i].State == kTaskWaiting && tasks_[i].RetryCount == 0) pick = i;
    }
    for (int i = 0; i < static_cast<int>(tasks_.size()) && pick < 0; ++i) {
      // The first start happens at RetryCount 0 and each retryable failure adds one, so counts 1
      // to 4 allow four more starts, five in all. At 5 the task is passed over here and IsFinished
      // counts it.
      if (tasks_[i].State == kTaskRetry && tasks_[i].RetryCount >= 1 && tasks_[i].RetryCount < kMaxTries) pick = i;
    }
    if (pick >= 0) {
      StartTask(pick);
    } else if (BusySlots() == 0) {
      FinishRun();
      return;
    }
    // The first tick of a run shows no frame; from the second on, one frame per tick runs 0 to 11
    // and wraps.
    if (animTick_++ > 0) {
      rows_.SetAnimationFrame(animFrame_);
      animFrame_ = (animFrame_ + 1) % 12;
    }
  } else if (!busy_ && stopping_) {
    // Waiting tasks do not hold up a stopped run; only active ones and unjoined slots do.
    for (const DownloadTask& t : tasks_) {
      if (t.State == kTaskActive) return;
    }
    if (BusySlots() == 0) FinishRun();
  }
}

// Swaps busy_ for stopping_, which makes Tick hand out no more tasks but leaves the timer on to
// finish the run. A second call while stopping changes nothing and still returns true.
bool CChapterScheduler::Stop() {
  if (busy_) {
    for (DownloadSlot& s : slots_) s.Host.Stop();
    busy_ = false;
    stopping_ = true;
    return true;
  }
  return stopping_;
}

CChapterScheduler::FinalOutcome CChapterScheduler::OutcomeOf(std::int64_t result) {
  if (result == kChapterComplete) return {kTaskDone, kColourDone};
  if (result == dl::kDownloadUpToDate) return {kTaskUnchanged, kColourUnchanged};
  if (result == dl::kDownloadCancelled) return {kTaskCancelled, kColourCancelled};
  // The named results are tested first. Of the others, 3 to 199 earn another try, while smaller
  // values and those from 200 up fail for good.
  if (result >= 3 && result < 200) return {kTaskRetry, kColourRetry};
  return {kTaskFailed, kColourFailed};
}

std::string CChapterScheduler::StatusText(const dl::DownloadNotify& n, int retryCount) {
  const std::string redirect = n.Value1 == 1 ? G(u8"[重定向]") : std::string();
  switch (n.Code) {
    case dl::kNotifyLookup:
      return Format(G(u8"正在连接服务器: %s (%d)"), n.Text1.c_str(), static_cast<int>(n.Value1));
    case dl::kNotifyConnected:
      return Format(G(u8"连接服务器成功: %s %s (%d) %s"), n.Text1.c_str(), n.Text2.c_str(), static_cast<int>(n.Value2),
                    redirect.c_str());
    case dl::kNotifyRequest:
      return Format(G(u8"发送请求信息：%s (%d) %s .."), n.Text2.c_str(), static_cast<int>(n.Value2), redirect.c_str());
    case dl::kNotifyResponse:
      return Format(G(u8"成功返回请求：%s (%d) %s .."), n.Text2.c_str(), static_cast<int>(n.Value2), redirect.c_str());
    case dl::kNotifyBodyStart:
      return G(u8"开始下载");
    case dl::kNotifyProgress:
      // Value1 is the total and Value2 the bytes so far, with 1000 bytes to the KB: 1500 of 6000
      // gives "25%(1.50/6.00KB)". A total of 0 means the size is unknown, and only the amount is
      // shown.
      if (n.Value1 != 0)
        return Format(G(u8"%d%%(%0.2f/%0.2fKB)"), Percent(n.Value2, n.Value1), n.Value2 * 0.001, n.Value1 * 0.001);
      return Format(G(u8"已下载%0.2f KB"), n.Value2 * 0.001);
    case dl::kNotifyBodyDone:
      return G(u8"下载成功");
    case dl::kNotifyFinal: {
      const std::int64_t v = n.Value1;
      if (v == dl::kDownloadDone) return {};  // the worker carries on
      switch (OutcomeOf(v).State) {
        case kTaskDone: return G(u8"下载成功");
        case kTaskUnchanged: return G(u8"未下载，文件相同");
        case kTaskCancelled: return G(u8"下载失败，用户中止");
        case kTaskRetry:
          return Format(retryCount >= kMaxTries ? G(u8"下载失败，一般性错误，多次重试无效！代码：(%d)")
                                                : G(u8"下载失败，一般性错误，重试，代码：(%d)"),
                        static_cast<int>(v));
        default: return Format(G(u8"下载失败，严重错误，代码：(%d)"), static_cast<int>(v));
      }
    }
    default:
      return {};
  }
}

void CChapterScheduler::OnDownloadProgress(const WorkerTag& tag, const dl::DownloadNotify& n) {
  if (tag.SlotIndex < 0 || tag.SlotIndex >= kSlotCount) return;
  DownloadSlot& slot = slots_[tag.SlotIndex];
  // A record of another task or an earlier attempt, or after the worker's last one.
  if (slot.TaskIndex != tag.TaskIndex || slot.Attempt != tag.Attempt || slot.LastRecordSeen) return;
  if (tag.TaskIndex < 0 || tag.TaskIndex >= static_cast<int>(tasks_.size())) return;
  DownloadTask& task = tasks_[tag.TaskIndex];
  if (task.Attempt != tag.Attempt) return;
  const int row = task.Row;
  // The state change first: the final text counts the retry it reports.
  std::uint32_t finalColour = 0;
  switch (n.Code) {
    case dl::kNotifyLookup:
    case dl::kNotifyConnected:
    case dl::kNotifyRequest:
    case dl::kNotifyResponse:
    case dl::kNotifyBodyStart:
    case dl::kNotifyProgress:
      break;
    case dl::kNotifyBodyDone:
      task.State = kTaskActive;
      break;
    case dl::kNotifyFinal: {
      // Each successful fetch ends with this value, so a chapter with a separate content file
      // sends it twice. The slot and task stay open until the worker's own kChapterComplete or a
      // failure arrives.
      if (n.Value1 == dl::kDownloadDone) return;  // the worker carries on
      const FinalOutcome outcome = OutcomeOf(n.Value1);
      task.State = outcome.State;
      if (outcome.State == kTaskRetry) ++task.RetryCount;
      finalColour = outcome.Colour;
      // The worker sends nothing more; its slot is free once its thread has been joined.
      slot.LastRecordSeen = true;
      break;
    }
    default:
      return;
  }
  const std::string status = StatusText(n, task.RetryCount);
  switch (n.Code) {
    case dl::kNotifyBodyStart:
      if (n.Value1 != 0) rows_.StartRowProgress(row);
      else rows_.SetRowUrlText(row, status);
      break;
    case dl::kNotifyProgress:
      if (n.Value1 != 0) rows_.SetRowProgress(row, Percent(n.Value2, n.Value1));
      else rows_.SetRowUrlText(row, status);
      break;
    case dl::kNotifyFinal:
      // Puts the task's own address back in the cell, which until now showed the bar or the amount
      // received.
      rows_.EndRowProgress(row, task.Url, finalColour);
      break;
    default:
      break;
  }
  if (!status.empty()) rows_.SetRowStatus(row, status);
}

}  // namespace dlcore
