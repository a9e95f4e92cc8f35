#include "platform/fs/atomic_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>

#include "platform/fs/fd.h"

namespace plat::fs {
namespace {

std::string ErrText(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

std::string ParentOf(const std::string& osPath) {
  auto slash = osPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return osPath.substr(0, slash);
}

std::string BaseOf(const std::string& osPath) {
  auto slash = osPath.find_last_of('/');
  return slash == std::string::npos ? osPath : osPath.substr(slash + 1);
}

// A hidden name beside the target that nobody uses yet: ".NAME.tmp.PID.XXXXXX". The writer's
// process id in the name lets a later writer tell a leftover of a killed writer from a file
// that a live one is still writing.
std::string HiddenPrefix(const std::string& name) { return "." + name + ".tmp."; }

std::string HiddenName(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 rng(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string hidden = HiddenPrefix(name) + std::to_string(::getpid()) + ".";
  unsigned mix = rng() ^ (counter++ * 2654435761u);
  for (int i = 0; i < 6; ++i, mix = mix / 62 ^ rng()) hidden += kChars[mix % 62];
  return hidden;
}

// Removes the hidden files of the target name in the folder dir that writers killed before
// they finished left behind: those whose process no longer exists. A named temporary file
// is one such; so is the moment between giving the new file its hidden name and renaming it
// into place.
void SweepLeftovers(int dir, const std::string& name) {
  const std::string prefix = HiddenPrefix(name);
  UniqueFd fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* d = fd ? ::fdopendir(fd.get()) : nullptr;
  if (!d) return;
  fd.release();  // the folder stream closes it now
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(entry.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || !end || *end != '.' || std::strlen(end) != 7) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its writer lives
    struct stat st;
    if (::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dir, entry.c_str(), 0);
  }
  ::closedir(d);
}

// Makes the folder entry of the file durable too.
void SyncFolder(int dir) {
  const UniqueFd fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

// The file a chain of links at osPath ends in (the path itself when it is no link); empty
// when the chain is too long or unreadable.
std::string ResolveFinalLinks(std::string osPath) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(osPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return osPath;
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(osPath.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= to.size()) return {};
    to.resize(static_cast<std::size_t>(n));
    osPath = to.front() == '/' ? to : ParentOf(osPath) + "/" + to;
  }
  return {};
}

}  // namespace

unsigned ProcessUmask() {
  static unsigned mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    // A kernel without the line: the mask is read the old way, once, as the program
    // starts using files.
    mode_t m = ::umask(0);
    ::umask(m);
    return static_cast<unsigned>(m);
  }();
  return mask;
}

AtomicWriter::~AtomicWriter() { Abort(); }

bool AtomicWriter::Open(std::string_view path, Temp temp, FinalLink link) {
  Abort();
  failed_ = false;
  error_.clear();
  errno_ = 0;
  target_ = OsPath(path);
  if (link == FinalLink::Follow) {
    const std::string resolved = ResolveFinalLinks(target_);
    if (resolved.empty()) {
      error_ = ErrText("cannot resolve the link", target_, ELOOP);
      failed_ = true;
      return false;
    }
    target_ = resolved;
  }
  // The folder is reached by its path once; everything after goes through its descriptor.
  dir_.reset(::open(ParentOf(target_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return Start(BaseOf(target_), temp);
}

bool AtomicWriter::Open(const HeldFolder& folder, std::string_view name, Temp temp) {
  Abort();
  failed_ = false;
  error_.clear();
  errno_ = 0;
  target_ = OsPath(folder.Shown() + "/" + std::string(name));
  dir_.reset(folder.Ok() ? ::fcntl(folder.Fd(), F_DUPFD_CLOEXEC, 0) : -1);
  if (!folder.Ok()) errno = EBADF;
  const std::string os = OsPath(name);
  if (os.find('/') != std::string::npos) {
    error_ = ErrText("cannot replace", target_, EINVAL);
    errno_ = EINVAL;
    failed_ = true;
    return false;
  }
  return Start(os, temp);
}

bool AtomicWriter::Start(std::string name, Temp temp) {
  unnamed_ = false;
  name_ = std::move(name);
  if (!dir_) {
    errno_ = errno;
    error_ = ErrText("cannot create a temporary file beside", target_, errno_);
    failed_ = true;
    return false;
  }
  // A link that the new file replaces lends it nothing.
  struct stat old;
  const bool hasOld = !name_.empty() && ::fstatat(dir_.get(), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                      !S_ISLNK(old.st_mode);
  if ((hasOld && S_ISDIR(old.st_mode)) || name_.empty() || name_ == "." || name_ == "..") {
    error_ = ErrText("cannot replace", target_, EISDIR);
    errno_ = EISDIR;
    failed_ = true;
    return false;
  }

  SweepLeftovers(dir_.get(), name_);

  int fd = -1;
  if (temp == Temp::Auto) {
    // The kernel applies the umask to this mode itself.
    fd = ::openat(dir_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    unnamed_ = fd >= 0;
  }
  if (fd < 0) {
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp_ = HiddenName(name_);
      fd = ::openat(dir_.get(), temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      errno_ = errno;
      error_ = ErrText("cannot create a temporary file beside", target_, errno_);
      temp_.clear();
      failed_ = true;
      return false;
    }
    ::fchmod(fd, 0666 & ~ProcessUmask());
  }
  // Keep the old file's permissions when there is one.
  if (hasOld) ::fchmod(fd, old.st_mode & 07777);
  if (!file_.Adopt(fd, "w+b")) {
    errno_ = errno;
    error_ = ErrText("cannot open", target_, errno_);
    Abort();
    failed_ = true;
    return false;
  }
  return true;
}

bool AtomicWriter::Write(const void* data, std::size_t n) {
  if (!file_.IsOpen() || failed_) return false;
  if (!file_.Write(data, n)) {
    const int err = errno;  // the first failure: earlier ones returned above
    Fail(ErrText("cannot write", target_, err));
    errno_ = err;
  }
  return !failed_;
}

void AtomicWriter::Fail(std::string message) {
  if (!failed_) error_ = std::move(message);
  failed_ = true;
}

bool AtomicWriter::Commit() {
  if (!file_.IsOpen()) {
    if (error_.empty()) error_ = "no file is being written";
    return false;
  }
  bool ok = !failed_;
  auto step = [&](bool done, const char* what) {
    if (ok && !done) {
      errno_ = errno;
      error_ = ErrText(what, target_, errno_);
      ok = false;
    }
  };
  step(file_.Flush(), "cannot write");
  step(!ok || ::fsync(::fileno(file_.Handle())) == 0 || errno == EINVAL, "cannot sync");
  if (ok && unnamed_) {
    // The unnamed file gets a hidden name first (a link cannot replace a file), then
    // takes the target's place by rename.
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file_.Handle()));
    int rc = -1;
    for (int attempt = 0; attempt < 100 && rc != 0; ++attempt) {
      temp_ = HiddenName(name_);
      rc = ::linkat(AT_FDCWD, self.c_str(), dir_.get(), temp_.c_str(), AT_SYMLINK_FOLLOW);
      if (rc != 0 && errno != EEXIST) break;
    }
    if (rc != 0) temp_.clear();
    step(rc == 0, "cannot name the new file");
  }
  step(file_.Close() || !ok, "cannot close");
  step(!ok || ::renameat(dir_.get(), temp_.c_str(), dir_.get(), name_.c_str()) == 0, "cannot replace");
  if (ok) {
    temp_.clear();
    SyncFolder(dir_.get());
  }
  Abort();
  return ok;
}

void AtomicWriter::Abort() {
  if (file_.IsOpen()) file_.Close();
  if (!temp_.empty()) {
    if (dir_) ::unlinkat(dir_.get(), temp_.c_str(), 0);
    temp_.clear();
  }
  unnamed_ = false;
}

namespace {
bool WriteWhole(std::string_view path, std::string_view data, std::string* err, AtomicWriter::FinalLink link) {
  bool ok;
  int errnum = 0;
  {
    AtomicWriter w;
    ok = w.Open(path, AtomicWriter::Temp::Auto, link) && w.Write(data) && w.Commit();
    if (!ok && err) *err = w.Error();
    if (!ok) errnum = w.ErrorNumber();
  }
  if (!ok) errno = errnum;  // the failure's, not what the writer's clean-up last met
  return ok;
}
}  // namespace

bool WriteFileAtomic(std::string_view path, std::string_view data, std::string* err) {
  return WriteWhole(path, data, err, AtomicWriter::FinalLink::Replace);
}

bool WriteFileAtomicThroughLink(std::string_view path, std::string_view data, std::string* err) {
  return WriteWhole(path, data, err, AtomicWriter::FinalLink::Follow);
}

}  // namespace plat::fs
