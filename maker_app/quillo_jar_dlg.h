// QuilloJar's main window: it shows the open project and its chapter list, the menu bar and
// toolbar with their command table, and the job; it asks the user. What happens is decided by
// its session (book_engine/session/maker_session.h), which holds the project and the job state;
// the build job and its progress are shown by its job view (maker_app/build_job_view.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "book_engine/project_model/chapter_moves.h"
#include "book_engine/project_model/project.h"
#include "book_engine/session/maker_session.h"
#include "book_engine/settings/settings_store.h"
#include "skin/skin_dialog.h"

class QMenuBar;
class QToolBar;

class CQuilloJarDlgTestPeer;

namespace maker {

class CBuildJobView;
class CChapterListCtrl;
class CChapterTableModel;

class CQuilloJarDlg : public CSkinDialog {
 public:
  using SaveResult = book::CMakerSession::SaveResult;

  // program: the application's defaults and scheme library, which the window reads and
  // changes on its own thread only and which outlive it.
  explicit CQuilloJarDlg(book::ProgramSettings& program, QWidget* parent = nullptr);
  ~CQuilloJarDlg() override;

  // What the window shows and decides by: the project, the edits' texts, the job state.
  book::CMakerSession& Session() { return m_session; }
  const book::CMakerSession& Session() const { return m_session; }
  book::CProject& Project() { return m_session.Project(); }
  const book::CProject& Project() const { return m_session.Project(); }
  // The project to open at start-up (the command line's); empty for none.
  void SetCommandLineProject(std::string path) { m_session.CommandLineProject = std::move(path); }

  // Loads a project file into the window (its own rules are kept), read-only or not, and
  // answers how the load went: a file that is not a project or cannot be read is said (the
  // reason stays in Project().Error()), and the previous project stays.
  book::ProjectLoad OpenProject(const std::string& path, bool readOnly = false);
  // The save of every command: the edits go into the project, which is written to its path
  // (asking for a name when it is untitled, and before replacing a project file that was
  // changed on disk since this window read or wrote it); a failed write is said.
  SaveResult SaveProject() { return SaveProject(nullptr); }
  // The buttons beside the chapter list as the command table's rules have them.
  void UpdateButtons();
  void UpdateStatusText();

  // What the command table's rules read: whether the last job's worker thread runs, and the
  // chapter list's first selected row (-1: none).
  bool IsWorkerRunning() const;
  int FirstSelectedRow() const;

  // ---- handlers (the command table's; tests call them as the menu does) ----
  void OnExit();
  void OnFileExit();
  void OnListItemChanged();
  void OnEditSchemeLibrary();
  // The About box (system-menu items 16..31 and the About command).
  void ShowAboutBox();
  // Project and program commands
  void OnNewProject();
  void OnOpenProject();
  void OnSaveProject() { SaveProject(); }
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
  // The chapter of the selected row in the text view dialog.
  void OnViewText();
  // Build jobs: settings, save, start.
  void OnBuildJar();
  void OnBuildChm();
  void OnBuildTxt();
  void OnTidyProject();
  // The result button: stops the running job, or opens the last job's result.
  void OnViewResult();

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
  friend class ::CQuilloJarDlgTestPeer;

  // Writes the configuration and the state file once, when the window ends; a file that
  // cannot be written is said while the window is still there.
  void SaveProgramSettings();
  // Tells the user which settings files were not written, and why.
  void ReportSettingsNotWritten(const book::CMakerSession::NotWritten& failed);

  // One-time set-up of the controls (CreateControls).
  void CreateBars();
  void SetUpControls();
  void PlaceBars(QMenuBar* menuBar, QToolBar* toolBar);
  // Shows the project just opened, made or saved: the window title (prefix and the file's
  // name), its path, the edits, the chapters and the status line.
  void ShowProject(const std::string& titlePrefix);
  // The four job commands: settings, save, start.
  void RunJobCommand(book::BuildJobKind kind);
  // The save; for the exit button (stay set) the question before replacing a changed project
  // file also offers to stay, and *stay says whether the user chose that.
  SaveResult SaveProject(bool* stay);
  // Asks whether to save a modified project first; false when the command must stop.
  bool SaveModifiedFirst();
  // Moves the first selected row; the selection goes with it.
  void MoveSelectedRow(book::RowMove how);
  // The project's lock toggle on rows, shown in the list.
  void ToggleLocks(const std::vector<int>& rows, book::CProject::LockKind kind);

  book::CMakerSession m_session;
  CChapterListCtrl* m_list = nullptr;
  CChapterTableModel* m_rows = nullptr;
  std::unique_ptr<CBuildJobView> m_jobs;
};

}  // namespace maker
