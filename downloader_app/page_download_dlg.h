// The page download dialog: QuGeterDlg started with a URL fetches that page on a worker
// thread (up to six tries), finds its title and links, writes them as the link list (a
// hand-off file in a private folder) and starts a second QuGeterDlg (ExePathName) with it.
//
// The fetch has a real stop: the window can be closed at any time; the worker is stopped
// and joined before the dialog goes. The page goes into a private folder of its own and is
// read within a size bound. A page without links, or no ExePathName, is said, not passed
// over in silence.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "download_engine/download_types.h"
#include "framework/dialog.h"
#include "platform/fs/fs.h"
#include "platform/thread/worker_host.h"

class CGradientProgressCtrl;

namespace dlapp {

// The dialog's record of its one fetch, shared with the worker of the moment.
struct PageDownloadJob {
  std::string Url;        // the URL to fetch (= PageUrl)
  std::string LocalPath;  // the temporary page file (GBK path)
  bool NoResume = true;
  std::string PageUrl;
};

class CPageDownloadDlg : public fw::CDialog {
 public:
  // A fetch: the engine's work for one try, reporting through sink and stopping when stop
  // (the worker's, which the dialog requests when it goes) is requested: the engine stops
  // within moments. Returns the DownloadResult. Tests replace it; the default is
  // CDownloadEngine::Download.
  using Fetcher = std::function<int(PageDownloadJob& job, dl::IDownloadNotifySink& sink, std::stop_token stop)>;

  static constexpr int kMaxRepeats = 5;  // a page is tried up to six times
  static constexpr std::uint64_t kMaxPageBytes = 32ull << 20;

  // url: the page's address (GBK), as given on the command line.
  explicit CPageDownloadDlg(std::string url, QWidget* parent = nullptr);
  ~CPageDownloadDlg() override;

  void SetFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }

  // The temporary page file's name: the local time's hour, minute and second, ".htm",
  // inside the dialog's private folder.
  std::string MakeTempPageName() const;
  int RetryCount() const { return m_retryCount; }
  // The private page folders are named "quillo-page-PID-XXXXXX" in the temporary folder;
  // those of page downloads that were killed (their process is gone) are removed here,
  // which each page download does as it starts.
  static std::string PageFolderPrefix();
  static void SweepKilledPageFolders();
  bool IsFetching() const { return m_worker.HasThread(); }
  // How many of the page's links the link list could not hold (said on standard error).
  std::size_t LeftOutLinks() const { return m_leftOut; }

  std::string m_strUrl;

  // The status line's text for a record of the try after retryCount failed ones, for the
  // page at url; empty when the line keeps its text.
  static std::string StatusText(const dl::DownloadNotify& record, int retryCount, const std::string& url);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void OnOK() override {}  // Enter is swallowed
  void OnCancel() override;
  void OnClose() override;
  void OnDestroy() override;

 private:
  class Sink;
  void StartWorker();
  void StopWorker();
  void OnDownloadProgress(const dl::DownloadNotify& record);
  void OnDownloadFinished(int result);
  // Reads the page, writes the link list and starts the downloader; false with the reason in
  // *message when it could not (no links, no ExePathName, a page too large ...).
  bool WriteLinkIndex(std::string* message);
  void GiveUp(const std::string& messageGbk);
  void OnCloseButton();

  Fetcher m_fetcher;
  std::shared_ptr<PageDownloadJob> m_job;
  plat::thread::WorkerHost m_worker;  // one try at a time, each with a fresh channel
  plat::fs::TempDir m_folder{PageFolderPrefix()};
  int m_retryCount = 0;
  std::size_t m_leftOut = 0;
  CGradientProgressCtrl* m_progress = nullptr;
};

}  // namespace dlapp
