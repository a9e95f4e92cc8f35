// The part file a download writes into: opened for writing with other writers shut
// out, positioned for appending or emptied, written piece by piece. The pieces are
// gathered into a block of kBlockBytes that goes to the file in one write when it is full,
// before the file is cut, and when the file is closed. The destructor writes what is
// gathered and closes the file (and so releases the lock) on every way out, so that a part
// file left for a later call holds every piece taken; Close is for the one way that needs
// to know whether the bytes reached the file.
//
// Beside it, "<part>.meta" keeps what the first answer said of the whole file (its
// validator and total), so that a later call resumes only the same version. Neither file
// is ever opened through a link, symbolic or hard: both are regular files of one name or
// refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "platform/fs/fs.h"

namespace dl {

// Why a part file or its record could not be opened or written.
enum class FileFault {
  kNone,
  kRefused,     // a link (symbolic, or a file with other names too) or no regular file
  kCannotOpen,  // held by another writer, not allowed, no folder ...
  kCannotWrite, // the disk takes no more: full, over quota or the file size limit, failing
};

// The fault of a failed create, open or write by its error number: kCannotWrite when the
// disk took no more (ENOSPC, EDQUOT, EFBIG, EIO), else kCannotOpen.
FileFault FaultOfOpen(int errnum);

class PartFile {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  PartFile() = default;
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Opens (creating it when missing) and locks the file: false when it cannot; then
  // *fault, when given, tells why.
  bool Open(const std::string& path, FileFault* fault = nullptr);
  // Keeps the first `size` bytes and positions after them; false when the file is
  // shorter or cannot be cut or positioned.
  bool KeepPrefix(std::int64_t size);
  // Room for a piece of up to n bytes right after the gathered ones, for a read to fill
  // without a copy of its own; Take(k) then adds its first k bytes. Null when the full
  // block could not be written.
  char* Room(std::size_t n);
  bool Take(std::size_t n);  // false when the full block could not be written
  // Writes what is gathered, flushes and closes: false when a write did not reach the file.
  // modTime, when given, becomes the file's modification time, set through the open file
  // after its last write.
  bool Close(std::optional<std::time_t> modTime = std::nullopt);

 private:
  bool WriteBlock();

  plat::fs::File file_;
  std::unique_ptr<char[]> block_;
  std::size_t blockSize_ = 0, used_ = 0;
  bool failed_ = false;
};

// Empties the part file at path when it exists (a range that the server refused); on failure
// *fault, when given, tells why.
bool TruncatePartFile(const std::string& path, FileFault* fault = nullptr);

// The size of the part file when it is a regular file (not a link), else 0.
std::int64_t PartFileSize(const std::string& path);

// What the first answer of a download said of the whole file.
struct PartMeta {
  std::string Validator;  // a strong ETag or the Last-Modified text; empty when it gave neither
  std::int64_t Total = -1;  // the whole file's size; -1 when unknown
};
enum class MetaState { kMissing, kRead, kDamaged };
// Reads "<partPath>.meta" (a link, symbolic or hard, a non-regular or a damaged file is
// kDamaged).
MetaState ReadPartMeta(const std::string& partPath, PartMeta& meta);
// Writes it, replacing the old one; false when it cannot (a link there, symbolic or hard,
// is refused), and then *fault, when given, tells why.
bool WritePartMeta(const std::string& partPath, const PartMeta& meta, FileFault* fault = nullptr);
// Removes the part file and its meta file (links are removed, never followed).
void RemovePartFiles(const std::string& partPath);
void RemovePartMeta(const std::string& partPath);
// Removes both when the part file is an empty regular file (nothing to resume).
void RemoveEmptyPartFile(const std::string& partPath);

}  // namespace dl
