/*
 * Downloads one web page on a worker thread, extracts its links and starts the downloader program
 * with a link list file holding them. The worker reaches the dialog only through the channel of
 * its try: progress is sent while the download runs, and the result is posted once it has ended.
 * OnDownloadFinished then writes the list and closes the dialog, starts another try with the same
 * job, or leaves an error message with a close button. The worker's functions hold a pointer to
 * the dialog, so the worker must be stopped before the dialog goes.
 */
#include "downloader_app/page_download_dlg.h"

#include <QLabel>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/handoff/link_list.h"
#include "downloader_app/downloader_resources.h"
#include "downloader_core/page_links.h"
#include "download_engine/download_engine.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "framework/ui_channel.h"
#include "platform/handoff/handoff.h"
#include "platform/process/command_line.h"
#include "platform/registry/program_paths.h"
#include "platform/text/format.h"
#include "platform/text/gbk.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/skin_button.h"

namespace dlapp {

using fw::G;
using namespace res;

namespace {

using plat::text::Format;

// The default fetcher, run on the worker's thread with an engine of its own for each try. The
// request only borrows the sink, which therefore has to outlive the Download call.
int EngineFetch(PageDownloadJob& job, dl::IDownloadNotifySink& sink, std::stop_token stop) {
  dl::CDownloadEngine engine;
  dl::DownloadRequest request;
  request.Url = job.Url;
  request.LocalPath = job.LocalPath;
  request.NoResume = job.NoResume;
  request.MaxBytes = static_cast<std::int64_t>(CPageDownloadDlg::kMaxPageBytes);
  request.Stop = std::move(stop);
  request.Sink = &sink;
  return engine.Download(request);
}

}  // namespace

// The engine's notifications on the worker's thread, handed to the dialog through the
// try's channel (dropped once the dialog has detached it).
class CPageDownloadDlg::Sink : public dl::IDownloadNotifySink {
 public:
  Sink(plat::thread::SyncChannel& channel, CPageDownloadDlg* dlg) : channel_(channel), dlg_(dlg) {}
  void OnDownloadNotify(const dl::DownloadNotify& record) override {
    // The function refers to record by reference, so it may run only while this call is still
    // waiting.
    channel_.Send([&] { dlg_->OnDownloadProgress(record); });
  }

 private:
  plat::thread::SyncChannel& channel_;
  CPageDownloadDlg* dlg_;
};

// The process id in the name lets a later run tell whether the folder's owner is still alive. The
// fixed part must match kPrefix in SweepKilledPageFolders.
std::string CPageDownloadDlg::PageFolderPrefix() { return "quillo-page-" + std::to_string(::getpid()); }

void CPageDownloadDlg::SweepKilledPageFolders() {
  const char* base = std::getenv("TMPDIR");
  const std::string root = base && *base ? base : "/tmp";
  const auto entries = plat::fs::ListDir(root);
  if (!entries) return;
  constexpr std::string_view kPrefix = "quillo-page-";
  for (const plat::fs::DirEntry& e : *entries) {
    // Links are passed over, so a link with a matching name cannot lead the removal to another
    // place.
    if (e.isLink || e.kind != plat::fs::Kind::Dir || e.name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(e.name.c_str() + kPrefix.size(), &end, 10);
    // After the prefix come a process id, a dash and exactly six more characters:
    // "quillo-page-4711-ab12CD" passes. Ids of 0 or less are refused because kill would take them
    // as process groups.
    if (pid <= 0 || !end || *end != '-' || std::strlen(end) != 7) continue;
    // Signal 0 delivers nothing and only tests for the process. Only ESRCH proves that it is gone;
    // a refusal such as EPERM means that it exists.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its dialog may still run
    const std::string folder = root + "/" + e.name;
    struct stat st {};
    // lstat looks at the entry itself and does not follow a link. Only a real directory of the
    // current user is removed.
    if (::lstat(plat::fs::OsPath(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
      plat::fs::RemoveTree(folder);
  }
}

CPageDownloadDlg::CPageDownloadDlg(std::string url, QWidget* parent)
    : fw::CDialog(parent), m_strUrl(std::move(url)), m_fetcher(&EngineFetch) {
  static const fw::Command<CPageDownloadDlg> kCommands[] = {{IDC_PAGE_CLOSE, &CPageDownloadDlg::OnCloseButton}};
  SetCommands<CPageDownloadDlg>(kCommands);
}

// Joins the worker before the members its functions use are destroyed.
CPageDownloadDlg::~CPageDownloadDlg() { StopWorker(); }

// Dialog units of the template (224 x 67) at 1.5 x 1.625 pixels each.
void CPageDownloadDlg::CreateControls() {
  SetWindowText(G(u8"正在下载Http页,请稍候"));
  auto* message = PlaceItem(IDC_PAGE_MESSAGE, new QLabel, 10, 11, 315, 44);
  message->setFrameStyle(QFrame::Box | QFrame::Plain);
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  message->setTextInteractionFlags(Qt::NoTextInteraction);
  PlaceItem(IDC_PAGE_STATUS, new QLabel, 10, 61, 315, 18);
  // The button (y 70 to 98) overlaps the status line (61 to 79) and the progress bar (81 to 97),
  // so it is hidden while a download runs, and GiveUp hides those two when it shows the button.
  auto* close = PlaceItem(IDC_PAGE_CLOSE, new CSkinButton(G(u8"确认(&C)")), 111, 70, 92, 28);
  close->setAutoDefault(false);
  m_progress = PlaceItem(IDC_PAGE_PROGRESS, new CGradientProgressCtrl, 10, 81, 315, 16);
  setFixedSize(336, 109);
}

bool CPageDownloadDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  // Both gradient colours #0078C8, face white, green text, black border, percentage shown.
  m_progress->StartColor = m_progress->EndColor = QColor(0x00, 0x78, 0xC8);
  m_progress->FaceColor = Qt::white;
  m_progress->LabelColor = QColor(0x64, 0xEA, 0x64);
  m_progress->BorderColor = Qt::black;
  m_progress->LabelMode = 1;
  m_progress->SetRange(0, 100);
  m_progress->SetPos(0);

  SweepKilledPageFolders();
  m_job = std::make_shared<PageDownloadJob>();
  // Both addresses start out the same. Url is what gets fetched, while PageUrl is what the links
  // are extracted against and what the link list names as its page.
  m_job->PageUrl = m_job->Url = m_strUrl;
  m_job->LocalPath = MakeTempPageName();
  SetDlgItemText(IDC_PAGE_MESSAGE, G(u8" 正在下载网页,请稍候....\n") + m_strUrl);
  m_retryCount = 0;
  ShowDlgItem(IDC_PAGE_STATUS, true);
  ShowDlgItem(IDC_PAGE_CLOSE, false);
  // Without the folder there is nowhere to save the page, so no worker starts. The dialog still
  // opens, to show the message and the close button.
  if (!m_folder.Ok()) {
    GiveUp(G(u8" 无法建立临时文件夹,无法下载该网页,请退出程序\n") + m_strUrl);
    return true;
  }
  StartWorker();
  return true;
}

std::string CPageDownloadDlg::MakeTempPageName() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[16];
  // The local time names the file: 09:05:07 gives "090507.htm", ten characters and the terminator
  // in a buffer of 16.
  std::snprintf(name, sizeof name, "%02d%02d%02d.htm", local.tm_hour, local.tm_min, local.tm_sec);
  return m_folder.Join(name);
}

void CPageDownloadDlg::StartWorker() {
  // The worker gets its own copies of the job pointer and the fetcher, so it does not read those
  // members from its thread.
  auto job = m_job;
  Fetcher fetch = m_fetcher;
  // Shared by the two functions below: the first writes it, the posted call reads it afterwards.
  // It counts as cancelled until the fetch returns.
  auto result = std::make_shared<int>(dl::kDownloadCancelled);
  m_worker.Start(
      fw::UiChannel::Create(),
      [this, job, fetch, result](const plat::thread::WorkerRun& run) {
        // Lives on the worker's stack for the length of the fetch, which is as long as the engine
        // needs it.
        Sink sink(*run.channel, this);
        *result = fetch(*job, sink, run.stop);
      },
      // Once the worker has ended: the dialog handles the result (and may start the next try).
      [this, result](const plat::thread::WorkerRun& run) {
        run.channel->Post([this, result] { OnDownloadFinished(*result); });
      });
}

void CPageDownloadDlg::StopWorker() {
  // The dialog is going: the try is stopped, none of its calls runs any more, and the worker
  // is joined.
  m_worker.Shutdown(std::chrono::milliseconds(0));
}

// An empty result means that the status line keeps its text.
std::string CPageDownloadDlg::StatusText(const dl::DownloadNotify& r, int retryCount, const std::string& url) {
  switch (r.Code) {
    case dl::kNotifyBodyStart:
      if (r.Value1 != 0) return {};
      // retryCount counts repeats, so the first try, with 0, is shown as 1.
      return Format(G(u8" 开始下载..%d次 [%s]"), retryCount + 1, url);
    case dl::kNotifyProgress: {
      // With a non-zero Value1 the progress bar shows the state instead. Otherwise the text gives
      // the amount in units of 1000 bytes: 12340 becomes 12.34 KB.
      if (r.Value1 != 0) return {};
      return Format(G(u8" 已下载%0.2f KB"), static_cast<double>(r.Value2) * 0.001);
    }
    case dl::kNotifyFinal:
      if (r.Value1 == dl::kDownloadDone) return Format(G(u8" 下载成功.. [%s]"), url);
      if (r.Value1 == dl::kDownloadCancelled) return Format(G(u8" 用户中止.. [%s]"), url);
      if (r.Value1 >= 100) return Format(G(u8" 下载失败.. [%s]"), url);
      return {};
    default:
      return {};
  }
}

void CPageDownloadDlg::OnDownloadProgress(const dl::DownloadNotify& r) {
  if (r.Code == dl::kNotifyBodyStart && r.Value1 != 0) m_progress->SetRange(0, 100);
  // Value1 is the whole and Value2 the part done: 50000 of 200000 sets the bar to 25. The test for
  // zero also guards the division.
  if (r.Code == dl::kNotifyProgress && r.Value1 != 0) m_progress->SetPos(static_cast<int>(r.Value2 * 100 / r.Value1));
  const std::string status = StatusText(r, m_retryCount, m_strUrl);
  if (!status.empty()) SetDlgItemText(IDC_PAGE_STATUS, status);
}

void CPageDownloadDlg::OnDownloadFinished(int result) {
  // Has to come before StartWorker below uses m_worker again.
  m_worker.Reap();  // it has posted its result and is ending
  // The result may arrive after the dialog has ended or the try was stopped; it must then neither
  // start a new try nor launch the downloader.
  if (IsEnded() || m_worker.Run().stop.stop_requested()) return;
  if (result == dl::kDownloadDone || result == dl::kDownloadUpToDate) {
    std::string why;
    if (WriteLinkIndex(&why)) EndDialog(fw::IDOK);
    else GiveUp(why);
    return;
  }
  if (result == dl::kDownloadTooLarge) {  // another try would bring the same
    GiveUp(Format(G(u8" 网页太大(超过32MB),无法读取,请退出程序\n%s"), m_strUrl));
    return;
  }
  // The first try is not counted, so at most kMaxRepeats + 1 tries are made.
  if (m_retryCount >= kMaxRepeats) {
    GiveUp(Format(G(u8" 错误太多,无法下载该网页,请退出程序\n%s"), m_strUrl));
    return;
  }
  ++m_retryCount;
  SetDlgItemText(IDC_PAGE_STATUS, Format(G(u8" 有错误,重下,这是第%d 次.."), m_retryCount));
  // The job is unchanged, so the new try writes to the same local file.
  StartWorker();
}

void CPageDownloadDlg::GiveUp(const std::string& messageGbk) {
  SetDlgItemText(IDC_PAGE_MESSAGE, messageGbk);
  ShowDlgItem(IDC_PAGE_STATUS, false);
  ShowDlgItem(IDC_PAGE_PROGRESS, false);
  ShowDlgItem(IDC_PAGE_CLOSE, true);
}

bool CPageDownloadDlg::WriteLinkIndex(std::string* message) {
  std::string page, err;
  // Measuring the file first allows a separate message for a page that is too large. An unknown
  // size counts as 0 and leaves the verdict to ReadFile, which has the same limit.
  const bool tooLarge = plat::fs::FileSize(m_job->LocalPath).value_or(0) > kMaxPageBytes;
  const bool read = !tooLarge && plat::fs::ReadFile(m_job->LocalPath, page, kMaxPageBytes, &err);
  // The page is in memory now or of no use, so the file goes on success and on failure alike.
  plat::fs::RemoveFile(m_job->LocalPath);
  if (!read) {
    *message = Format(tooLarge ? G(u8" 网页太大(超过32MB),无法读取,请退出程序\n%s")
                               : G(u8" 无法读取下载的网页,请退出程序\n%s"),
                      m_strUrl);
    return false;
  }
  std::vector<dlcore::PageLink> links;
  dlcore::ExtractLinks(page, m_job->PageUrl, links);
  if (links.empty()) {
    *message = Format(G(u8" 该网页中没有链接,没有可下载的章节,请退出程序\n%s"), m_strUrl);
    return false;
  }
  const std::string exe = plat::registry::ReadDownloaderPath();
  if (exe.empty()) {
    *message = G(u8" 找不到下载程序的路径(ExePathName),无法显示链接,请退出程序");
    return false;
  }
  plat::handoff::LinkListWriter list(m_job->PageUrl, dlcore::GetPageTitle(page));
  for (const dlcore::PageLink& l : links) {
    // A link whose title is blank after trimming is listed under its address.
    const std::string title(plat::text::TrimWhite(l.title));
    // One refused link does not end the loop; only a full list does.
    if (!list.Add(l.url, title.empty() ? l.url : title) && list.Full()) break;
  }
  m_leftOut = list.LeftOut();
  if (m_leftOut > 0)
    std::fprintf(stderr, "QuGeterDlg: %zu links left out: the link list cannot hold their addresses\n", m_leftOut);
  const std::string path = list.WriteHandoff();
  if (path.empty()) {
    *message = Format(G(u8" 无法写入链接列表文件,请退出程序\n%s"), list.Error());
    return false;
  }
  // The list file's path is the started program's only argument. If the start fails nobody will
  // read the file, so it is removed here; otherwise it stays for that program.
  if (!plat::process::RunCommandLine({exe, path})) {
    plat::handoff::Remove(path);
    *message = Format(G(u8" 无法启动下载程序,请退出程序\n%s"), exe);
    return false;
  }
  return true;
}

void CPageDownloadDlg::OnCancel() {}  // Escape is swallowed

void CPageDownloadDlg::OnCloseButton() { EndDialog(fw::IDCANCEL); }

void CPageDownloadDlg::OnClose() {
  // Unlike the close button, the window can be closed in the middle of a download, so the worker
  // is stopped before the dialog ends.
  StopWorker();
  EndDialog(fw::IDCANCEL);
}

void CPageDownloadDlg::OnDestroy() { StopWorker(); }

}  // namespace dlapp
