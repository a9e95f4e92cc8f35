// What the maker's main window decides, without a window: the open project with the book title
// and file name that its two edits show, the one save, the rules of start-up and of the
// configuration command, and the state of the build job. The window shows this and asks the
// user (a name, a question, a message); this class says what happens.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "book_engine/builders/build_job.h"
#include "book_engine/builders/jobs/build_jobs.h"
#include "book_engine/project_model/project.h"
#include "book_engine/settings/settings_store.h"
#include "platform/fs/file_stamp.h"

namespace book {

// The build job as the window shows it: none (or the last one has ended), one that runs, one
// told to stop that has not yet sent its end.
enum class JobState { Idle, Running, Stopping };

class CMakerSession {
 public:
  // program: the application's defaults and scheme library, which outlive the session.
  explicit CMakerSession(ProgramSettings& program);

  ProgramSettings& Program() { return program_; }
  CProject& Project() { return project_; }
  const CProject& Project() const { return project_; }

  // The texts of the two edits. The project takes them when it is saved, configured or built
  // (NamesIntoProject) and gives them when it is opened, made or configured.
  std::string BookTitle;
  std::string FileName;
  // The project to open at start-up (the command line's); empty for none.
  std::string CommandLineProject;

  // ---- start-up ----
  // Reads the program's settings and makes a new project on the configuration's defaults;
  // then open (the window's, which says why it refuses) opens CommandLineProject. Without
  // one, or refused, the project is the untitled one ("未命名.proj") in the folder books are
  // saved in by default (plat::fs::DefaultSavePath). Either way it takes the current
  // scheme's rules and is neither modified nor read-only, and no job runs.
  // True when the command line's project is open.
  bool StartUp(const std::function<bool(const std::string& path)>& open);

  // ---- the project ----
  // Opens path over the open project with the program's defaults (CProject::Open); once
  // loaded, the edits show its title and file name.
  ProjectLoad Open(const std::string& path, bool readOnly);
  // The settings the new-project dialog starts from: the open project's, named "未命名" in its
  // folder, without title, file name and introduction.
  CBookSettings NewProjectSettings() const;
  // The project the new-project dialog confirmed; without rules of its own it takes the
  // current scheme's.
  void NewProject(CBookSettings settings);
  // Modified and writable: a save would write something.
  bool HasUnsavedChanges() const { return project_.IsModified() && !project_.IsReadOnly(); }
  // The edits' texts into the project's settings (the title as the JAR title too when that
  // is empty).
  void NamesIntoProject();

  enum class SaveResult { Saved, NotSaved, Failed };
  // What a save asks the user. chooseName: a name for an untitled project (nullopt:
  // cancelled). replaceBeside: whether an existing ".proj" beside an opened chapter-list file
  // or package may be replaced. replaceChanged: whether the project file, which someone else
  // (another window, the downloader) has written since this session read or wrote it, may be
  // replaced; unset means no.
  struct SaveQuestions {
    std::function<std::optional<std::string>(const std::string& path)> chooseName;
    std::function<bool(const std::string& path)> replaceBeside;
    std::function<bool(const std::string& path)> replaceChanged;
  };
  // The one save: the file name made safe and the edits taken into the project, then the
  // project file written where CProject::SaveTarget puts it. NotSaved: read-only, or the
  // user cancelled or declined (the file on disk is as it was). Failed: the write failed
  // (Project().Error() says why; the old file is intact). Saved: the project's path is the
  // file written and it is not modified.
  SaveResult Save(const SaveQuestions& ask);
  // True when a file is at path that this session has not read, made or written as it is
  // now: another program wrote it since, or this session never knew it (a file the user
  // picked or agreed to replace is known from then on).
  bool ChangedOnDisk(const std::string& path) const;
  // The file the last Save wrote or tried to write; empty when it asked nothing of the disk.
  const std::string& LastSavePath() const { return savePath_; }

  // The settings files that could not be written (newline-separated; empty when all were)
  // and why.
  struct NotWritten {
    std::string files;
    std::string reasons;
  };
  // The project settings dialog confirmed with settings: they become the project's, which is
  // modified, and the edits show its title and file name; the program's defaults take its
  // output options (CopyProgramDefaults), and the configuration is written when there is a
  // settings file.
  NotWritten SettingsConfirmed(const CBookSettings& settings);
  // The output options that the configuration command copies from a project into the
  // program's defaults; the producers and their address only where the defaults have none.
  static void CopyProgramDefaults(const CBookSettings& project, CBookSettings& defaults);
  // Writes the configuration and the state file when the window ends, once (later calls
  // write nothing); nothing without a settings file.
  NotWritten SaveProgramSettings();

  // ---- the build job ----
  JobState Job() const { return job_; }
  enum class JobStart { Go, Ignored, ReadOnlyTidy };
  // Whether a job command goes on: one job at a time (none while the last one is open or its
  // worker still runs), the books need chapters, and tidying, which rewrites the project file
  // and removes chapter files, refuses a read-only project.
  JobStart CanStartJob(BuildJobKind kind, bool workerRunning) const;
  // The settings a job on the project file path gets: a copy of the project's with the
  // edits' texts (NamesIntoProject's rule), which later changes leave alone.
  CBookSettings JobSettings(const std::string& path) const;
  // A job of that kind on settings has started: Running.
  void StartJob(BuildJobKind kind, const CBookSettings& settings);
  // The JAR jobs need a reader program for the phone type; without one the job builds
  // nothing and sends no end record.
  static bool NeedsReaderProgram(BuildJobKind kind);
  // The stop asked for: a running job becomes Stopping (true: the window stops its worker).
  bool StopJob();
  // A record of the job: true when it ends the job (finished, stopped, failed), which is then
  // Idle; a finished job's output is what ResultToOpen gives from now on. A tidy job's
  // warning of a chapter file it could not write (one with a reason) is counted.
  bool JobRecord(const BuildProgress& record);
  // True when record ends a tidy job on the open project, whose file it has rewritten: the
  // window opens JobProject again.
  bool ReopensTidiedProject(const BuildProgress& record) const;
  const std::string& JobProject() const { return jobProject_; }
  enum class JobReturn { Ended, Incomplete, WithoutReader, Unexpected };
  // The job's function has returned with result. Ended: its end record came first.
  // Incomplete: so did its finished or stopped record, but the result is a failure: the job
  // went on past files it could not write (the tidy job), and did not write all it should
  // (UnwrittenFiles, FirstUnwrittenReason). Otherwise the job ends here (Idle), because its
  // phone type has no reader program or unexpectedly.
  JobReturn JobReturned(int result);
  // The files the last job warned it could not write, and the first one's reason (GBK).
  int UnwrittenFiles() const { return unwritten_; }
  const std::string& FirstUnwrittenReason() const { return firstUnwritten_; }
  // What the result button opens: the last finished job's file, or its folder when it left
  // no single file; empty when no job has finished.
  std::string ResultToOpen() const;
  const std::string& LastOutputDir() const { return lastOutputDir_; }
  const std::string& LastOutputFile() const { return lastOutputFile_; }

 private:
  void NamesFromProject();
  // The project file at path is what this session knows from now on (read, agreed to or
  // written); none when nothing is there.
  void KnowFile(const std::string& path);

  ProgramSettings& program_;
  CProject project_;
  std::string savePath_;
  std::string knownPath_;
  std::optional<plat::fs::FileStamp> known_;
  bool settingsSaved_ = false;
  JobState job_ = JobState::Idle;
  BuildJobKind jobKind_ = BuildJobKind::Jar;
  std::string jobProject_;
  bool jobWithoutReader_ = false;
  int jobEnd_ = 0;  // the code of the job's end record; 0 before it
  int unwritten_ = 0;
  std::string firstUnwritten_;
  std::string lastOutputDir_;
  std::string lastOutputFile_;
};

}  // namespace book
