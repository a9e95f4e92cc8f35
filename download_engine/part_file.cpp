#include "download_engine/part_file.h"

#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace dl {

bool PartFile::Open(const std::string& path) {
  if (!file_.Open(path, "r+b") && !file_.Open(path, "w+b")) return false;
  // Each piece goes to the file at once, in one write, not through a stream buffer
  // that would split it in two.
  std::setvbuf(file_.Handle(), nullptr, _IONBF, 0);
  if (flock(fileno(file_.Handle()), LOCK_EX | LOCK_NB) != 0) {
    file_.Close();
    return false;
  }
  return true;
}

bool PartFile::KeepPrefix(std::int64_t size) {
  auto have = file_.Size();
  if (!have || static_cast<std::uint64_t>(size) > *have) return false;
  if (!file_.Flush() || ftruncate(fileno(file_.Handle()), static_cast<off_t>(size)) != 0) return false;
  return file_.Seek(size);
}

bool PartFile::Write(const char* data, std::size_t n) { return file_.Write(data, n); }

bool PartFile::Close() { return file_.IsOpen() ? file_.Close() : true; }

bool TruncatePartFile(const std::string& path) {
  if (!plat::fs::Exists(path)) return true;
  PartFile f;
  return f.Open(path) && f.KeepPrefix(0) && f.Close();
}

}  // namespace dl
