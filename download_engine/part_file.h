// The part file a download writes into: opened for writing with other writers shut
// out, positioned for appending or emptied, written piece by piece. The destructor
// closes the file (and so releases the lock) on every way out; Close is for the one way
// that needs to know whether the bytes reached the file.
//
// Beside it, "<part>.meta" keeps what the first answer said of the whole file (its
// validator and total), so that a later call resumes only the same version. Neither file
// is ever opened through a link, and both are regular files or refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fs/fs.h"

namespace dl {

class PartFile {
 public:
  // Opens (creating it when missing) and locks the file: false when it cannot; then
  // *notRegular, when given, tells whether the path is a link or anything but a regular file.
  bool Open(const std::string& path, bool* notRegular = nullptr);
  // Keeps the first `size` bytes and positions after them; false when the file is
  // shorter or cannot be cut or positioned.
  bool KeepPrefix(std::int64_t size);
  bool Write(const char* data, std::size_t n);
  // Flushes and closes: false when a write did not reach the file.
  bool Close();

 private:
  plat::fs::File file_;
};

// Empties the part file at path when it exists (a range that the server refused).
bool TruncatePartFile(const std::string& path);

// The size of the part file when it is a regular file (not a link), else 0.
std::int64_t PartFileSize(const std::string& path);

// What the first answer of a download said of the whole file.
struct PartMeta {
  std::string Validator;  // a strong ETag or the Last-Modified text; empty when it gave neither
  std::int64_t Total = -1;  // the whole file's size; -1 when unknown
};
enum class MetaState { kMissing, kRead, kDamaged };
// Reads "<partPath>.meta" (a link, a non-regular or a damaged file is kDamaged).
MetaState ReadPartMeta(const std::string& partPath, PartMeta& meta);
// Writes it, replacing the old one; false when it cannot (a link there is refused).
bool WritePartMeta(const std::string& partPath, const PartMeta& meta);
// Removes the part file and its meta file (links are removed, never followed).
void RemovePartFiles(const std::string& partPath);
void RemovePartMeta(const std::string& partPath);
// Removes both when the part file is an empty regular file (nothing to resume).
void RemoveEmptyPartFile(const std::string& partPath);

}  // namespace dl
