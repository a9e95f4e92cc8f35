/*
 * Stamps a file by its size and time first, then its bytes up to kMaxBytes; a failed step yields
 * none.
 */
#include "platform/fs/file_stamp.h"

#include "platform/fs/fs.h"

namespace plat::fs {

std::optional<FileStamp> FileStamp::Take(std::string_view path) {
  const auto size = FileSize(path);
  const auto mtime = ModTime(path);
  if (!size || !mtime) return std::nullopt;
  FileStamp s{*size, *mtime, {}};
  if (*size <= kMaxBytes && !ReadFile(path, s.bytes, kMaxBytes)) return std::nullopt;
  return s;
}

}  // namespace plat::fs
