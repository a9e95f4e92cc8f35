// What a file was when a program read or wrote it: its size, its time and (for a file of a
// sane size) its bytes, so that a later look tells whether someone else has written it since,
// also within the same second and at the same size.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace plat::fs {

struct FileStamp {
  std::uint64_t size = 0;
  std::time_t mtime = 0;
  std::string bytes;  // empty for a file larger than kMaxBytes (compared by size and time)
  bool operator==(const FileStamp&) const = default;

  // A file larger than this is not compared byte for byte.
  static constexpr std::uint64_t kMaxBytes = 64u << 20;
  // The file's stamp now; none when it is not there or cannot be read.
  static std::optional<FileStamp> Take(std::string_view path);
};

}  // namespace plat::fs
