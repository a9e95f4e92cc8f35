/*
 * Works on the entries of a folder through a descriptor that stays open, so renaming the folder or
 * putting a link in its path later does not redirect the work. Open starts from a path, and Enter
 * goes down one part at a time from a descriptor already held. Names for lookups and changes first
 * pass OsName, which admits a single part, and then go to the *at system calls relative to the
 * descriptor. The readable path travels beside the descriptor and is extended by Enter, but is not
 * used to reach the folder again.
 */
#include "platform/fs/held_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "platform/fs/atomic_writer.h"
#include "platform/thread/ordered_pool.h"

namespace plat::fs {

namespace detail {
bool RemoveTreeAt(int parentFd, const char* name, unsigned threads);  // fs.cpp
}  // namespace detail

namespace {

// The operating system's form of a name inside a held folder; false (errno EINVAL) for
// anything but one part.
bool OsName(std::string_view name, std::string& out) {
  // The check follows the conversion: "a\\b" has become "a/b" and is refused, while a GBK
  // character whose second byte is 5C is no longer mistaken for a separator.
  out = OsPath(name);
  if (out.empty() || out == "." || out == ".." || out.find('/') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  return true;
}

std::string RandomSuffix() {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 rng(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  // The counter is shared by all threads and the generator is per thread. The multiplier is odd,
  // so the wrapped product differs for each counter value until the counter itself wraps.
  unsigned mix = rng() ^ (counter++ * 2654435761u);
  // Division binds tighter than ^: with mix 125 the character is kChars[1], 'b', and the next mix
  // is 2 ^ rng(). The remainder is at most 61, so the terminating zero is not picked.
  for (int i = 0; i < 6; ++i, mix = mix / 62 ^ rng()) out += kChars[mix % 62];
  return out;
}

}  // namespace

HeldFolder HeldFolder::Open(std::string_view path) {
  std::string shown = ToSlashes(path);
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  // Without O_NOFOLLOW a link at the end of the path is followed here, unlike in Enter. O_PATH
  // needs no read permission on the folder.
  UniqueFd fd(::open(shown.empty() ? "." : OsPath(shown).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return {};
  return HeldFolder(std::move(fd), shown.empty() ? "." : shown);
}

bool HeldFolder::ReachedBy(std::string_view path) const {
  struct stat held, at;
  return Ok() && ::fstat(fd_.get(), &held) == 0 && ::stat(OsPath(path).c_str(), &at) == 0 &&
         held.st_dev == at.st_dev && held.st_ino == at.st_ino;
}

// Compares device and inode, so it turns false once another file has taken the name, while a
// second hard link to the same file still matches.
bool HeldFolder::Names(std::string_view name, int fd) const {
  struct stat named, open;
  return Stat(name, named) && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The name is appended as given, neither converted nor checked. The result, such as
// "/proc/self/fd/7/a.txt", is valid only in this process and while the descriptor stays open.
std::string HeldFolder::PathOf(std::string_view name) const {
  std::string path = "/proc/self/fd/";
  path += std::to_string(fd_.get());
  if (!name.empty()) (path += '/') += name;
  return path;
}

HeldFolder HeldFolder::Enter(std::string_view name, bool make) const {
  std::string os;
  if (!Ok()) {
    errno = EBADF;
    return {};
  }
  if (!OsName(name, os)) return {};
  // EEXIST is let through because the openat below decides whether what stands there is a folder
  // that can be entered.
  if (make && ::mkdirat(fd_.get(), os.c_str(), 0777) != 0 && errno != EEXIST) return {};
  UniqueFd next(::openat(fd_.get(), os.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!next) {
    // Saved because fstatat may overwrite errno. The second look tells a link (ELOOP) from a file
    // (ENOTDIR); a real folder or a missing entry keeps the error of the open.
    int err = errno;
    struct stat st;
    if (::fstatat(fd_.get(), os.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      err = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? err : ENOTDIR;
    errno = err;
    return {};
  }
  return HeldFolder(std::move(next), (shown_ == "/" ? "" : shown_) + "/" + std::string(name));
}

HeldFolder HeldFolder::Dup() const {
  if (!Ok()) {
    errno = EBADF;
    return {};
  }
  UniqueFd fd(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!fd) return {};
  return HeldFolder(std::move(fd), shown_);
}

// mkdirat fails with EEXIST on anything already there, even a dangling link, so success means the
// folder is new. Only that error leads to another suffix; after 100 collisions errno is still
// EEXIST.
bool HeldFolder::MakePrivate(std::string_view prefix, std::string* name) const {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = std::string(prefix) + RandomSuffix();
    std::string os;
    if (!OsName(candidate, os)) return false;
    if (::mkdirat(fd_.get(), os.c_str(), 0700) == 0) {
      if (name) *name = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool HeldFolder::Stat(std::string_view name, struct stat& st, bool follow) const {
  std::string os;
  return OsName(name, os) && ::fstatat(fd_.get(), os.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

// Any failure of Stat gives None, not just a missing entry.
Kind HeldFolder::KindOf(std::string_view name) const {
  struct stat st;
  if (!Stat(name, st)) return Kind::None;
  return S_ISDIR(st.st_mode) ? Kind::Dir : Kind::File;
}

bool HeldFolder::IsLink(std::string_view name) const {
  struct stat st;
  return Stat(name, st) && S_ISLNK(st.st_mode);
}

std::optional<std::vector<DirEntry>> HeldFolder::List() const {
  if (!Ok()) return std::nullopt;
  // An O_PATH descriptor cannot be read for entries, so the folder is opened again through its
  // /proc path, which leads to the same folder even after a rename.
  return ListDir(PathOf());
}

bool HeldFolder::Rename(std::string_view from, std::string_view to) const { return Rename(from, *this, to); }

// An existing target file is replaced in one step. Between two file systems renameat fails with
// EXDEV; nothing is copied instead.
bool HeldFolder::Rename(std::string_view from, const HeldFolder& toFolder, std::string_view to) const {
  std::string a, b;
  return OsName(from, a) && OsName(to, b) && ::renameat(fd_.get(), a.c_str(), toFolder.fd_.get(), b.c_str()) == 0;
}

bool HeldFolder::Exchange(std::string_view a, std::string_view b) const { return Exchange(a, *this, b); }

bool HeldFolder::Exchange(std::string_view a, const HeldFolder& otherFolder, std::string_view b) const {
  std::string x, y;
  if (!OsName(a, x) || !OsName(b, y)) return false;
#ifdef SYS_renameat2
  // Both entries must exist; they swap in one step, so neither name is missing in between.
  constexpr unsigned kExchange = 1u << 1;  // RENAME_EXCHANGE
  return ::syscall(SYS_renameat2, fd_.get(), x.c_str(), otherFolder.fd_.get(), y.c_str(), kExchange) == 0;
#else
  errno = ENOSYS;
  return false;
#endif
}

bool HeldFolder::Unlink(std::string_view name) const {
  std::string os;
  return OsName(name, os) && ::unlinkat(fd_.get(), os.c_str(), 0) == 0;
}

bool HeldFolder::RemoveTree(std::string_view name, unsigned threads) const {
  std::string os;
  if (!OsName(name, os)) return false;
  struct stat st;
  if (::fstatat(fd_.get(), os.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // The status is that of the entry itself, so a link to a folder is unlinked here and its target
  // is not walked.
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(fd_.get(), os.c_str(), 0) == 0;
  return detail::RemoveTreeAt(fd_.get(), os.c_str(), threads == 0 ? plat::thread::UsableCores() : threads);
}

bool HeldFolder::Chmod(std::string_view name, unsigned mode) const {
  std::string os;
  if (!OsName(name, os)) return false;
  // fchmodat cannot refuse a link by itself (AT_SYMLINK_NOFOLLOW is not supported): the
  // entry is opened without following it and changed through that descriptor's path.
  const UniqueFd fd(::openat(fd_.get(), os.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0) return false;
  // O_PATH with O_NOFOLLOW opens a link itself instead of failing, so links must be refused here.
  // The change then goes through /proc because fchmod does not accept an O_PATH descriptor.
  if (S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return false;
  }
  return ::chmod(("/proc/self/fd/" + std::to_string(fd.get())).c_str(), mode) == 0;
}

bool HeldFolder::WriteFileAtomic(std::string_view name, std::string_view data, std::string* err) const {
  bool ok;
  int errnum = 0;
  {
    AtomicWriter w;
    ok = w.Open(*this, name) && w.Write(data) && w.Commit();
    if (!ok && err) *err = w.Error();
    if (!ok) errnum = w.ErrorNumber();
  }
  // Set after the block has destroyed the writer, whose cleanup could otherwise overwrite errno.
  if (!ok) errno = errnum;
  return ok;
}

}  // namespace plat::fs
