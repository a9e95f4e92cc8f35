// The main window's build job: the JAR, CHM and TXT books and the tidy job run one at a time
// on a worker thread and report through the UI channel; the progress bar, the result button
// (which stops the job or opens its result) and the exit button show the job. What the job
// state is, the session decides; what the view needs of its window it asks through
// CBuildJobView::Window.
#pragma once

#include <functional>
#include <string>

#include "book_engine/builders/build_job.h"
#include "book_engine/builders/jobs/build_jobs.h"
#include "book_engine/session/maker_session.h"
#include "platform/thread/worker_host.h"

class CGradientProgressCtrl;
class CSkinButton;
class QWidget;

namespace maker {

class CBuildJobView {
 public:
  // What the view asks of the window it shows the job in.
  struct Window {
    QWidget* owner = nullptr;  // the job's messages are its
    // Shows a line in the job status line.
    std::function<void(const std::string& line)> showStatus;
    // Opens the project file again (a tidy job has rewritten it).
    std::function<void(const std::string& path, bool readOnly)> reopen;
    // The commands' update rules are to run again (a job started or its worker ended).
    std::function<void()> commandsChanged;
  };

  CBuildJobView(book::CMakerSession& session, Window window, CGradientProgressCtrl* progress, CSkinButton* result,
                CSkinButton* exit);
  // A worker still running here is told to stop and joined: its sends return at once from
  // now on, so it cannot wait for the window's thread.
  ~CBuildJobView();
  CBuildJobView(const CBuildJobView&) = delete;
  CBuildJobView& operator=(const CBuildJobView&) = delete;

  // True while the last job's worker thread runs.
  bool IsWorkerRunning() const { return host_.IsRunning(); }
  // Starts the job of that kind on the project file path on a worker thread, which reports
  // through a channel of its own; the session is "running". False (nothing started) while the
  // last job's worker still runs: one job at a time, and the window's thread never waits for
  // a worker that may be waiting for it.
  bool Start(const std::string& path, book::BuildJobKind kind);
  // A job's record (on the UI thread, while the worker waits).
  void OnBuildProgress(const book::BuildProgress& record);
  // The job function has returned: a job that sent no end record ends here, with an error.
  void OnBuildFinal(int result);
  // The result button: stops the running job, or opens the last job's result (saying why
  // when it cannot).
  void OnResultButton();
  // The result button disabled (the window starts, a project was opened or made), unless it
  // is a job's stop button.
  void DisableResultWhenIdle();
  // The window goes: a running worker is stopped and waited for up to 2 seconds, handling its
  // sends meanwhile; one still running then reports to nobody.
  void StopAndWait();

  // The jobs' worker: the stop and the channel of the current job, a fresh one for each.
  plat::thread::WorkerHost& Host() { return host_; }

 private:
  // The result button and the exit button as the job state has them.
  void ShowJobState();
  // The end of a job: its worker stopped, the window idle again.
  void EndJob();
  void ShowStatus(const std::string& line);
  // Opens the last finished job's result with the desktop, or says why not.
  void OpenResult();

  book::CMakerSession& session_;
  Window window_;
  CGradientProgressCtrl* progress_;
  CSkinButton* result_;
  CSkinButton* exit_;
  plat::thread::WorkerHost host_;
};

}  // namespace maker
