/*
 * Opens an archive from a stream, lists its central directory and extracts entries with their size
 * and CRC checked. Open and OpenMemory differ only in the stream they build; OpenWith does the
 * rest and fills the members once the whole directory has been read. Each extraction runs
 * OpenEntry, then ReadEntry, which feeds a sink and closes the entry again. The minizip handle
 * holds one position and one open entry, so these steps must not be interleaved on one reader.
 */
#include <minizip/unzip.h>

#include <algorithm>

#include "platform/fs/atomic_writer.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk.h"
#include "platform/zip/zip.h"
#include "platform/zip/zip_io.h"

namespace plat::zip {

namespace {
// More entries than this is not an archive the system reads.
constexpr std::uint64_t kMaxEntries = 1u << 20;
}  // namespace

// The destructor body runs before the members are destroyed, so unzClose still finds the stream
// its callbacks use.
struct ZipReader::Impl {
  std::unique_ptr<detail::Stream> stream;
  zlib_filefunc64_def funcs{};
  unzFile unz = nullptr;
  // Runs parallel to entries_: positions[i] leads minizip to the record of entries_[i].
  std::vector<unz64_file_pos> positions;
  ~Impl() {
    if (unz) unzClose(unz);
  }
};

ZipReader::ZipReader() = default;
ZipReader::~ZipReader() = default;

bool ZipReader::IsOpen() const { return impl_ != nullptr; }

void ZipReader::Close() {
  impl_.reset();
  entries_.clear();
}

bool ZipReader::Open(std::string_view path) {
  // The earlier archive is given up first, so a failed open leaves the reader closed and without
  // entries.
  Close();
  auto file = std::make_unique<detail::FileStream>();
  if (!file->Open(path, "rb")) {
    error_ = "cannot open the archive " + std::string(path);
    return false;
  }
  auto impl = std::make_unique<Impl>();
  impl->stream = std::move(file);
  return OpenWith(std::move(impl));
}

bool ZipReader::OpenMemory(std::string data) {
  Close();
  auto impl = std::make_unique<Impl>();
  impl->stream = std::make_unique<detail::MemoryStream>(std::move(data));
  return OpenWith(std::move(impl));
}

namespace {
// The archive's end-of-central-directory record: the last signature within reach of the
// end, which must have its 22 bytes (minizip takes the bytes missing at the end of a cut
// record as zeros). Empty when there is none.
std::string EndRecord(detail::Stream& s) {
  // The record is 22 bytes plus a comment of at most 65535, so it starts within the last 65557
  // bytes. A smaller archive is read whole.
  const std::uint64_t size = s.Size(), reach = std::min<std::uint64_t>(size, 22 + 0xFFFF);
  std::string tail(static_cast<std::size_t>(reach), '\0');
  if (!s.Seek(static_cast<std::int64_t>(size - reach), ZLIB_FILEFUNC_SEEK_SET) || s.Read(tail.data(), tail.size()) != tail.size())
    return {};
  std::size_t at = tail.rfind(std::string_view("PK\x05\x06", 4));
  if (at == std::string::npos || tail.size() - at < 22) return {};
  return tail.substr(at, 22);
}

// An archive without entries: one disk, no entries, an empty central directory. minizip
// refuses to open it; it is still a well-formed archive.
bool IsEmptyArchive(const std::string& record) {
  // Bytes 4 to 19 hold the disk numbers, the entry counts and the directory's size and offset. The
  // comment length after them is not tested, so an empty archive with a comment passes too.
  return record.size() == 22 && record.compare(4, 16, std::string(16, '\0')) == 0;
}

}  // namespace

bool ZipReader::OpenWith(std::unique_ptr<Impl> impl) {
  error_.clear();
  // Everything is built in impl and in locals; an early return frees them and leaves impl_ null.
  const std::string endRecord = EndRecord(*impl->stream);
  if (endRecord.empty()) {
    error_ = "not a ZIP archive (no end record)";
    return false;
  }
  if (IsEmptyArchive(endRecord)) {
    // unz stays null here. entries_ is empty, so the index check in OpenEntry turns every request
    // away before minizip is called.
    impl_ = std::move(impl);  // no entries to reach, so no minizip state
    return true;
  }
  impl->funcs = detail::FileFuncs(impl->stream.get());
  impl->unz = unzOpen2_64("", &impl->funcs);
  if (!impl->unz) {
    error_ = "not a readable ZIP archive";
    return false;
  }
  unz_global_info64 gi{};
  if (unzGetGlobalInfo64(impl->unz, &gi) != UNZ_OK || gi.number_entry > kMaxEntries) {
    error_ = "not a readable ZIP archive (entry count)";
    return false;
  }
  std::vector<ZipEntry> entries;
  std::vector<unz64_file_pos> positions;
  // Each entry takes at least a 46-byte record, so the archive's size bounds the count.
  entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(gi.number_entry, impl->stream->Size() / 46)));
  int rc = gi.number_entry ? unzGoToFirstFile(impl->unz) : UNZ_END_OF_LIST_OF_FILE;
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    // The first call learns the lengths; the second fills buffers of just that size.
    if (unzGetCurrentFileInfo64(impl->unz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    // The lengths are 16-bit fields of the record, so these buffers are bounded.
    std::string name(info.size_filename, '\0'), extra(info.size_file_extra, '\0');
    if (unzGetCurrentFileInfo64(impl->unz, &info, name.data(), name.size(), extra.data(), extra.size(), nullptr, 0) !=
        UNZ_OK)
      break;
    ZipEntry e;
    e.rawName = name;
    e.name = DecodeEntryName(name, extra, static_cast<unsigned>(info.flag));
    e.compressedSize = info.compressed_size;
    e.uncompressedSize = info.uncompressed_size;
    e.crc = static_cast<std::uint32_t>(info.crc);
    e.method = static_cast<int>(info.compression_method);
    // Bit 0 of the general purpose flags marks an encrypted entry.
    e.encrypted = (info.flag & 1) != 0;
    e.nameLength = info.size_filename;
    e.extraLength = info.size_file_extra;
    e.commentLength = info.size_file_comment;
    unz64_file_pos pos{};
    // Must come before unzGoToNextFile, since it gives the position of the current record.
    if (unzGetFilePos64(impl->unz, &pos) != UNZ_OK) break;
    entries.push_back(std::move(e));
    positions.push_back(pos);
    rc = unzGoToNextFile(impl->unz);
  }
  // A break in the loop leaves rc at UNZ_OK, so it ends up here as well. The count catches a
  // directory that ends before the number of entries it announced.
  if (rc != UNZ_END_OF_LIST_OF_FILE || entries.size() != gi.number_entry) {
    error_ = "damaged ZIP archive (central directory)";
    return false;
  }
  impl->positions = std::move(positions);
  entries_ = std::move(entries);
  impl_ = std::move(impl);
  return true;
}

std::optional<std::size_t> ZipReader::Find(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return i;
  return std::nullopt;
}

bool ZipReader::OpenEntry(std::size_t index, std::uint64_t maxBytes) {
  // On success the entry is left open in minizip, and the caller must close it, through ReadEntry
  // or directly.
  if (!impl_ || index >= entries_.size()) {
    error_ = "no such entry";
    return false;
  }
  const ZipEntry& e = entries_[index];
  if (e.encrypted) {
    error_ = "encrypted entry " + e.name;
    return false;
  }
  if (e.method != 0 && e.method != Z_DEFLATED) {
    error_ = "unsupported compression method in " + e.name;
    return false;
  }
  // Only the declared size is tested here, before any data is unpacked; ReadEntry then stops an
  // entry that yields more than it declared.
  if (e.uncompressedSize > maxBytes) {
    error_ = "entry " + e.name + " is larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  if (unzGoToFilePos64(impl_->unz, &impl_->positions[index]) != UNZ_OK || unzOpenCurrentFile(impl_->unz) != UNZ_OK) {
    error_ = "damaged ZIP entry " + e.name;
    return false;
  }
  return true;
}

// Reads the open entry into sink(data, n) -> bool; checks that exactly the declared size
// came out and that the CRC matches. minizip never gives more than the declared size.
template <class Sink>
bool ZipReader::ReadEntry(std::size_t index, Sink&& sink) {
  const ZipEntry& e = entries_[index];
  std::vector<char> buf(detail::kChunk);
  std::uint64_t total = 0;
  bool ok = true;
  for (;;) {
    // An entry of 200000 bytes comes as three full chunks of 65536 and one of 3392; the next call
    // returns 0 and ends the loop.
    int got = unzReadCurrentFile(impl_->unz, buf.data(), static_cast<unsigned>(buf.size()));
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    total += static_cast<unsigned>(got);
    if (total > e.uncompressedSize || !sink(buf.data(), static_cast<std::size_t>(got))) {
      ok = false;
      break;
    }
  }
  // Closed after a failure too, so that the handle is free for the next entry. For an entry read
  // to its end, this call is also where minizip reports a CRC mismatch. The sink has then already
  // received all the data, so callers must hold it back until ReadEntry returns true.
  int closeRc = unzCloseCurrentFile(impl_->unz);
  if (!ok || total != e.uncompressedSize || closeRc != UNZ_OK) {
    // A message set by the sink, such as a failed write, is more exact and is kept. This relies on
    // the callers clearing error_ first.
    if (error_.empty()) error_ = "damaged ZIP entry " + e.name;
    return false;
  }
  return true;
}

bool ZipReader::ExtractToMemory(std::size_t index, std::string& out, std::uint64_t maxBytes) {
  error_.clear();
  if (!OpenEntry(index, maxBytes)) return false;
  std::string data;
  // The declared size is only the archive's claim, so at most 16 MiB is reserved ahead; beyond
  // that the string grows with the data that really arrives.
  data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries_[index].uncompressedSize, 1u << 24)));
  if (!ReadEntry(index, [&](const char* p, std::size_t n) {
        data.append(p, n);
        return true;
      }))
    return false;
  // out is touched only here, after size and CRC have matched.
  out = std::move(data);
  return true;
}

bool ZipReader::ExtractToFile(std::size_t index, std::string_view path, std::uint64_t maxBytes) {
  error_.clear();
  if (!OpenEntry(index, maxBytes)) return false;
  plat::fs::AtomicWriter w;
  if (!w.Open(path)) {
    error_ = w.Error();
    // ReadEntry will not run, so the entry that OpenEntry opened is closed here.
    unzCloseCurrentFile(impl_->unz);
    return false;
  }
  if (!ReadEntry(index, [&](const char* p, std::size_t n) {
        if (w.Write(p, n)) return true;
        error_ = w.Error().empty() ? "cannot write " + std::string(path) : w.Error();
        return false;
      }))
    return false;
  // Reached only when ReadEntry has accepted the whole entry; until then the target is not
  // replaced.
  if (!w.Commit()) {
    error_ = w.Error();
    return false;
  }
  return true;
}

bool ZipReader::ExtractToFolder(std::size_t index, std::string_view folder, std::uint64_t maxBytes) {
  error_.clear();
  if (!impl_ || index >= entries_.size()) {
    error_ = "no such entry";
    return false;
  }
  // A stored name may still hold backslashes; converting them first lets the loop see the ".." in
  // a name like "..\x".
  const std::string name = plat::fs::ToSlashes(entries_[index].name);
  // Every part must stay below the folder: no absolute name, no "..".
  std::string rel;
  bool bad = name.empty() || name[0] == '/';
  // Rebuilds the name from its real parts: "a/./b//c.txt" becomes "a/b/c.txt", while "a/../b" is
  // refused even though it would end up inside the folder. A name such as "./" leaves rel empty
  // and is refused below.
  for (std::size_t start = 0; !bad && start < name.size();) {
    std::size_t end = plat::text::FindByte(name, '/', start);
    if (end == std::string::npos) end = name.size();
    std::string_view part = std::string_view(name).substr(start, end - start);
    if (part == "..") bad = true;
    else if (!part.empty() && part != ".") {
      if (!rel.empty()) rel += '/';
      rel.append(part);
    }
    start = end + 1;
  }
  if (bad || rel.empty()) {
    error_ = "entry name leaves the target folder: " + entries_[index].name;
    return false;
  }
  std::string target = std::string(folder) + "/" + rel;
  if (entries_[index].IsDir()) {
    if (plat::fs::MakeDirs(target)) return true;
    error_ = "cannot create the folder " + target;
    return false;
  }
  // target always has a slash, the one joined in after folder. For folder "out" and rel "a/b.txt"
  // the folders made are "out/a".
  std::size_t slash = plat::text::FindLastByte(target, '/');
  if (!plat::fs::MakeDirs(target.substr(0, slash))) {
    error_ = "cannot create the folder " + target.substr(0, slash);
    return false;
  }
  return ExtractToFile(index, target, maxBytes);
}

}  // namespace plat::zip
