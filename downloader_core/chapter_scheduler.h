// The chapter download scheduler: the task vector, five worker slots, the 100 ms tick that
// hands waiting tasks to free slots (at most one start per tick, fresh tasks before
// retries, five tries at most), the handler that turns the engine's records into row texts
// and task states, and stopping a run. It knows no window: the rows it reports to are an
// IChapterRows (the chapter download dialog's list, or the command-line run), and its owner
// calls Tick() every 100 ms while IsTimerOn().
//
// Each slot's worker runs on a worker host and watches that host's stop (a fresh one for each
// task); workers reach the scheduler only through the run's channel (a blocking call into
// the owner's thread), a fresh one for each run. Every
// record carries the task and the attempt it belongs to; records of an earlier attempt are
// ignored. A slot is free again only once its thread has been joined. No Qt: the dialog
// gives it the UI channel, the command-line run a plain one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "download_engine/download_types.h"
#include "downloader_core/site_rules.h"
#include "platform/fs/held_folder.h"
#include "platform/thread/sync_channel.h"
#include "platform/thread/worker_host.h"

namespace dlcore {

// The name of a chapter file inside the chapter folder folderName ("NAME_files\\001.htm"
// gives "001.htm"), or empty when fileName lies elsewhere.
std::string ChapterLeaf(const std::string& fileName, const std::string& folderName);

// One chapter to fetch, in list order.
struct DownloadTask {
  std::string Url;       // GBK
  std::string Title;
  int Row = 0;
  int State = 0;         // TaskState
  int RetryCount = 0;
  std::string FileName;  // relative to the project folder ("name_files\001.htm")
  int Attempt = 0;       // how often a worker was started for it
};

enum TaskState : int {
  kTaskWaiting = 0,
  kTaskActive = 1,
  kTaskDone = 2,
  kTaskUnchanged = 3,
  kTaskCancelled = 4,
  kTaskFailed = 5,
  kTaskRetry = 6,
};

// The completion record's value: the worker ended its chapter successfully.
constexpr std::int64_t kChapterComplete = 256;
// Tries a task gets in all.
constexpr int kMaxTries = 5;
constexpr int kSlotCount = 5;
constexpr int kTickMs = 100;

// What a worker's records carry as their user value: which slot, task and attempt.
struct WorkerTag {
  int SlotIndex = 0;
  int TaskIndex = 0;
  int Attempt = 0;
};

// Where a worker's records go: called on the worker's thread, it hands the record to the
// scheduler on the owner's thread and waits until it was handled.
using ChapterRecordSender = std::function<void(const WorkerTag&, const dl::DownloadNotify&)>;

// One worker place, reused from task to task.
struct DownloadSlot {
  int SlotIndex = 0;
  // Has a thread while a worker owns the slot; its Stop stops the slot's worker (each task
  // starts with a stop of its own, not requested).
  plat::thread::WorkerHost Host;
  bool LastRecordSeen = false;         // the worker's last record was handled
  int TaskIndex = 0;
  int Attempt = 0;
  std::string Url;
  std::string LocalPath;  // may reach the file through Folder's descriptor
  std::shared_ptr<const plat::fs::HeldFolder> Folder;  // kept open while the worker runs
  bool NoResume = false;

  bool Busy() const { return Host.HasThread(); }
};

// The rows a run reports to (texts in GBK), and the run's own signals. Owner's thread. Each
// does nothing unless overridden.
class IChapterRows {
 public:
  virtual ~IChapterRows() = default;
  // The row's status cell text and its tool tip.
  virtual void SetRowStatus(int row, const std::string& text) {}
  // The URL cell shows a progress bar at 0.
  virtual void StartRowProgress(int row) {}
  virtual void SetRowProgress(int row, int percent) {}
  // The URL cell shows text (a download of unknown size).
  virtual void SetRowUrlText(int row, const std::string& text) {}
  // The progress bar goes; the URL cell shows url in colour (0x00BBGGRR) on the list's
  // background.
  virtual void EndRowProgress(int row, const std::string& url, std::uint32_t colour) {}
  // The run's progress: the number of finished tasks.
  virtual void SetRunProgress(int finished) {}
  // The Download button's animation image 0..11, or -1 for its still image.
  virtual void SetAnimationFrame(int frame) {}
  // The run is over (sent once per run, also after a stop).
  virtual void OnRunFinished() {}
};

// Settings the workers use.
struct WorkerSettings {
  int TimeoutMs = 25000;  // the engine's connect, send and receive waits
  SiteRules Hosts;  // of the content rule
  // Bound of the chapter file read for the content rule.
  std::size_t MaxContentScanBytes = 4u << 20;
  // The largest chapter file taken: far beyond any chapter page, well short of filling a disk.
  std::int64_t MaxChapterBytes = 64ll << 20;
};

class CChapterScheduler {
 public:
  // Makes the channel of a run to the owner's thread.
  using ChannelMaker = std::function<std::shared_ptr<plat::thread::SyncChannel>()>;

  explicit CChapterScheduler(IChapterRows& rows, ChannelMaker makeChannel = &plat::thread::SyncChannel::Create);
  // Stops and joins every worker, handling their sends while it waits.
  ~CChapterScheduler();
  CChapterScheduler(const CChapterScheduler&) = delete;
  CChapterScheduler& operator=(const CChapterScheduler&) = delete;

  // A new run over tasks; project folder ends with its separator. The chapter files that lie
  // in chapterFolder (held by the project's check, CChapterProject::ChapterFolder) are
  // written through its descriptor. The owner then calls Tick every kTickMs while
  // IsTimerOn(). False when a run is still on.
  bool BeginRun(std::vector<DownloadTask> tasks, std::string projectFolder,
                std::shared_ptr<const plat::fs::HeldFolder> chapterFolder = nullptr);

  // 1 when a worker was started for task t, 0 when every slot is busy.
  int StartTask(int t);
  void Tick();
  // The dialog's Cancel command during a run: true when it was taken as a stop (or while
  // stopping, ignored); false when no run is on (the dialog may close).
  bool Stop();
  // Handles one record of a worker (owner's thread).
  void OnDownloadProgress(const WorkerTag& tag, const dl::DownloadNotify& record);

  bool Busy() const { return busy_; }
  bool Stopping() const { return stopping_; }
  bool Running() const { return busy_ || stopping_; }
  bool IsTimerOn() const { return timerOn_; }
  int BusySlots() const;
  int FinishedCount() const;
  const std::vector<DownloadTask>& Tasks() const { return tasks_; }
  const DownloadSlot& Slot(int i) const { return slots_[i]; }
  WorkerSettings& Settings() { return settings_; }
  // What a worker thread runs (ChapterDownloadThread unless replaced, by tests); stop is
  // the slot's host's.
  using WorkerBody = std::function<void(const DownloadSlot&, std::stop_token stop, const WorkerTag&,
                                        const WorkerSettings&, const ChapterRecordSender&)>;
  void SetWorkerBody(WorkerBody body) { body_ = std::move(body); }
  // The current run's channel (the owner handles its calls between ticks).
  plat::thread::SyncChannel& Channel() { return *channel_; }

  // Stops every worker and waits for them (handling their sends); used on destruction
  // and when the window goes. After it, records are dropped.
  void Shutdown();

  static bool IsFinished(const DownloadTask& task);
  // The integer percentage of done of total, 0..100 for any 64-bit values.
  static int Percent(std::int64_t done, std::int64_t total);
  // What a worker's final result makes of its task: the task's state and the colour of its
  // URL cell (0x00BBGGRR). Not for kDownloadDone, after which the worker carries on.
  struct FinalOutcome {
    int State;
    std::uint32_t Colour;
  };
  static FinalOutcome OutcomeOf(std::int64_t result);
  // The status cell's text for a worker's record, empty when the cell keeps its text; a final
  // record's text is given the task's retry count with that record counted.
  static std::string StatusText(const dl::DownloadNotify& record, int retryCount);

 private:
  void ReapEndedWorkers();
  void FinishRun();

  IChapterRows& rows_;
  ChannelMaker makeChannel_;
  std::shared_ptr<plat::thread::SyncChannel> channel_;
  std::vector<DownloadTask> tasks_;
  DownloadSlot slots_[kSlotCount];
  std::string folder_;
  std::shared_ptr<const plat::fs::HeldFolder> chapterFolder_;
  WorkerSettings settings_;
  WorkerBody body_;
  bool busy_ = false;
  bool stopping_ = false;
  bool timerOn_ = false;
  int animFrame_ = 0;
  int animTick_ = 0;
};

}  // namespace dlcore
