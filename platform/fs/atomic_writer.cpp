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
std::string HiddenPrefix(const std::string& target) { return "." + BaseOf(target) + ".tmp."; }

std::string HiddenName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 rng(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = ParentOf(target) + "/" + HiddenPrefix(target) + std::to_string(::getpid()) + ".";
  unsigned mix = rng() ^ (counter++ * 2654435761u);
  for (int i = 0; i < 6; ++i, mix = mix / 62 ^ rng()) name += kChars[mix % 62];
  return name;
}

// Removes the hidden files of the target that writers killed before they finished left
// behind: those whose process no longer exists. A named temporary file is one such; so is
// the moment between giving the new file its hidden name and renaming it into place.
void SweepLeftovers(const std::string& target) {
  const std::string dir = ParentOf(target), prefix = HiddenPrefix(target);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || !end || *end != '.' || std::strlen(end) != 7) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its writer lives
    struct stat st;
    if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(d), name.c_str(), 0);
  }
  ::closedir(d);
}

// Makes the folder entry of the file durable too.
void SyncFolder(const std::string& dir) {
  const UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
  unnamed_ = false;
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
  const std::string dir = ParentOf(target_);
  // A link that the new file replaces lends it nothing.
  struct stat old;
  const bool hasOld = ::lstat(target_.c_str(), &old) == 0 && !S_ISLNK(old.st_mode);
  if (hasOld && S_ISDIR(old.st_mode)) {
    error_ = ErrText("cannot replace", target_, EISDIR);
    errno_ = EISDIR;
    failed_ = true;
    return false;
  }

  SweepLeftovers(target_);

  int fd = -1;
  if (temp == Temp::Auto) {
    // The kernel applies the umask to this mode itself.
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    unnamed_ = fd >= 0;
  }
  if (fd < 0) {
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp_ = HiddenName(target_);
      fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
      temp_ = HiddenName(target_);
      rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW);
      if (rc != 0 && errno != EEXIST) break;
    }
    if (rc != 0) temp_.clear();
    step(rc == 0, "cannot name the new file");
  }
  step(file_.Close() || !ok, "cannot close");
  step(!ok || ::rename(temp_.c_str(), target_.c_str()) == 0, "cannot replace");
  if (ok) {
    temp_.clear();
    SyncFolder(ParentOf(target_));
  }
  Abort();
  return ok;
}

void AtomicWriter::Abort() {
  if (file_.IsOpen()) file_.Close();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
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
