#include "book_engine/project_model/held_project.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "book_engine/project_files/project_file.h"
#include "book_engine/project_model/project_loader.h"
#include "book_engine/text/path_split.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

namespace book {

namespace {

std::function<void(ProjectStep, const std::string&)>& StepHook() {
  static std::function<void(ProjectStep, const std::string&)> hook;
  return hook;
}

void Step(ProjectStep step, const std::string& projectPath) {
  if (StepHook()) StepHook()(step, projectPath);
}

// A folder's path as a comparison key: '/' separators, no trailing one.
std::string FolderKey(const std::string& folder) {
  return plat::fs::ToSlashes(plat::fs::StripTrailingSeparators(folder));
}

}  // namespace

void SetProjectStepHook(std::function<void(ProjectStep, const std::string&)> hook) { StepHook() = std::move(hook); }

HeldProject& HeldProject::operator=(HeldProject&& other) noexcept {
  if (this != &other) {
    Unlock();
    folder_ = std::move(other.folder_);
    lock_ = std::move(other.lock_);
    dir_ = std::move(other.dir_);
    name_ = std::move(other.name_);
    stamp_ = std::move(other.stamp_);
  }
  return *this;
}

bool HeldProject::Open(const std::string& projectPath, bool make) {
  Unlock();
  CPathSplit split(projectPath);
  dir_ = split.GetDir();
  name_ = split.GetFileName();
  stamp_.reset();
  folder_ = {};
  // The user's own folder, made as usual when it is missing.
  if (make) return plat::fs::MakeDirsNoFollow(dir_, {}, true, nullptr, &folder_);
  folder_ = plat::fs::HeldFolder::Open(dir_);
  return folder_.Ok();
}

bool HeldProject::IsFolder(const std::string& folder) const { return FolderKey(folder) == FolderKey(dir_); }

std::string HeldProject::Reach(const std::string& path) const {
  if (!Ok() || path.compare(0, dir_.size(), dir_) != 0) return path;
  const std::string rest = path.substr(dir_.size());
  // Under the current folder (an empty dir_) only a relative path lies.
  if (rest.empty() || rest[0] == '/' || rest[0] == '\\' || !CPathSplit(rest).GetDrive().empty()) return path;
  return folder_.PathOf(rest);
}

plat::Status HeldProject::Load(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults) {
  // Stamped before it is read: a change made while it is read shows as a change.
  stamp_ = TakeStamp();
  plat::Status read = Reread(settings, chapters, defaults);
  Step(ProjectStep::Read, settings.ProjectPath);
  return read;
}

plat::Status HeldProject::Reread(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults) const {
  return LoadProjectFile(settings, chapters, defaults, FilePath());
}

plat::Status HeldProject::Write(const CBookSettings& settings, const ChapterList& chapters) {
  CProjectFile file;
  if (!file.WriteProject(folder_, name_, settings, chapters)) return plat::Status::Fail(file.Error());
  stamp_ = TakeStamp();
  Step(ProjectStep::Written, settings.ProjectPath);
  return {};
}

namespace {

// The lock file's name in the project's folder (GBK).
std::string LockName(const std::string& projectName) { return "." + projectName + ".lock"; }

}  // namespace

plat::Status HeldProject::Lock() {
  if (lock_) return {};
  const std::string name = LockName(name_);
  auto fail = [](int errnum) {
    return plat::Status::Fail(plat::text::G(u8"无法锁定工程: ") + plat::fs::WriteFailureReason(errnum));
  };
  // The holder removes the file as it lets go: a lock taken on a file that is no longer (or
  // not yet again) the one of that name is let go and taken anew.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Opened for reading only: a lock file that another user of a shared folder made is
    // locked as well as one's own. Without waiting for a writer: a pipe put at the name
    // would hold the open for ever; anything but a file there is refused.
    plat::fs::UniqueFd fd(
        ::openat(folder_.Fd(), plat::fs::OsPath(name).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd) return fail(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode))
      return plat::Status::Fail(plat::text::G(u8"无法锁定工程: ") + plat::fs::ReadFailureReason(ENXIO));
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK)
        return plat::Status::Fail(plat::text::G(u8"另一个任务正在改写这个工程，请等它结束后再试。"));
      return fail(errno);
    }
    if (folder_.Names(name, fd.get())) {
      lock_ = std::move(fd);
      return {};
    }
  }
  return fail(EAGAIN);
}

void HeldProject::Unlock() {
  if (!lock_) return;
  const int saved = errno;
  const std::string name = LockName(name_);
  if (folder_.Names(name, lock_.get())) folder_.Unlink(name);
  lock_.reset();
  errno = saved;
}

}  // namespace book
