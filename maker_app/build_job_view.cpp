#include "maker_app/build_job_view.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <stop_token>

#include "framework/desktop.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "framework/ui_channel.h"
#include "platform/fs/fs.h"
#include "resources/maker/maker_resources.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/skin_button.h"

namespace maker {

using namespace book;
using fw::G;

namespace {

// Hands a job's records, from its worker, to the view through the channel. Once the channel
// is detached (the window goes away) nothing reaches the view any more.
class ViewSink : public IBuildProgressSink {
 public:
  ViewSink(std::shared_ptr<plat::thread::SyncChannel> channel, CBuildJobView* view, QWidget* owner)
      : channel_(std::move(channel)), view_(view), owner_(owner) {}
  void OnBuildProgress(const BuildProgress& record) override {
    channel_->Send([&] { view_->OnBuildProgress(record); });
  }
  void OnBuildFinal(int result) override {
    channel_->Send([&] { view_->OnBuildFinal(result); });
  }
  void ShowMessage(const std::string& text) override {
    channel_->Send([&] { fw::MessageBox(owner_, text, fw::AppTitle(), fw::MB_OK | fw::MB_ICONWARNING); });
  }

 private:
  std::shared_ptr<plat::thread::SyncChannel> channel_;
  CBuildJobView* view_;
  QWidget* owner_;
};

// What a worker owns for the whole job: its kind, the parameter block and its sink.
struct JobBlock {
  JobBlock(BuildJobKind kind, std::shared_ptr<plat::thread::SyncChannel> channel, CBuildJobView* view,
           QWidget* owner)
      : kind(kind), sink(std::move(channel), view, owner) {}
  BuildJobKind kind;
  BuildParams params;
  ViewSink sink;
};

std::string Num(int n) { return std::to_string(n); }

// The job status line of a record; empty for the records that show nothing.
std::string ProgressLine(const BuildProgress& r) {
  switch (r.Code) {
    case BUILD_START:
      return G(u8"开始处理,共") + Num(r.Value1) + G(u8"个文件,保存目录[") + r.Text1 + "]";
    case BUILD_FILE_ADDED:
      return G(u8"生成文件:") + r.Text2 + G(u8" 加入:") + r.Text1;
    case BUILD_FINISHED:
      return G(u8"完成!生成文件保存在:[") + r.Text1 + G(u8"] 共计") + Num(r.Value1) + G(u8"个文件,加入") +
             Num(r.Value2) + G(u8"文本文件");
    case BUILD_STOPPED:
      return G(u8"用户中断!生成文件保存在:[") + r.Text1 + G(u8"] 已完成") + Num(r.Value1) + G(u8"个文件,加入") +
             Num(r.Value2) + G(u8"文本文件");
    case BUILD_ERROR: {
      std::string line = G(u8"错误! 错误码:") + Num(r.Value1) + " ";
      if (r.Value1 == BUILD_ERR_JAR_CREATE)
        line += G(u8"无法创建输出文件或目录[") + r.Text1 + "]";
      else if (r.Value1 == BUILD_ERR_TEMPLATE)
        line += G(u8"找不到阅读程序模板(资源") + r.Text1 + G(u8")或模板已损坏");
      else if (r.Value1 == BUILD_ERR_COMPILE)
        line += G(u8"CHM电子书编译失败[") + r.Text1 + "]";
      return line + r.Text2;  // the reason the job gave, when it knew one
    }
    case BUILD_WARNING:
      return G(u8"警告错误! 文件[") + r.Text1 + G(u8"] 错误,警告码:") + Num(r.Value1) + " ";
    default:
      return {};
  }
}

// The job status line of a job that ended with its usual last record but did not write every
// file it should have: how many it could not write and why the first could not be written.
std::string IncompleteLine(int result, int unwritten, const std::string& firstReason) {
  std::string line = G(u8"未能全部完成! 错误码:") + Num(result);
  if (unwritten > 0) line += G(u8" 有") + Num(unwritten) + G(u8"个文件没有写入,第一个的原因: ") + firstReason;
  return line;
}

}  // namespace

CBuildJobView::CBuildJobView(CMakerSession& session, Window window, CGradientProgressCtrl* progress,
                             CSkinButton* result, CSkinButton* exit)
    : session_(session), window_(std::move(window)), progress_(progress), result_(result), exit_(exit) {}

CBuildJobView::~CBuildJobView() { host_.Shutdown(std::chrono::milliseconds(0)); }

bool CBuildJobView::Start(const std::string& path, BuildJobKind kind) {
  // Joining a worker that still runs could wait for ever: it may be waiting in a send for
  // this very thread.
  if (IsWorkerRunning()) return false;
  std::shared_ptr<fw::UiChannel> channel = fw::UiChannel::Create();
  auto job = std::make_shared<JobBlock>(kind, channel, this, window_.owner);
  job->params.Sink = &job->sink;
  job->params.Settings = session_.JobSettings(path);
  // The defaults and the current scheme's rules as they are now: what the configuration
  // dialog and the scheme editor change later applies to the next job.
  job->params.Defaults = session_.Program().Defaults();

  session_.StartJob(kind, job->params.Settings);
  result_->setEnabled(true);
  ShowJobState();

  // The last job's worker has ended: the host joins it at once.
  host_.Start(
      channel,
      [job](const plat::thread::WorkerRun& run) {
        // The window's stop stops the job (which also stops itself when it fails).
        std::stop_callback stopJob(run.stop, [&job] { job->params.Stop.request_stop(); });
        RunBuildJob(job->kind, job->params);
      },
      // Runs the update rules once the worker has ended (the host wakes a waiting window).
      [commandsChanged = window_.commandsChanged](const plat::thread::WorkerRun& run) {
        run.channel->Post(commandsChanged);
      });
  window_.commandsChanged();
  return true;
}

// ---- records ----

void CBuildJobView::OnBuildProgress(const BuildProgress& r) {
  switch (r.Code) {
    case BUILD_START:
      progress_->SetRange(0, r.Value1);
      progress_->SetPos(0);
      break;
    case BUILD_FILE_ADDED:
      progress_->SetPos(r.Value1);
      break;
    case BUILD_FINISHED:
      fw::Desktop().PlaySound("sound\\m_01.wav");
      break;
    default:
      break;
  }
  if (session_.JobRecord(r)) EndJob();
  ShowStatus(ProgressLine(r));
  // The tidy job has rewritten the project file before its last record: show its chapters
  // (unless another project was opened meanwhile). The open leaves the modified flag as it was.
  if (session_.ReopensTidiedProject(r)) {
    CProject& project = session_.Project();
    const bool modified = project.IsModified();
    window_.reopen(session_.JobProject(), project.IsReadOnly());
    project.SetModified(modified);
  }
}

void CBuildJobView::OnBuildFinal(int result) {
  // A job that ended without an end record (no reader program for the phone type, or a
  // failure inside the job) must not leave the window running for ever.
  std::string line;
  switch (session_.JobReturned(result)) {
    case CMakerSession::JobReturn::Ended:
      return;  // the end record came first, as it should
    case CMakerSession::JobReturn::Incomplete:
      // The end record came first, but the job went on past files it could not write: its
      // line is no plain success.
      ShowStatus(IncompleteLine(result, session_.UnwrittenFiles(), session_.FirstUnwrittenReason()));
      return;
    case CMakerSession::JobReturn::WithoutReader:
      line = G(u8"错误! 所选手机类型没有JAR阅读程序,没有生成电子书");
      break;
    case CMakerSession::JobReturn::Unexpected:
      line = G(u8"错误! 任务意外结束,结果码:") + Num(result) + " ";
      break;
  }
  EndJob();
  ShowStatus(line);
}

void CBuildJobView::ShowJobState() {
  // Stopping: the button still reads "中断(&C)" until the end record and stays pressed.
  const JobState state = session_.Job();
  const bool idle = state == JobState::Idle;
  result_->setCheckable(state == JobState::Stopping);
  result_->setChecked(state == JobState::Stopping);
  result_->setText(fw::Qs(idle ? G(u8"查看成果") : G(u8"中断(&C)")));
  result_->setIcon(QIcon(res::Bitmap(idle ? res::IDB_VIEW_RESULT : res::IDB_ABORT)));
  exit_->setEnabled(idle);
}

void CBuildJobView::EndJob() {
  host_.Stop();
  ShowJobState();
}

void CBuildJobView::DisableResultWhenIdle() {
  if (session_.Job() == JobState::Idle && !IsWorkerRunning()) result_->setEnabled(false);
}

void CBuildJobView::ShowStatus(const std::string& line) {
  if (!line.empty()) window_.showStatus(line);
}

void CBuildJobView::OnResultButton() {
  if (session_.StopJob()) host_.Stop();
  // Stopping: the button opens nothing until the end record; the status line says that the
  // stop was taken.
  if (session_.Job() == JobState::Stopping) {
    ShowJobState();
    ShowStatus(G(u8"正在中断,等待任务结束..."));
    return;
  }
  OpenResult();
}

void CBuildJobView::OpenResult() {
  const std::string caption = G(u8"查看成果");
  const std::string result = session_.ResultToOpen();
  // Each way of not opening says why: nothing has finished yet (the last job failed or was
  // stopped), the result is gone, or the desktop could not open it.
  if (result.empty()) {
    fw::MessageBox(window_.owner, G(u8"还没有完成的生成任务,没有可以查看的成果(上一个任务的结果见状态行)。"), caption,
                   fw::MB_OK | fw::MB_ICONINFORMATION);
    return;
  }
  if (!plat::fs::Exists(result)) {
    fw::MessageBox(window_.owner, G(u8"找不到生成的成果:\n") + result + G(u8"\n它已被移动或删除。"), caption,
                   fw::MB_OK | fw::MB_ICONWARNING);
    return;
  }
  // The desktop may say so later, when the window may be gone.
  fw::Desktop().OpenFile(result, [owner = QPointer<QWidget>(window_.owner), result, caption](const std::string& why) {
    if (owner) fw::MessageBox(owner, G(u8"无法打开生成的成果:\n") + result + "\n" + why, caption, fw::MB_OK | fw::MB_ICONERROR);
  });
}

void CBuildJobView::StopAndWait() {
  if (!IsWorkerRunning()) return;
  host_.Stop();
  const std::shared_ptr<plat::thread::SyncChannel>& channel = host_.Run().channel;
  channel->WaitWhileHandlingSends([this] { return !IsWorkerRunning(); }, std::chrono::seconds(2));
  // Still running (an outside compiler, say): it reports to nobody from now on; the window
  // joins it when it is destroyed.
  if (IsWorkerRunning()) channel->Detach();
}

}  // namespace maker
