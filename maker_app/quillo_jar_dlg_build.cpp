// The main window's build jobs: the JAR, CHM and TXT books and the tidy job run one at a
// time on a worker thread and report through the UI channel; button 1020 stops the job or
// opens its result. Also the text view and the About box.
#include <QIcon>
#include <cstdio>
#include <stop_token>

#include "book_engine/builders/jar/jar_formats.h"
#include "book_engine/builders/jobs/build_jobs.h"
#include "framework/desktop.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "framework/ui_channel.h"
#include "maker_app/about_dlg.h"
#include "maker_app/quillo_jar_dlg.h"
#include "maker_app/text_view_dlg.h"
#include "resources/maker/maker_resources.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/skin_button.h"

using namespace book;
using namespace res;
using fw::G;

namespace {

// Hands a job's records, from its worker, to the window through the channel. Once the
// channel is detached (the window goes away) nothing reaches the window any more.
class WindowSink : public IBuildProgressSink {
 public:
  WindowSink(std::shared_ptr<plat::thread::SyncChannel> channel, CQuilloJarDlg* window)
      : channel_(std::move(channel)), window_(window) {}
  void OnBuildProgress(const BuildProgress& record) override {
    channel_->Send([&] { window_->OnBuildProgress(record); });
  }
  void OnBuildFinal(int result) override {
    channel_->Send([&] { window_->OnBuildFinal(result); });
  }
  void ShowMessage(const std::string& text) override {
    channel_->Send([&] { fw::MessageBox(window_, text, fw::AppTitle(), fw::MB_OK | fw::MB_ICONWARNING); });
  }

 private:
  std::shared_ptr<plat::thread::SyncChannel> channel_;
  CQuilloJarDlg* window_;
};

// What a worker owns for the whole job: its kind, the parameter block and its sink.
struct JobBlock {
  JobBlock(BuildJobKind kind, std::shared_ptr<plat::thread::SyncChannel> channel, CQuilloJarDlg* window)
      : kind(kind), sink(std::move(channel), window) {}
  BuildJobKind kind;
  BuildParams params;
  WindowSink sink;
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

}  // namespace

// ---- job commands ----

void CQuilloJarDlg::OnBuildJar() { RunJobCommand(BuildJobKind::Jar); }
void CQuilloJarDlg::OnBuildChm() { RunJobCommand(BuildJobKind::Chm); }
void CQuilloJarDlg::OnBuildTxt() { RunJobCommand(BuildJobKind::Txt); }
void CQuilloJarDlg::OnTidyProject() { RunJobCommand(BuildJobKind::Tidy); }

void CQuilloJarDlg::RunJobCommand(BuildJobKind kind) {
  // One job at a time, whatever the menus show.
  switch (m_session.CanStartJob(kind, IsWorkerRunning())) {
    case CMakerSession::JobStart::Go:
      break;
    case CMakerSession::JobStart::Ignored:
      return;
    case CMakerSession::JobStart::ReadOnlyTidy:
      fw::MessageBox(this, G(u8"工程以只读方式打开,不能整理工程文件。"), fw::AppTitle(),
                     fw::MB_OK | fw::MB_ICONWARNING);
      return;
  }
  if (OnConfig() != fw::IDOK) return;
  // A read-only project is built from its file as it is; otherwise the file must hold what
  // the window shows (a failed save has said why; a cancelled one just stops).
  if (!Project().IsReadOnly() && SaveProject() != SaveResult::Saved) return;
  StartBuild(Project().Settings().ProjectPath, kind);
}

bool CQuilloJarDlg::StartBuild(const std::string& path, BuildJobKind kind) {
  // Joining a worker that still runs could wait for ever: it may be waiting in a send for
  // this very thread.
  if (IsWorkerRunning()) return false;
  std::shared_ptr<fw::UiChannel> channel = fw::UiChannel::Create();
  UpdateData(true);
  auto job = std::make_shared<JobBlock>(kind, channel, this);
  job->params.Sink = &job->sink;
  job->params.Settings = m_session.JobSettings(path);
  // The defaults and the current scheme's rules as they are now: what the configuration
  // dialog and the scheme editor change later applies to the next job.
  job->params.Defaults = m_session.Program().Defaults();
  UpdateData(false);

  m_session.StartJob(kind, job->params.Settings);
  m_btnResult->setEnabled(true);
  ShowJobState();

  // The last job's worker has ended: the host joins it at once.
  m_buildHost.Start(
      channel,
      [job](const plat::thread::WorkerRun& run) {
        // The window's stop stops the job (which also stops itself when it fails).
        std::stop_callback stopJob(run.stop, [&job] { job->params.Stop.request_stop(); });
        RunBuildJob(job->kind, job->params);
      },
      // Runs the update rules once the worker has ended (the host wakes a waiting window).
      [this](const plat::thread::WorkerRun& run) { run.channel->Post([this] { UpdateCommands(); }); });
  UpdateCommands();
  return true;
}

// ---- records ----

void CQuilloJarDlg::OnBuildProgress(const BuildProgress& r) {
  switch (r.Code) {
    case BUILD_START:
      m_progress->SetRange(0, r.Value1);
      m_progress->SetPos(0);
      break;
    case BUILD_FILE_ADDED:
      m_progress->SetPos(r.Value1);
      break;
    case BUILD_FINISHED:
      fw::Desktop().PlaySound("sound\\m_01.wav");
      break;
    default:
      break;
  }
  if (m_session.JobRecord(r)) EndJob();
  SetJobStatus(ProgressLine(r));
  // The tidy job has rewritten the project file before its last record: show its chapters
  // (unless another project was opened meanwhile). The open leaves the modified flag as it was.
  if (m_session.ReopensTidiedProject(r)) {
    const bool modified = Project().IsModified();
    OpenProject(m_session.JobProject(), Project().IsReadOnly());
    Project().SetModified(modified);
  }
}

void CQuilloJarDlg::OnBuildFinal(int result) {
  // A job that ended without an end record (no reader program for the phone type, or a
  // failure inside the job) must not leave the window running for ever.
  std::string line;
  switch (m_session.JobReturned()) {
    case CMakerSession::JobReturn::Ended:
      return;  // the end record came first, as it should
    case CMakerSession::JobReturn::WithoutReader:
      line = G(u8"错误! 所选手机类型没有JAR阅读程序,没有生成电子书");
      break;
    case CMakerSession::JobReturn::Unexpected:
      line = G(u8"错误! 任务意外结束,结果码:") + Num(result) + " ";
      break;
  }
  EndJob();
  SetJobStatus(line);
}

void CQuilloJarDlg::ShowJobState() {
  // Stopping: the button still reads "中断(&C)" until the end record and stays pressed.
  const JobState state = m_session.Job();
  const bool idle = state == JobState::Idle;
  m_btnResult->setCheckable(state == JobState::Stopping);
  m_btnResult->setChecked(state == JobState::Stopping);
  SetDlgItemText(IDC_VIEW_RESULT, idle ? G(u8"查看成果") : G(u8"中断(&C)"));
  m_btnResult->setIcon(QIcon(Bitmap(idle ? IDB_VIEW_RESULT : IDB_ABORT)));
  m_btnExit->setEnabled(idle);
}

void CQuilloJarDlg::EndJob() {
  m_buildHost.Stop();
  ShowJobState();
}

void CQuilloJarDlg::DisableResultWhenIdle() {
  if (m_session.Job() == JobState::Idle && !IsWorkerRunning()) EnableDlgItem(IDC_VIEW_RESULT, false);
}

void CQuilloJarDlg::SetJobStatus(const std::string& line) {
  if (line.empty()) return;
  UpdateData(true);
  SetDlgItemText(IDC_JOB_STATUS, line);
  UpdateData(false);
}

// ---- button 1020 ----

void CQuilloJarDlg::OnViewResult() {
  if (m_session.StopJob()) m_buildHost.Stop();
  // Stopping: 1020 opens nothing until the end record; the status line says that the stop
  // was taken.
  if (m_session.Job() == JobState::Stopping) {
    ShowJobState();
    SetJobStatus(G(u8"正在中断,等待任务结束..."));
    return;
  }
  if (const std::string result = m_session.ResultToOpen(); !result.empty()) fw::Desktop().OpenFile(result);
}

// ---- text view and About ----

void CQuilloJarDlg::OnViewText() {
  const int row = FirstSelectedRow();
  if (row < 0) return;
  CTextViewDlg dlg(Project(), row, this);
  dlg.Library = &m_session.Program().Schemes;
  dlg.DoModal();
  // Deliberate: viewing a chapter marks the project modified, though nothing changed.
  Project().SetModified();
}

void CQuilloJarDlg::ShowAboutBox() {
  CAboutDlg dlg(this);
  dlg.DoModal();
}
