// The byte streams under minizip: a file through platform/fs or a memory buffer, handed to
// minizip as a zlib_filefunc64_def. Internal to platform/zip.
#pragma once

#include <minizip/ioapi.h>

#include <cstdint>
#include <string>

#include "platform/fs/fs.h"

namespace plat::zip::detail {

// How much an entry's data is copied at a time, in and out.
inline constexpr std::size_t kChunk = 65536;

class Stream {
 public:
  virtual ~Stream() = default;
  // Count of bytes read or written; short on failure or at the end.
  virtual std::size_t Read(void* buf, std::size_t n) = 0;
  virtual std::size_t Write(const void* buf, std::size_t n) = 0;
  std::uint64_t Tell() const { return pos_; }
  std::uint64_t Size() const { return size_; }
  // origin: ZLIB_FILEFUNC_SEEK_SET / _CUR / _END. Positions beyond the end are allowed
  // (a read there gives nothing, a write there extends the stream).
  bool Seek(std::int64_t offset, int origin);
  bool Failed() const { return failed_; }
  // The system's error number of the first write that failed (ENOSPC, EFBIG ...); 0 when
  // none failed or none was given.
  int ErrorNumber() const { return errno_; }

 protected:
  virtual bool SeekTo(std::uint64_t pos) = 0;
  // Marks the stream failed, keeping the first failure's error number.
  void FailWith(int errnum) {
    if (!failed_) errno_ = errnum;
    failed_ = true;
  }
  std::uint64_t pos_ = 0, size_ = 0;
  bool failed_ = false;
  int errno_ = 0;
};

// Writes are gathered in memory and reach the file in large blocks: minizip writes an entry
// as a header, its name, its fields and its data, then steps back to fill in the header's
// sizes; all of that lands in the block, so a small entry costs no system call of its own.
// A read, a write before the block, a full block and Close put the block into the file.
class FileStream final : public Stream {
 public:
  // mode "rb" to read an existing file, "r+b" to write into an (empty) file.
  bool Open(std::string_view path, const char* mode);
  // Works on a file opened by someone else (an AtomicWriter's new file), which Close
  // only flushes.
  void Attach(plat::fs::File& file);
  std::size_t Read(void* buf, std::size_t n) override;
  std::size_t Write(const void* buf, std::size_t n) override;
  // Puts the gathered bytes into the file and closes (or flushes) it; false when that
  // failed (ErrorNumber says why).
  bool Close();

  static constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

 protected:
  bool SeekTo(std::uint64_t pos) override;

 private:
  bool WriteBlock();  // the gathered bytes into the file; false (and failed_) on failure

  plat::fs::File own_;
  plat::fs::File* file_ = &own_;
  std::uint64_t filePos_ = 0;
  std::string block_;          // bytes from blockAt_ on, not yet in the file
  std::uint64_t blockAt_ = 0;
};

class MemoryStream final : public Stream {
 public:
  explicit MemoryStream(std::string data = {});
  std::size_t Read(void* buf, std::size_t n) override;
  std::size_t Write(const void* buf, std::size_t n) override;
  std::string& Data() { return data_; }

 protected:
  bool SeekTo(std::uint64_t pos) override;

 private:
  std::string data_;
};

// Callbacks that route minizip's I/O to the stream (the file name minizip passes is ignored).
zlib_filefunc64_def FileFuncs(Stream* stream);

}  // namespace plat::zip::detail
