// QuilloJar's main window: the open project, its chapter list, the menu bar and toolbar with
// their command table, and the job state.
//
// The handlers live in several files: quillo_jar_dlg.cpp (the window, its start and end, the
// command table), quillo_jar_dlg_project.cpp (project and program commands) and
// quillo_jar_dlg_chapters.cpp (the chapter list's commands).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "book_engine/builders/build_job.h"
#include "book_engine/builders/jobs/build_jobs.h"
#include "book_engine/records/book_settings.h"
#include "book_engine/project_model/chapter_moves.h"
#include "book_engine/project_model/project.h"
#include "book_engine/settings/settings_store.h"
#include "platform/thread/worker_host.h"
#include "skin/skin_dialog.h"

class CChapterListCtrl;
class CChapterTableModel;
class CGradientProgressCtrl;
class CHyperLink;
class CSkinButton;
class QGroupBox;
class QHeaderView;
class QLabel;
class QMenuBar;
class QToolBar;

namespace fw {
class UiChannel;
}

class CQuilloJarDlg : public CSkinDialog {
 public:
  // program: the application's defaults and scheme library, which the window reads and
  // changes on its own thread only and which outlive it.
  explicit CQuilloJarDlg(book::ProgramSettings& program, QWidget* parent = nullptr);
  ~CQuilloJarDlg() override;

  // The project to open at start-up (the command line's); empty for none.
  void SetCommandLineProject(std::string path) { m_strCmdLineProject = std::move(path); }

  // Loads a project file into the window (its own rules are kept), read-only or not. 1 when
  // loaded; 0 when the file is damaged or not a project, which was said, and the previous
  // project stays.
  int OpenProject(const std::string& path, bool readOnly = false);
  // Saves to ProjectPath (asking for a name when the project is untitled). 1 saved; 0 not
  // saved: read-only, the save dialog cancelled, or the write failed (which was said).
  int SaveProject();
  void UpdateButtons();
  void EnableAddButtons(bool enable);
  void UpdateStatusText();
  // The open project: the window shows it and its commands change it.
  book::CProject& Project() { return m_project; }
  const book::CProject& Project() const { return m_project; }
  // The chapter list's model; a change made to the project's chapters other than through it
  // is announced to it (Reset, RowsChanged).
  CChapterTableModel& ChapterRows() { return *m_rows; }
  // The tip that shows a truncated cell of the chapter list whole.
  QLabel* CellTip() const;

  // The rule that enables a command's menu and toolbar items in the current state, as the
  // command table gives it (whether or not the command's handler is in place yet).
  bool CommandRule(int id) const;
  // True while the last job's worker thread runs.
  bool IsWorkerRunning() const;
  // True from the start of a job until it is stopped or its end has been handled.
  bool IsBuilding() const;
  // True from the start of a job until its end has been handled and its worker has ended:
  // the job runs or stops, and button 1020 is its abort button.
  bool IsJobActive() const;
  // The state the command rules read.
  bool IsModified() const { return m_project.IsModified(); }
  bool IsReadOnly() const { return m_project.IsReadOnly(); }
  int RowCount() const;
  int FirstSelectedRow() const;

  // ---- handlers (the command table's; tests call them as the menu does) ----
  // Window
  void OnExit();
  void OnFileExit();
  void OnListItemChanged();
  // The scheme editor on the scheme library.
  void OnEditSchemeLibrary();
  // The About box (system-menu items 16..31 and the About command).
  void ShowAboutBox();
  // Project and program commands
  void OnNewProject();
  void OnOpenProject();
  // Takes the edits into the project and saves; the result of SaveProject.
  int OnSaveProject();
  void OnSaveProjectCommand() { OnSaveProject(); }
  // The project settings; 1 when confirmed (the project changed), else the dialog's result.
  int OnConfig();
  void OnConfigCommand() { OnConfig(); }
  void OnEditIntroduction();
  void OnHelpMaker();
  void OnHelpDownloader();
  void OnOpenSourceUrl();
  void OnVisitHomePage();
  void OnOnlineUpgrade();
  void OnChangeBookTitle();
  void OnChangeFileName();
  // Chapter list commands
  void OnAddFiles();
  void OnAddDirectory();
  void OnDeleteChapters();
  void OnMoveUp();
  void OnMoveDown();
  void OnMoveToTop();
  void OnMoveToBottom();
  void OnToggleEditLock();
  void OnToggleDownloadLock();
  void OnChangeChapterTitle();
  void OnChapterProperties();
  void OnListDblClk();
  void OnListRClick();

  // ---- build jobs (quillo_jar_dlg_build.cpp) ----
  void OnBuildJar();
  void OnBuildChm();
  void OnBuildTxt();
  void OnTidyProject();
  // Button 1020: stops the running job, or opens the last job's result.
  void OnViewResult();
  // The chapter of the selected row in the text view dialog.
  void OnViewText();
  // Starts the job of that kind on the project file path on a worker thread, which reports
  // through a channel of its own; the window is "running". False (nothing started) while the
  // last job's worker still runs: one job at a time, and the window's thread never waits for
  // a worker that may be waiting for it.
  bool StartBuild(const std::string& path, book::BuildJobKind kind);
  // A job's record (on the UI thread, while the worker waits).
  void OnBuildProgress(const book::BuildProgress& record);
  // The job function has returned: a job that sent no end record ends here, with an error.
  void OnBuildFinal(int result);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange& dx) override;
  void OnCancel() override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSysCommand(int id) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class CQuilloJarDlgTestPeer;

  // Writes the configuration and the state file once, when the window ends; a file that
  // cannot be written is said while the window is still there.
  void SaveProgramSettings();
  // Tells the user that these settings files (newline-separated) were not written, and why.
  void ReportSettingsNotWritten(const std::string& files, const std::string& reason);
  bool m_bSettingsSaved = false;

  // One-time set-up of the controls (CreateControls).
  void CreateBars();
  void SetUpList();
  void SetUpButtonsAndProgress();
  void PlaceBars();
  // The four job commands: settings, save, start.
  void RunJobCommand(book::BuildJobKind kind);
  // The end of a job: the window is idle again.
  void EndJob();
  void SetJobStatus(const std::string& line);
  // Button 1020 disabled (a project was opened or made), unless it is a job's abort button.
  void DisableResultWhenIdle();

  // Project helpers (quillo_jar_dlg_project.cpp).
  enum class SaveResult { Saved, NotSaved, Failed };
  // Writes the project (SaveProject's steps), and the edits taken into it first.
  SaveResult SaveToFile();
  SaveResult SaveWithEdits();
  // Copies the edits' texts into the project (JarBookTitle too when it is empty).
  void TakeEditsIntoProject();
  // Asks whether to save a modified project first; false when the command must stop.
  bool SaveModifiedFirst();
  // Chapter helpers (quillo_jar_dlg_chapters.cpp).
  // Moves the first selected row; the selection goes with it.
  void MoveSelectedRow(book::RowMove how);
  // The project's lock toggle on rows, shown in the list.
  void ToggleLocks(const std::vector<int>& rows, book::CProject::LockKind kind);

  CSkinButton* m_btnExit = nullptr;
  CSkinButton* m_btnProperties = nullptr;
  CHyperLink* m_linkHome = nullptr;
  CSkinButton* m_btnView = nullptr;
  CSkinButton* m_btnDelete = nullptr;
  CSkinButton* m_btnAddFiles = nullptr;
  CSkinButton* m_btnAddDir = nullptr;
  CSkinButton* m_btnResult = nullptr;
  CSkinButton* m_btnUp = nullptr;
  CSkinButton* m_btnDown = nullptr;
  CGradientProgressCtrl* m_progress = nullptr;
  CChapterListCtrl* m_list = nullptr;
  std::string m_strBookTitle;
  std::string m_strFileName;
  book::ProgramSettings& m_program;
  book::CProject m_project;
  CChapterTableModel* m_rows = nullptr;
  // The jobs' worker: the stop and the channel of the current job, a fresh one for each.
  plat::thread::WorkerHost m_buildHost;
  int m_bAborting = 0;
  std::string m_strLastOutputDir;
  std::string m_strLastOutputFile;
  std::string m_strCmdLineProject;
  QIcon m_hIcon;
  QToolBar* m_toolBar = nullptr;
  QMenuBar* m_menuBar = nullptr;
  QHeaderView* m_header = nullptr;

  // The job started last: its kind, its project file, whether its end has not been handled
  // yet, and whether it is a JAR book without a reader program.
  book::BuildJobKind m_jobKind = book::BuildJobKind::Jar;
  std::string m_strJobProject;
  bool m_bJobOpen = false;
  bool m_bJobWithoutReader = false;

  QGroupBox* m_group = nullptr;
};
