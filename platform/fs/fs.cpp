#include "platform/fs/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/fs/fd.h"
#include "platform/fs/held_folder.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"
#include "platform/thread/ordered_pool.h"

namespace plat::fs {

std::string DefaultSavePath() { return HomeDir() + "/Quillo"; }

std::string ToSlashes(std::string_view p) {
  std::string out(p);
  for (std::size_t i = 0; i < out.size(); i = text::NextChar(out, i))
    if (out[i] == '\\') out[i] = '/';
  return out;
}

bool EndsWithSeparator(std::string_view p) {
  if (p.empty()) return false;
  const std::size_t last = p.size() - 1;
  return (p[last] == '/' || p[last] == '\\') && text::IsCharStart(p, last);
}

std::string StripTrailingSeparators(std::string_view p) {
  while (EndsWithSeparator(p)) p.remove_suffix(1);
  return std::string(p);
}

std::string WithTrailingSeparator(std::string_view p, char sep) {
  std::string out(p);
  if (!EndsWithSeparator(out)) out.push_back(sep);
  return out;
}

std::string OsPath(std::string_view gbkPath) { return text::GbkToUtf8(ToSlashes(gbkPath)); }

std::string GbkName(std::string_view osName) { return text::Utf8ToGbk(osName); }

namespace {
std::string ErrText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}
}  // namespace

Kind GetKind(std::string_view path) {
  struct stat st;
  if (path.empty() || ::stat(OsPath(path).c_str(), &st) != 0) return Kind::None;
  return S_ISDIR(st.st_mode) ? Kind::Dir : Kind::File;
}

bool Exists(std::string_view path) { return GetKind(path) != Kind::None; }
bool IsDir(std::string_view path) { return GetKind(path) == Kind::Dir; }
bool IsFile(std::string_view path) { return GetKind(path) == Kind::File; }

bool IsRegularFile(std::string_view path) {
  struct stat st;
  return !path.empty() && ::stat(OsPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsLink(std::string_view path) {
  struct stat st;
  return !path.empty() && ::lstat(OsPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::uint64_t> FileSize(std::string_view path) {
  struct stat st;
  if (path.empty() || ::stat(OsPath(path).c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::time_t> ModTime(std::string_view path) {
  struct stat st;
  if (path.empty() || ::stat(OsPath(path).c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

bool SetModTime(std::string_view path, std::time_t t) {
  struct timespec ts[2];
  ts[0].tv_sec = t; ts[0].tv_nsec = 0;
  ts[1] = ts[0];
  return ::utimensat(AT_FDCWD, OsPath(path).c_str(), ts, 0) == 0;
}

int OpenRegularFile(std::string_view path, int flags, struct stat* st) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  UniqueFd fd(::open(OsPath(path).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd) return -1;
  struct stat own;
  if (!st) st = &own;
  int err = 0;
  if (::fstat(fd.get(), st) != 0) err = errno;
  else if (S_ISDIR(st->st_mode)) err = EISDIR;
  else if (!S_ISREG(st->st_mode)) err = EINVAL;
  if (err) {
    errno = err;
    return -1;
  }
  return fd.release();
}

bool ReadFile(std::string_view path, std::string& out, std::uint64_t maxBytes, std::string* err) {
  // One open, one fstat, the reads and one close; regular files only, as File::Open reads them.
  std::string os = OsPath(path);
  struct stat st;
  const UniqueFd fd(OpenRegularFile(path, O_RDONLY, &st));
  if (!fd) {
    if (err) *err = ErrText("cannot open", os);
    return false;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > maxBytes) {
    errno = EFBIG;
    if (err) *err = "file too large: " + os;
    return false;
  }
  auto readSome = [&](char* to, std::size_t n) -> long long {
    for (;;) {
      ssize_t got = ::read(fd.get(), to, n);
      if (got >= 0 || errno != EINTR) return got;
    }
  };
  std::string buf;
  buf.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  // Read what is there; a file that grows or shrinks meanwhile is read as it is now (up to
  // maxBytes). The end is found by a read into a small buffer, so that a file of the size
  // its fstat gave costs no larger buffer.
  for (;;) {
    long long n;
    if (got < buf.size()) {
      n = readSome(buf.data() + got, buf.size() - got);
    } else {
      if (got >= maxBytes) break;
      char more[4096];
      n = readSome(more, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof more, maxBytes - got)));
      if (n > 0) buf.append(more, static_cast<std::size_t>(n));
    }
    if (n < 0) {
      if (err) *err = ErrText("cannot read", os);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  buf.resize(got);
  out.swap(buf);
  return true;
}

bool ReadPrefix(std::string_view path, std::size_t n, std::string& out) {
  File f;
  if (!f.Open(path, "rb")) return false;
  std::string buf(n, '\0');
  long long got = f.Read(buf.data(), n);
  if (got < 0) return false;
  buf.resize(static_cast<std::size_t>(got));
  out.swap(buf);
  return true;
}

// ---- File ----

File::~File() {
  if (f_) std::fclose(f_);
}

bool File::Open(std::string_view path, const char* mode) {
  if (f_) Close();
  if (path.empty()) return false;
  if (mode[0] == 'r' && !std::strchr(mode, '+')) {
    // Reading takes regular files only: a folder opens for reading on Linux, a pipe would
    // wait for a writer, and a device (a terminal, /dev/zero) would never end.
    UniqueFd fd(OpenRegularFile(path, O_RDONLY));
    if (!fd || !(f_ = ::fdopen(fd.get(), mode))) return false;  // the owner keeps errno
    fd.release();  // the stream closes it now
    return true;
  }
  f_ = std::fopen(OsPath(path).c_str(), mode);
  if (f_) {
    // A folder opens for reading on Linux; it is not a file.
    struct stat st;
    if (::fstat(::fileno(f_), &st) != 0 || S_ISDIR(st.st_mode)) {
      std::fclose(f_);
      f_ = nullptr;
      errno = EISDIR;
    }
  }
  return f_ != nullptr;
}

bool File::Adopt(int fd, const char* mode) {
  if (f_) Close();
  UniqueFd owned(fd);
  if (!owned) return false;
  if (!(f_ = ::fdopen(fd, mode))) return false;
  owned.release();  // the stream closes it now
  return true;
}

long long File::Read(void* buf, std::size_t n) {
  if (!f_) return -1;
  std::size_t got = std::fread(buf, 1, n, f_);
  if (got < n && std::ferror(f_)) return -1;
  return static_cast<long long>(got);
}

bool File::ReadExact(void* buf, std::size_t n) { return Read(buf, n) == static_cast<long long>(n); }

bool File::Write(const void* data, std::size_t n) {
  return f_ && (n == 0 || std::fwrite(data, 1, n, f_) == n);
}

bool File::Seek(std::int64_t pos) { return f_ && pos >= 0 && ::fseeko(f_, static_cast<off_t>(pos), SEEK_SET) == 0; }

std::int64_t File::Tell() { return f_ ? static_cast<std::int64_t>(::ftello(f_)) : -1; }

std::optional<std::uint64_t> File::Size() {
  struct stat st;
  if (!f_ || ::fstat(::fileno(f_), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool File::Flush() { return f_ && std::fflush(f_) == 0; }

bool File::Close() {
  if (!f_) return false;
  bool ok = std::fflush(f_) == 0;
  ok = (std::fclose(f_) == 0) && ok;
  f_ = nullptr;
  return ok;
}

// ---- folders ----

bool MakeDir(std::string_view path) {
  return ::mkdir(OsPath(path).c_str(), 0777) == 0 || (errno == EEXIST && IsDir(path));
}

bool MakeDirs(std::string_view path) {
  std::string os = OsPath(path);
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  if (os.empty()) return false;
  struct stat st;
  if (::stat(os.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  for (std::size_t i = 1; i <= os.size(); ++i) {
    if (i == os.size() || os[i] == '/') {
      std::string part = os.substr(0, i);
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return ::stat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The names of rel ('/' or '\\' between them, empty and "." parts left out); false (errno
// EINVAL) for a ".." part, which would leave the base.
bool RelParts(std::string_view rel, std::vector<std::string>& parts) {
  const std::string r = ToSlashes(rel);  // leaves no '/' inside a character
  for (std::size_t at = 0; at <= r.size();) {
    std::size_t end = r.find('/', at);
    if (end == std::string::npos) end = r.size();
    std::string part = r.substr(at, end - at);
    if (part == "..") {
      errno = EINVAL;
      return false;
    }
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = end + 1;
  }
  return true;
}

// Makes and enters parts from dir (reached as shown) without following a link; see
// MakeDirsNoFollow.
bool WalkNoFollow(HeldFolder dir, std::string shown, const std::vector<std::string>& parts, bool makeLast,
                  std::string* link, HeldFolder* held, HeldFolder* heldParent) {
  HeldFolder parent;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    HeldFolder next = dir.Enter(parts[i], !last || makeLast);
    if (!next.Ok()) {
      if (errno == ELOOP && link) *link = (shown.empty() || shown.back() == '/' ? shown : shown + "/") + parts[i];
      // The last part may come later, in one piece; its parent is held.
      if (last && !makeLast && errno == ENOENT) {
        if (heldParent) *heldParent = std::move(dir);
        if (held) *held = HeldFolder();
        return true;
      }
      return false;
    }
    shown += (shown.empty() || shown.back() == '/' ? "" : "/") + parts[i];
    parent = std::move(dir);
    dir = std::move(next);
  }
  if (heldParent) *heldParent = std::move(parent);
  if (held) *held = std::move(dir);
  return true;
}

// A path as the walk shows it: '/' separators, no trailing one.
std::string ShownBase(std::string_view base) {
  std::string shown = ToSlashes(base);
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  return shown;
}

}  // namespace

bool MakeDirsNoFollow(std::string_view base, std::string_view rel, bool makeLast, std::string* link,
                      HeldFolder* held, HeldFolder* heldParent) {
  std::vector<std::string> parts;  // GBK names
  if (!RelParts(rel, parts)) return false;
  const std::string shown = ShownBase(base);  // the GBK path reached so far
  errno = 0;
  if (!shown.empty() && !MakeDirs(shown)) {
    if (errno == 0 || IsFile(shown)) errno = ENOTDIR;
    return false;
  }
  HeldFolder dir = HeldFolder::Open(shown);
  if (!dir.Ok()) return false;
  return WalkNoFollow(std::move(dir), shown, parts, makeLast, link, held, heldParent);
}

bool MakeDirsNoFollow(const HeldFolder& base, std::string_view shownBase, std::string_view rel, bool makeLast,
                      std::string* link, HeldFolder* held, HeldFolder* heldParent) {
  std::vector<std::string> parts;
  if (!RelParts(rel, parts)) return false;
  HeldFolder dir = base.Dup();
  if (!dir.Ok()) return false;
  return WalkNoFollow(std::move(dir), ShownBase(shownBase), parts, makeLast, link, held, heldParent);
}

bool RemoveFile(std::string_view path) { return ::unlink(OsPath(path).c_str()) == 0; }

bool RemoveEmptyDir(std::string_view path) { return ::rmdir(OsPath(path).c_str()) == 0; }

namespace {

// Removes the named files of the folder fd, on up to threads threads when there are many.
bool RemoveFilesAt(int fd, const std::vector<std::string>& names, unsigned threads) {
  constexpr std::size_t kFilesPerThread = 128;  // below this a thread costs more than it saves
  const std::size_t helpers = std::min<std::size_t>(threads, names.size() / kFilesPerThread);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> ok{true};
  auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < names.size();)
      if (::unlinkat(fd, names[k].c_str(), 0) != 0) ok.store(false, std::memory_order_relaxed);
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(helpers);
    for (std::size_t t = 1; t < helpers; ++t) pool.emplace_back(work);
  } catch (...) {
    // No more threads to be had: the ones there are do the rest.
  }
  work();
  for (auto& t : pool) t.join();
  return ok.load();
}

}  // namespace

namespace detail {

// The walk goes down one folder at a time and back up by "..", holding the descriptor of
// the folder it is in and no other: a tree of any depth takes neither the call stack nor a
// descriptor per level. Each level keeps its name, the subfolders still to remove in it and
// its device and inode, against which the folder that ".." reaches is checked: a folder that
// was moved away meanwhile is left where it went (false), and nothing outside is touched.
bool RemoveTreeAt(int parentFd, const char* name, unsigned threads) {
  struct Level {
    std::string name;                  // in the level above (in parentFd for the first)
    dev_t dev;
    ino_t ino;
    std::vector<std::string> folders;  // its subfolders not yet entered
  };
  std::vector<Level> path;
  bool ok = true;
  // Enters the folder entry of the folder at (fd then holds it), reads it and removes its
  // files; false when it cannot be entered (a link, a file, a folder that may not be read).
  auto enter = [&](int at, const char* entry, UniqueFd& fd) {
    UniqueFd next(::openat(at, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!next || ::fstat(next.get(), &st) != 0) return false;
    UniqueFd listFd(::openat(next.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::unique_ptr<DIR, int (*)(DIR*)> d(listFd ? ::fdopendir(listFd.get()) : nullptr, &::closedir);
    if (!d) return false;
    listFd.release();  // the folder stream closes it now
    Level level{entry, st.st_dev, st.st_ino, {}};
    std::vector<std::string> files;
    while (struct dirent* e = ::readdir(d.get())) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      bool dir = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat est;
        if (::fstatat(next.get(), e->d_name, &est, AT_SYMLINK_NOFOLLOW) != 0) {
          ok = false;
          continue;
        }
        dir = S_ISDIR(est.st_mode);
      }
      (dir ? level.folders : files).emplace_back(e->d_name);
    }
    d.reset();
    if (!RemoveFilesAt(next.get(), files, threads)) ok = false;
    path.push_back(std::move(level));
    fd = std::move(next);
    return true;
  };
  UniqueFd fd;
  if (!enter(parentFd, name, fd)) return false;
  while (!path.empty()) {
    Level& here = path.back();
    if (!here.folders.empty()) {
      const std::string sub = std::move(here.folders.back());
      here.folders.pop_back();
      if (!enter(fd.get(), sub.c_str(), fd)) ok = false;
      continue;
    }
    // This folder is empty (or keeps what could not be removed): up, and remove it there.
    const std::string done = std::move(here.name);
    path.pop_back();
    if (path.empty()) {
      fd.reset();
      if (::unlinkat(parentFd, done.c_str(), AT_REMOVEDIR) != 0) ok = false;
      break;
    }
    UniqueFd up(::openat(fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!up || ::fstat(up.get(), &st) != 0 || st.st_dev != path.back().dev || st.st_ino != path.back().ino)
      return false;  // moved away from the folder it was found in
    fd = std::move(up);
    if (::unlinkat(fd.get(), done.c_str(), AT_REMOVEDIR) != 0) ok = false;
  }
  return ok;
}

}  // namespace detail

bool RemoveTree(std::string_view path, unsigned threads) {
  std::string os = OsPath(path);
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  if (os.empty() || os == "/") return false;
  struct stat st;
  if (::lstat(os.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return ::unlink(os.c_str()) == 0;  // a link or file: remove it, never its target
  return detail::RemoveTreeAt(AT_FDCWD, os.c_str(), threads == 0 ? plat::thread::UsableCores() : threads);
}

bool Rename(std::string_view from, std::string_view to) {
  return ::rename(OsPath(from).c_str(), OsPath(to).c_str()) == 0;
}

bool CopyFile(std::string_view from, std::string_view to) {
  std::string data;
  return ReadFile(from, data) && WriteFileAtomic(to, data);
}

std::optional<std::vector<DirEntry>> ListDir(std::string_view path) {
  std::string os = OsPath(path);
  DIR* d = ::opendir(os.empty() ? "." : os.c_str());
  if (!d) return std::nullopt;
  std::vector<DirEntry> out;
  int dfd = ::dirfd(d);
  while (struct dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    DirEntry de;
    de.name = GbkName(e->d_name);
    struct stat st;
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) de.isLink = true;
    if (::fstatat(dfd, e->d_name, &st, 0) == 0) de.kind = S_ISDIR(st.st_mode) ? Kind::Dir : Kind::File;
    out.push_back(std::move(de));
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

std::string CurrentDir() {
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return ".";
  return GbkName(buf);
}

std::string ProgramPath() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? GbkName(std::string_view(buf, static_cast<std::size_t>(n))) : std::string();
}

std::string ModuleDir() {
  const std::string p = ProgramPath();
  return p.empty() ? "./" : p.substr(0, p.find_last_of('/') + 1);
}

std::string HomeDir() {
  const char* h = std::getenv("HOME");
  return GbkName(h && *h ? h : "/tmp");
}

// ---- private temporary folders ----

TempDir::TempDir(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string root = base && *base ? base : "/tmp";
  // "/tmp/" or "/tmp//" name the same folder as "/tmp": the path given out has one slash.
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string tmpl = (root == "/" ? "" : root) + "/" + std::string(prefix) + "-XXXXXX";
  if (::mkdtemp(tmpl.data())) path_ = GbkName(tmpl);
}

TempDir::TempDir(std::string_view prefix, std::string_view parent) {
  std::string tmpl = OsPath(parent) + "/" + std::string(prefix) + "-XXXXXX";
  if (::mkdtemp(tmpl.data())) path_ = GbkName(tmpl);
}

TempDir::~TempDir() {
  if (!path_.empty()) RemoveTree(path_);
}

std::string TempDir::Release() {
  std::string p;
  p.swap(path_);
  return p;
}

std::string CreateUniqueFile(std::string_view folder, std::string_view name) {
  std::string n(name);
  auto dot = n.find_last_of('.');
  std::string stem = dot == std::string::npos ? n : n.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : n.substr(dot);
  for (int i = 0; i < 1000; ++i) {
    std::string candidate = std::string(folder) + "/" + (i == 0 ? stem : stem + "-" + std::to_string(i)) + ext;
    if (UniqueFd(::open(OsPath(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)))
      return candidate;
    if (errno != EEXIST) return {};
  }
  return {};
}

namespace {

// The reasons that both a read and a write can have, for the numbers the programs meet; a
// number without a text of its own is named by its value, never by the system's English.
std::string CommonFailureReason(const char* failed, int errnum) {
  const char* text = nullptr;
  switch (errnum) {
    case ELOOP: text = "路径中的链接层数过多或绕成了环。"; break;
    case ENAMETOOLONG: text = "路径或文件名过长。"; break;
    case EMFILE:
    case ENFILE: text = "打开的文件过多。"; break;
    case ENOMEM: text = "内存不足。"; break;
    case EIO: text = "磁盘或设备出错(输入/输出错误)。"; break;
    case EBUSY:
    case ETXTBSY: text = "文件正被占用。"; break;
    case ENOSPC:
    case EDQUOT: text = "磁盘空间不足。"; break;
    case EROFS: text = "磁盘是只读的。"; break;
    case EFBIG: text = "文件太大。"; break;
    default: break;
  }
  if (text) return plat::text::Utf8ToGbk(text);
  return plat::text::Utf8ToGbk(std::string(failed) + "(系统错误号 " + std::to_string(errnum) + ")。");
}

}  // namespace

std::string WriteFailureReason(int errnum) {
  switch (errnum) {
    case 0: return plat::text::Utf8ToGbk("写入失败。");
    case EACCES:
    case EPERM: return plat::text::Utf8ToGbk("没有写入这个目录的权限(目录是只读的)。");
    case ENOENT:
    case ENOTDIR: return plat::text::Utf8ToGbk("目录不存在。");
    case EISDIR: return plat::text::Utf8ToGbk("已经有一个同名的目录。");
    case EEXIST: return plat::text::Utf8ToGbk("已经有一个同名的文件。");
    default: return CommonFailureReason("写入失败", errnum);
  }
}

std::string ReadFailureReason(int errnum) {
  switch (errnum) {
    case 0: return plat::text::Utf8ToGbk("读取失败。");
    case ENOENT:
    case ENOTDIR: return plat::text::Utf8ToGbk("文件不存在。");
    case EACCES:
    case EPERM: return plat::text::Utf8ToGbk("没有读取这个文件的权限。");
    case EISDIR: return plat::text::Utf8ToGbk("这是一个目录，不是文件。");
    case EINVAL:
    case ENXIO: return plat::text::Utf8ToGbk("这不是普通文件，而是管道、设备或套接字。");
    case ELOOP: return plat::text::Utf8ToGbk("这是一个链接，它的链接层数过多或绕成了环。");
    default: return CommonFailureReason("读取失败", errnum);
  }
}

std::string FileInTheWayReason(std::string_view path) {
  return std::string(path) + plat::text::Utf8ToGbk(" 是一个文件，不是目录。");
}

std::string LinkRefusedReason(std::string_view path) {
  return std::string(path) + plat::text::Utf8ToGbk(" 是一个链接，不会写入");
}

std::string FolderFailureReason(std::string_view path, int errnum) {
  if (errnum == ENOTDIR || errnum == EEXIST) {
    // Each folder of the path from its start ('/' never lies inside a GBK character).
    const std::string p = StripTrailingSeparators(ToSlashes(path));
    for (std::size_t end = p.find('/', 1);; end = p.find('/', end + 1)) {
      const std::string part = p.substr(0, end);
      struct stat st;
      if (::stat(OsPath(part).c_str(), &st) != 0) break;
      if (!S_ISDIR(st.st_mode)) return FileInTheWayReason(part);
      if (end == std::string::npos) break;
    }
  }
  return WriteFailureReason(errnum);
}

}  // namespace plat::fs
