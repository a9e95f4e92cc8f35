#include "download_engine/part_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs/fd.h"

namespace dl {
namespace {

constexpr std::size_t kMaxMetaBytes = 4096;
constexpr char kMetaSuffix[] = ".meta";

void SetFault(FileFault* fault, FileFault value) {
  if (fault) *fault = value;
}

// Opens a regular file of one name without following a final link and without waiting on a
// pipe; -1 (with *fault set) on failure: kRefused when the path is a link, a file of other
// names too or no regular file. A hard link is refused as a symbolic one is: the no-follow
// open cannot tell it from the file it names, and writing it would write the user's file.
int OpenRegular(const std::string& path, int flags, FileFault* fault) {
  struct stat st {};
  int fd = plat::fs::OpenRegularFile(path, flags | O_NOFOLLOW, &st);
  if (fd >= 0 && st.st_nlink > 1) {
    ::close(fd);
    fd = -1;
    errno = EMLINK;
  }
  if (fd >= 0) {
    SetFault(fault, FileFault::kNone);
  } else {
    const int err = errno;
    const bool refused = err == ELOOP || err == ENXIO || err == EISDIR || err == EINVAL || err == EMLINK;
    SetFault(fault, refused ? FileFault::kRefused : FaultOfOpen(err));
  }
  return fd;
}

}  // namespace

FileFault FaultOfOpen(int errnum) {
  const bool diskFull = errnum == ENOSPC || errnum == EDQUOT || errnum == EFBIG || errnum == EIO;
  return diskFull ? FileFault::kCannotWrite : FileFault::kCannotOpen;
}

bool PartFile::Open(const std::string& path, FileFault* fault) {
  const int fd = OpenRegular(path, O_RDWR | O_CREAT, fault);
  if (fd < 0) return false;
  if (!file_.Adopt(fd, "r+b")) {
    SetFault(fault, FileFault::kCannotOpen);
    return false;
  }
  // Without a stream buffer: each gathered block goes to the file in one write.
  std::setvbuf(file_.Handle(), nullptr, _IONBF, 0);
  if (flock(fileno(file_.Handle()), LOCK_EX | LOCK_NB) != 0) {
    file_.Close();
    SetFault(fault, FileFault::kCannotOpen);  // another writer holds it
    return false;
  }
  return true;
}

PartFile::~PartFile() { WriteBlock(); }

bool PartFile::KeepPrefix(std::int64_t size) {
  if (!WriteBlock()) return false;
  auto have = file_.Size();
  if (!have || static_cast<std::uint64_t>(size) > *have) return false;
  if (!file_.Flush() || ftruncate(fileno(file_.Handle()), static_cast<off_t>(size)) != 0) return false;
  return file_.Seek(size);
}

char* PartFile::Room(std::size_t n) {
  if (used_ + n > blockSize_) {
    if (!WriteBlock()) return nullptr;
    if (n > blockSize_) {
      blockSize_ = std::max(n, kBlockBytes);
      block_ = std::make_unique_for_overwrite<char[]>(blockSize_);
    }
  }
  return block_.get() + used_;
}

bool PartFile::Take(std::size_t n) {
  used_ += n;
  return used_ < kBlockBytes || WriteBlock();
}

// The file is unbuffered: the block goes to it in one write.
bool PartFile::WriteBlock() {
  if (used_ == 0 || failed_) return !failed_;
  failed_ = !file_.Write(block_.get(), used_);
  used_ = 0;
  return !failed_;
}

bool PartFile::Close(std::optional<std::time_t> modTime) {
  if (!file_.IsOpen()) return true;
  const bool written = WriteBlock();
  if (written && modTime) {
    const struct timespec times[2] = {{*modTime, 0}, {*modTime, 0}};
    ::futimens(fileno(file_.Handle()), times);
  }
  return file_.Close() && written;
}

bool TruncatePartFile(const std::string& path, FileFault* fault) {
  SetFault(fault, FileFault::kNone);
  struct stat st {};
  if (::lstat(plat::fs::OsPath(path).c_str(), &st) != 0) return true;
  PartFile f;
  if (!f.Open(path, fault)) return false;
  if (f.KeepPrefix(0) && f.Close()) return true;
  SetFault(fault, FileFault::kCannotWrite);
  return false;
}

std::int64_t PartFileSize(const std::string& path) {
  struct stat st {};
  if (::lstat(plat::fs::OsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

// The meta file: the total in decimal (-1 unknown) on the first line, the validator on
// the second.
MetaState ReadPartMeta(const std::string& partPath, PartMeta& meta) {
  FileFault fault = FileFault::kNone;
  const plat::fs::UniqueFd fd(OpenRegular(partPath + kMetaSuffix, O_RDONLY, &fault));
  if (!fd) return fault == FileFault::kRefused || errno != ENOENT ? MetaState::kDamaged : MetaState::kMissing;
  std::string text(kMaxMetaBytes + 1, '\0');
  const long long got = plat::fs::ReadFull(fd.get(), text.data(), text.size());
  if (got < 0 || static_cast<std::size_t>(got) > kMaxMetaBytes) return MetaState::kDamaged;
  text.resize(static_cast<std::size_t>(got));
  const std::size_t first = text.find('\n');
  if (first == std::string::npos || text.empty() || text.back() != '\n') return MetaState::kDamaged;
  const std::string totalText = text.substr(0, first);
  std::string validator = text.substr(first + 1, text.size() - first - 2);
  if (validator.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return MetaState::kDamaged;
  std::int64_t total = 0;
  if (totalText == "-1") {
    total = -1;
  } else {
    if (totalText.empty() || totalText.size() > 18) return MetaState::kDamaged;
    for (char c : totalText) {
      if (c < '0' || c > '9') return MetaState::kDamaged;
      total = total * 10 + (c - '0');
    }
  }
  meta.Total = total;
  meta.Validator = std::move(validator);
  return MetaState::kRead;
}

bool WritePartMeta(const std::string& partPath, const PartMeta& meta, FileFault* fault) {
  plat::fs::UniqueFd fd(OpenRegular(partPath + kMetaSuffix, O_WRONLY | O_CREAT, fault));
  if (!fd) return false;
  const std::string text = std::to_string(meta.Total < 0 ? -1 : meta.Total) + "\n" + meta.Validator + "\n";
  const bool ok = ::ftruncate(fd.get(), 0) == 0 && plat::fs::WriteAll(fd.get(), text);
  if (fd.close() && ok) return true;
  SetFault(fault, FileFault::kCannotWrite);
  return false;
}

void RemovePartFiles(const std::string& partPath) {
  ::unlink(plat::fs::OsPath(partPath).c_str());
  RemovePartMeta(partPath);
}

void RemovePartMeta(const std::string& partPath) { ::unlink(plat::fs::OsPath(partPath + kMetaSuffix).c_str()); }

void RemoveEmptyPartFile(const std::string& partPath) {
  struct stat st {};
  if (::lstat(plat::fs::OsPath(partPath).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
    RemovePartFiles(partPath);
}

}  // namespace dl
