#include "book_engine/session/maker_session.h"

#include <ctime>

#include "book_engine/builders/jar/jar_formats.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

namespace book {

using plat::text::G;

CMakerSession::CMakerSession(ProgramSettings& program)
    : BookTitle(G(u8"未命名")), FileName(G(u8"未命名")), program_(program) {}

// ---- start-up ----

bool CMakerSession::StartUp(const std::function<bool(const std::string& path)>& open) {
  program_.Load();
  project_.New(program_.Config);
  const bool opened = !CommandLineProject.empty() && open(CommandLineProject);
  // The untitled project is proposed where books go by default, never in the working folder
  // (a checkout, when started from a terminal there); proposing it makes nothing.
  if (!opened) project_.Settings().ProjectPath = plat::fs::WithTrailingSeparator(plat::fs::DefaultSavePath()) + G(u8"未命名.proj");
  // Start-up always works with the current scheme's rules, an opened project too.
  project_.Settings().Rules = program_.Schemes.CurrentRules();
  project_.SetModified(false);
  project_.SetReadOnly(false);
  job_ = JobState::Idle;
  return opened;
}

// ---- the project ----

ProjectLoad CMakerSession::Open(const std::string& path, bool readOnly) {
  // Stamped before it is read: a write that comes between is taken as a change, never missed.
  // A chapter-list file or a package is never written back (its ".proj" beside it is asked
  // for), and a package may be large: only a project file is stamped.
  bool besideIt = false;
  CProject::SaveTarget(path, &besideIt);
  const std::optional<plat::fs::FileStamp> stamp =
      besideIt ? std::nullopt : plat::fs::FileStamp::Take(path);
  const ProjectLoad result = project_.Open(path, readOnly, program_.Defaults());
  if (result != ProjectLoad::Loaded) return result;
  NamesFromProject();
  knownPath_ = besideIt ? std::string() : path;
  known_ = stamp;
  return result;
}

CBookSettings CMakerSession::NewProjectSettings() const {
  CBookSettings settings = project_.Settings();
  settings.ProjectPath = GetDriveDir(settings.ProjectPath) + G(u8"未命名");
  settings.BookTitle.clear();
  settings.BookFileName.clear();
  settings.Intro.clear();
  return settings;
}

void CMakerSession::NewProject(CBookSettings settings) {
  project_.New(std::move(settings));
  if (project_.Settings().Rules.empty()) project_.Settings().Rules = program_.Schemes.CurrentRules();
  NamesFromProject();
  // The new-project dialog has asked before naming an existing file: as it is now, it may go.
  KnowFile(project_.Settings().ProjectPath);
}

void CMakerSession::KnowFile(const std::string& path) {
  knownPath_ = path;
  known_ = plat::fs::FileStamp::Take(path);
}

bool CMakerSession::ChangedOnDisk(const std::string& path) const {
  // Nothing there to lose (a folder there fails the write, which says so).
  if (plat::fs::GetKind(path) != plat::fs::Kind::File) return false;
  const std::optional<plat::fs::FileStamp> now = plat::fs::FileStamp::Take(path);
  return path != knownPath_ || !known_ || !now || *now != *known_;
}

void CMakerSession::NamesFromProject() {
  BookTitle = project_.Settings().BookTitle;
  FileName = project_.Settings().BookFileName;
}

void CMakerSession::NamesIntoProject() {
  CBookSettings& settings = project_.Settings();
  settings.BookTitle = BookTitle;
  settings.BookFileName = FileName;
  if (settings.JarBookTitle.empty()) settings.JarBookTitle = BookTitle;
}

CMakerSession::SaveResult CMakerSession::Save(const SaveQuestions& ask) {
  savePath_.clear();
  FileName = MakeSafeFileName(FileName);
  NamesIntoProject();
  if (project_.IsReadOnly()) return SaveResult::NotSaved;
  std::string path = project_.Settings().ProjectPath;
  // Whether the user has agreed to replace what is at the path (the chooser of a new name
  // asks before it names an existing file).
  bool agreed = false;
  if (CProject::NeedsName(path)) {
    std::optional<std::string> chosen = ask.chooseName(path);
    if (!chosen) return SaveResult::NotSaved;
    path = *chosen;
    agreed = true;
  }
  // The project file's time before the save stamps the rows added since the last load.
  const std::time_t before = plat::fs::ModTime(path).value_or(std::time(nullptr));
  // A chapter-list file and a package are read only: the project is saved beside them as a
  // ".proj" (writing it into a package would replace the archive and what else it holds).
  // A ".proj" in any case keeps its own name: "Book.PROJ" is written, not a "Book.proj".
  bool besideIt = false;
  path = CProject::SaveTarget(path, &besideIt);
  // An X.proj beside the file is not overwritten unasked.
  if (besideIt && plat::fs::Exists(path)) {
    if (!ask.replaceBeside(path)) return SaveResult::NotSaved;
    agreed = true;
  }
  // Nor is a project file that someone else wrote after this session read or wrote it (two
  // windows on one project: the second must not silently undo the first's save).
  if (!agreed && ChangedOnDisk(path) && !(ask.replaceChanged && ask.replaceChanged(path))) return SaveResult::NotSaved;
  savePath_ = path;
  // The writer replaces the file only after a complete write: the old one is intact.
  if (!project_.Save(path, before)) return SaveResult::Failed;
  KnowFile(path);
  return SaveResult::Saved;
}

// ---- the program's settings ----

CMakerSession::NotWritten CMakerSession::SettingsConfirmed(const CBookSettings& settings) {
  project_.Settings() = settings;
  NamesFromProject();
  project_.SetModified();
  CopyProgramDefaults(settings, program_.Config);
  NotWritten failed;
  if (program_.Store && !program_.SaveConfig()) failed = {program_.Store->ConfigIni + "\n", program_.Error()};
  return failed;
}

void CMakerSession::CopyProgramDefaults(const CBookSettings& project, CBookSettings& defaults) {
  defaults.SaveFlag = project.SaveFlag;
  defaults.SavePath = project.SavePath;
  defaults.JarLength = project.JarLength;
  defaults.PhoneType = project.PhoneType;
  defaults.TextHight = project.TextHight;
  defaults.TextColor = project.TextColor;
  defaults.BackColor = project.BackColor;
  defaults.DeleteHhp = project.DeleteHhp;
  defaults.TextFormat = project.TextFormat;
  defaults.TextNameWay = project.TextNameWay;
  if (defaults.Producers.empty()) defaults.Producers = project.Producers;
  if (defaults.ProducersEmail.empty()) defaults.ProducersEmail = project.ProducersEmail;
}

CMakerSession::NotWritten CMakerSession::SaveProgramSettings() {
  NotWritten failed;
  if (settingsSaved_ || !program_.Store) return failed;
  settingsSaved_ = true;
  auto note = [&](bool saved, const std::string& file) {
    if (saved) return;
    failed.files += file + "\n";
    if (failed.reasons.find(program_.Error()) == std::string::npos) failed.reasons += program_.Error();
  };
  note(program_.SaveConfig(), program_.Store->ConfigIni);
  note(program_.SaveState(), program_.Store->StateIni);
  return failed;
}

// ---- the build job ----

CMakerSession::JobStart CMakerSession::CanStartJob(BuildJobKind kind, bool workerRunning) const {
  if (workerRunning || job_ != JobState::Idle) return JobStart::Ignored;
  if (kind == BuildJobKind::Tidy) return project_.IsReadOnly() ? JobStart::ReadOnlyTidy : JobStart::Go;
  return project_.Count() == 0 ? JobStart::Ignored : JobStart::Go;
}

CBookSettings CMakerSession::JobSettings(const std::string& path) const {
  CBookSettings settings = project_.Settings();
  settings.ProjectPath = path;
  settings.BookTitle = BookTitle;
  settings.BookFileName = FileName;
  if (settings.JarBookTitle.empty()) settings.JarBookTitle = BookTitle;
  return settings;
}

void CMakerSession::StartJob(BuildJobKind kind, const CBookSettings& settings) {
  job_ = JobState::Running;
  jobKind_ = kind;
  jobProject_ = settings.ProjectPath;
  jobWithoutReader_ = NeedsReaderProgram(kind) && !JarModuleForPhoneType(settings.PhoneType);
  jobEnd_ = 0;
  unwritten_ = 0;
  firstUnwritten_.clear();
}

bool CMakerSession::NeedsReaderProgram(BuildJobKind kind) {
  return kind == BuildJobKind::Jar;
}

bool CMakerSession::StopJob() {
  if (job_ != JobState::Running) return false;
  job_ = JobState::Stopping;
  return true;
}

bool CMakerSession::JobRecord(const BuildProgress& record) {
  switch (record.Code) {
    case BUILD_FINISHED:
      lastOutputDir_ = record.Text1;
      lastOutputFile_ = record.Text2;
      break;
    case BUILD_STOPPED:
    case BUILD_ERROR:
      break;
    case BUILD_WARNING:
      // Only the tidy job's say why (build_job.h); the others' Text2 is left from before.
      if (jobKind_ == BuildJobKind::Tidy && record.Value1 == BUILD_WARN_CHAPTER_IO && !record.Text2.empty() &&
          unwritten_++ == 0)
        firstUnwritten_ = record.Text2;
      return false;
    default:
      return false;
  }
  job_ = JobState::Idle;
  jobEnd_ = record.Code;
  return true;
}

bool CMakerSession::ReopensTidiedProject(const BuildProgress& record) const {
  return (record.Code == BUILD_FINISHED || record.Code == BUILD_STOPPED) && jobKind_ == BuildJobKind::Tidy &&
         project_.Settings().ProjectPath == jobProject_;
}

CMakerSession::JobReturn CMakerSession::JobReturned(int result) {
  if (job_ == JobState::Idle)
    return result != 0 && jobEnd_ != 0 && jobEnd_ != BUILD_ERROR ? JobReturn::Incomplete : JobReturn::Ended;
  job_ = JobState::Idle;
  return jobWithoutReader_ ? JobReturn::WithoutReader : JobReturn::Unexpected;
}

std::string CMakerSession::ResultToOpen() const {
  if (lastOutputDir_.empty()) return {};
  return lastOutputFile_.empty() ? lastOutputDir_ : lastOutputFile_;
}

}  // namespace book
