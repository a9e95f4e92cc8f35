// ZIP archives over minizip and zlib: read (list, find, extract) and write (create, add
// entries from memory or a file, close).
//
// Entry names are GBK byte strings. Names given with '\\' are stored with '/' (at character
// starts only). A name that is not plain ASCII is stored as its GBK bytes without the UTF-8
// flag, together with the Info-ZIP Unicode Path extra field (0x7075: version 1, the CRC-32
// of the stored name, the UTF-8 name) in the local and the central header, so that both old
// Chinese tools and UTF-8 tools show it right. On reading, a Unicode Path field whose CRC
// matches the stored name gives the name; otherwise the stored bytes are the name (GBK, or
// UTF-8 converted to GBK when the entry's UTF-8 flag is set).
//
// Every file goes through platform/fs. Nothing here throws: every operation reports failure
// with a message in Error(). A damaged archive fails cleanly; extraction is bounded. The
// writer's Error() is in the user's words (GBK): a write or a file the system refused says
// why as plat::fs::WriteFailureReason does ("磁盘空间不足。", "文件太大。" ...), and the caller
// names the archive.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fs {
class HeldFolder;  // platform/fs/held_folder.h
}  // namespace plat::fs

namespace plat::zip {

struct ZipEntry {
  std::string name;     // GBK, with '/' separators; a folder entry ends with '/'
  std::string rawName;  // the name's bytes as stored in the central directory
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint32_t crc = 0;
  int method = 0;  // 0 stored, 8 deflated
  bool encrypted = false;
  // Lengths of the file name, extra field and comment of the central directory record.
  std::size_t nameLength = 0, extraLength = 0, commentLength = 0;
  // Writer only: the bytes the entry took in the archive (local header, data and data
  // descriptor, if any). The reader leaves it 0.
  std::uint64_t archiveBytes = 0;
  bool IsDir() const { return !name.empty() && name.back() == '/'; }
};

class ZipReader {
 public:
  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Opens an archive file (GBK path) or a copy of an archive in memory and reads its
  // directory. False (and nothing open) when it is not a readable ZIP archive.
  bool Open(std::string_view path);
  bool OpenMemory(std::string data);
  void Close();
  bool IsOpen() const;

  // The entries in archive order.
  const std::vector<ZipEntry>& Entries() const { return entries_; }
  // The first entry whose name is exactly name (case-sensitive, GBK, '/' separators).
  std::optional<std::size_t> Find(std::string_view name) const;

  // Extracts entry index into out. Fails, with out unchanged, when the entry is larger
  // than maxBytes, is encrypted or damaged (sizes or CRC do not match).
  bool ExtractToMemory(std::size_t index, std::string& out, std::uint64_t maxBytes);
  // Extracts entry index into the file at path (GBK), replacing it atomically; a damaged
  // entry leaves no file and an old file untouched.
  bool ExtractToFile(std::size_t index, std::string_view path, std::uint64_t maxBytes = UINT64_MAX);
  // Extracts entry index under folder keeping its stored path (folders are made as needed).
  // A name that would leave the folder (absolute, or with a ".." part) is refused.
  bool ExtractToFolder(std::size_t index, std::string_view folder, std::uint64_t maxBytes = UINT64_MAX);

  const std::string& Error() const { return error_; }

 private:
  struct Impl;
  bool OpenWith(std::unique_ptr<Impl> impl);
  bool OpenEntry(std::size_t index, std::uint64_t maxBytes);
  template <class Sink>
  bool ReadEntry(std::size_t index, Sink&& sink);
  std::unique_ptr<Impl> impl_;
  std::vector<ZipEntry> entries_;
  std::string error_;
};

struct ZipWriteOptions {
  // When set, every entry carries this time (taken as UTC) and the archive's bytes depend
  // only on the entries added; otherwise entries carry the local time of now (memory) or
  // of the file's modification (file).
  std::optional<std::time_t> fixedTime;
};

// An entry's data made ready for an archive ahead of time, on any thread: deflated exactly as
// ZipWriter::AddFromMemory deflates it (raw deflate at zlib's default level; stored when
// shorter than 5 bytes), with its CRC-32 and size. ZipWriter::AddPacked writes it unchanged,
// so an archive of packed entries is byte for byte the archive AddFromMemory gives.
struct PackedData {
  std::string bytes;           // as they go into the archive
  std::uint64_t size = 0;      // the data's own size
  std::uint32_t crc = 0;
  int method = 0;              // 0 stored, 8 deflated
  bool text = false;           // deflate took the data for text (the entry's internal attribute)
};
PackedData Pack(std::string_view data);

class ZipWriter {
 public:
  ZipWriter();
  ~ZipWriter();  // an archive that was not closed is discarded (an old file stays)
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // A new, empty archive at path (GBK). It is written beside the target and replaces an
  // existing file only when Close succeeds.
  bool Create(std::string_view path, const ZipWriteOptions& options = {});
  // The same at name (one part, GBK) in a held folder, written and put in place through
  // the folder's descriptor (plat::fs::HeldFolder), never its path.
  bool Create(const plat::fs::HeldFolder& folder, std::string_view name, const ZipWriteOptions& options = {});
  // A new, empty archive in memory; Memory() holds it after Close.
  bool CreateInMemory(const ZipWriteOptions& options = {});
  bool IsOpen() const;

  // Adds an entry under name (GBK; '\\' stored as '/'). Data of 5 bytes or more is deflated
  // at zlib's default level, shorter data is stored. *entryBytes, when given, receives the
  // bytes the entry took in the archive. A failure while an entry was half written leaves
  // the writer failed: later adds and Close fail.
  bool AddFromMemory(std::string_view name, std::string_view data, std::uint64_t* entryBytes = nullptr);
  bool AddFromFile(std::string_view name, std::string_view filePath, std::uint64_t* entryBytes = nullptr);
  // Adds an entry of data packed by Pack (the time is taken now, as for AddFromMemory).
  bool AddPacked(std::string_view name, const PackedData& packed, std::uint64_t* entryBytes = nullptr);

  // The entries added so far, in order.
  const std::vector<ZipEntry>& Entries() const { return entries_; }
  // Bytes written so far (the entries, without the central directory that Close writes).
  std::uint64_t Size() const;

  // Writes the central directory and, for a file, puts the archive in place.
  bool Close();
  // Discards the archive being written.
  void Abort();
  // The complete archive of CreateInMemory after Close.
  const std::string& Memory() const { return memory_; }

  // Why the last call failed (GBK). After a failed write every later add and Close fail,
  // and Error() keeps the reason of the first.
  const std::string& Error() const { return error_; }
  // The system's error number of that failure (ENOSPC, EFBIG, EISDIR ...); 0 when the failure
  // was none of the system's.
  int ErrorNumber() const { return errno_; }

 private:
  struct Impl;
  bool Begin(std::unique_ptr<Impl> impl, const ZipWriteOptions& options);
  // text: the central header's internal attribute says text (minizip sets it itself only for
  // data it deflates; an entry written raw takes it from here).
  bool BeginEntry(std::string_view name, std::uint64_t size, std::time_t time, int method, bool raw,
                  bool text = false);
  bool WriteData(const void* data, std::size_t n);
  bool EndEntry(std::uint64_t* entryBytes);
  // Fails with the system's reason for errnum, or with message when errnum is 0.
  bool Fail(std::string message, int errnum = 0);
  // The error number of the stream's first failed write (0: none).
  int StreamError() const;
  std::unique_ptr<Impl> impl_;
  std::vector<ZipEntry> entries_;
  std::string memory_;
  std::string error_;
  int errno_ = 0;
  ZipWriteOptions options_;
  bool failed_ = false;
};

// The stored form of a GBK entry name ('\\' -> '/') and its Unicode Path extra field
// (empty for a plain ASCII name).
std::string StoredName(std::string_view gbkName);
std::string UnicodePathField(std::string_view storedName);
// The name the system sees for stored bytes with their central extra field and flags.
std::string DecodeEntryName(std::string_view rawName, std::string_view extra, unsigned flags);

}  // namespace plat::zip
