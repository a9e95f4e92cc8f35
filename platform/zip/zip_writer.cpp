/*
 * Builds an archive entry by entry in a new file or in memory and puts it in place at the end. The
 * Create calls prepare a stream and Begin starts minizip on it; each add runs BeginEntry,
 * WriteData and EndEntry in that order. Once an entry has been started, a failure sets failed_,
 * after which adds are refused and Close discards the archive. Pack does the deflating apart from
 * any writer, and AddPacked then stores its result raw.
 */
#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/fs/atomic_writer.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"
#include "platform/zip/zip.h"
#include "platform/zip/zip_io.h"

namespace plat::zip {

namespace {
using plat::text::G;
// 16383 two-byte characters at three UTF-8 bytes each make 49149 bytes, which fits the extra
// field's 16-bit length.
constexpr std::size_t kMaxNameBytes = 32767;  // leaves room for the UTF-8 form in the extra field
// The 32-bit size fields reserve this value as the Zip64 mark, so sizes from here on need the
// 64-bit form.
constexpr std::uint64_t kZip64From = 0xFFFFFFFFull;
// The Zip64 field is a 2-byte id, a 2-byte length and two 8-byte sizes.
constexpr std::size_t kLocalHeader = 30, kZip64LocalExtra = 20;
}  // namespace

// Has no destructor of its own, so zip must be closed before an Impl is dropped; Close and Abort
// do that. stream may point into out, so out must stay alive as long as the stream writes.
struct ZipWriter::Impl {
  std::unique_ptr<detail::Stream> stream;
  detail::FileStream* file = nullptr;  // stream, when it is a file
  plat::fs::AtomicWriter out;          // the new file of a file archive
  zlib_filefunc64_def funcs{};
  zipFile zip = nullptr;
  // The entry being written.
  ZipEntry entry;
  std::uint64_t entryStart = 0, written = 0;
  std::uint32_t crc = 0;
  bool zip64 = false, entryOpen = false, raw = false;
};

ZipWriter::ZipWriter() = default;
ZipWriter::~ZipWriter() { Abort(); }

bool ZipWriter::IsOpen() const { return impl_ != nullptr; }
// Counts gathered bytes that have not reached the file yet. It is 0 again once Close has
// succeeded.
std::uint64_t ZipWriter::Size() const { return impl_ ? impl_->stream->Size() : 0; }

bool ZipWriter::Fail(std::string message, int errnum) {
  errno_ = errnum;
  // A system error number wins over message: the caller's text is shown only when errnum is 0.
  error_ = errnum != 0 ? plat::fs::WriteFailureReason(errnum) : std::move(message);
  return false;
}

int ZipWriter::StreamError() const { return impl_ && impl_->stream ? impl_->stream->ErrorNumber() : 0; }

bool ZipWriter::Create(std::string_view path, const ZipWriteOptions& options) {
  Abort();
  const std::string target(path);
  // An existing folder is reported as EISDIR in the system's words; an empty path or one ending in
  // a slash gets the message with the path.
  if (plat::fs::ToSlashes(path).empty() || plat::fs::ToSlashes(path).back() == '/' || plat::fs::IsDir(path))
    return Fail(G(u8"这不是一个文件的路径: ") + target, plat::fs::IsDir(path) ? EISDIR : 0);
  auto impl = std::make_unique<Impl>();
  if (!impl->out.Open(path)) return Fail(G(u8"无法建立压缩文件。"), impl->out.ErrorNumber());
  auto file = std::make_unique<detail::FileStream>();
  // The stream keeps a pointer to the file inside out. Impl lives on the heap, so moving its
  // unique_ptr later leaves that pointer valid.
  file->Attach(impl->out.Stream());
  impl->file = file.get();
  impl->stream = std::move(file);
  return Begin(std::move(impl), options);
}

bool ZipWriter::Create(const plat::fs::HeldFolder& folder, std::string_view name, const ZipWriteOptions& options) {
  Abort();
  auto impl = std::make_unique<Impl>();
  if (!impl->out.Open(folder, name)) return Fail(G(u8"无法建立压缩文件。"), impl->out.ErrorNumber());
  auto file = std::make_unique<detail::FileStream>();
  file->Attach(impl->out.Stream());
  impl->file = file.get();
  impl->stream = std::move(file);
  return Begin(std::move(impl), options);
}

bool ZipWriter::CreateInMemory(const ZipWriteOptions& options) {
  Abort();
  auto impl = std::make_unique<Impl>();
  impl->stream = std::make_unique<detail::MemoryStream>();
  return Begin(std::move(impl), options);
}

bool ZipWriter::Begin(std::unique_ptr<Impl> impl, const ZipWriteOptions& options) {
  error_.clear();
  errno_ = 0;
  memory_.clear();
  entries_.clear();
  failed_ = false;
  options_ = options;
  impl->funcs = detail::FileFuncs(impl->stream.get());
  impl->zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &impl->funcs);
  if (!impl->zip) return Fail(G(u8"无法建立压缩文件。"), impl->stream->ErrorNumber());  // impl's writer drops its file
  // Set last, so IsOpen stays false when minizip could not start.
  impl_ = std::move(impl);
  return true;
}

namespace {
// Entries of 5 bytes or more are deflated.
int MethodFor(std::uint64_t size) { return size < 5 ? 0 : Z_DEFLATED; }
}  // namespace

PackedData Pack(std::string_view data) {
  PackedData p;
  p.size = data.size();
  p.method = MethodFor(data.size());
  // crc32 takes a 32-bit length, so the data goes in pieces of at most 1 GiB. Empty data skips the
  // loop and keeps CRC 0.
  for (std::size_t at = 0; at < data.size();) {
    uInt k = static_cast<uInt>(std::min<std::size_t>(data.size() - at, 1u << 30));
    p.crc = static_cast<std::uint32_t>(crc32(p.crc, reinterpret_cast<const Bytef*>(data.data() + at), k));
    at += k;
  }
  if (p.method == 0) {
    p.bytes.assign(data);
    return p;
  }
  // The stream minizip makes for such an entry: the same parameters, and deflate's output
  // does not depend on how its input and output are split between calls.
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  p.bytes.resize(static_cast<std::size_t>(deflateBound(&z, static_cast<uLong>(data.size()))) + 64);
  z.next_in = reinterpret_cast<z_const Bytef*>(const_cast<char*>(data.data()));
  std::size_t in = data.size(), out = 0;
  int rc = Z_OK;
  // Each turn offers at most 1 GiB of input and of room, then subtracts what deflate really used.
  // z.next_in is advanced by deflate itself, while next_out is set anew because resizing may move
  // the buffer.
  while (rc != Z_STREAM_END) {
    if (out == p.bytes.size()) p.bytes.resize(p.bytes.size() * 2);
    uInt feed = static_cast<uInt>(std::min<std::size_t>(in, 1u << 30));
    uInt room = static_cast<uInt>(std::min<std::size_t>(p.bytes.size() - out, 1u << 30));
    z.avail_in = feed;
    z.next_out = reinterpret_cast<Bytef*>(p.bytes.data() + out);
    z.avail_out = room;
    // Z_FINISH is given once the remaining input fits in one piece: 1.5 GiB takes Z_NO_FLUSH for
    // the first GiB and Z_FINISH for the rest. in only shrinks, so later calls keep Z_FINISH, as
    // zlib requires.
    rc = deflate(&z, in == feed ? Z_FINISH : Z_NO_FLUSH);
    in -= feed - z.avail_in;
    out += room - z.avail_out;
    // Z_BUF_ERROR only means that no progress was possible, so the loop goes on with more room.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&z);
      throw std::bad_alloc();
    }
  }
  p.text = z.data_type == Z_TEXT;
  deflateEnd(&z);
  p.bytes.resize(out);
  return p;
}

bool ZipWriter::BeginEntry(std::string_view name, std::uint64_t size, std::time_t time, int method, bool raw,
                           bool text) {
  if (!impl_) return Fail(G(u8"没有打开的压缩文件。"));
  if (failed_) return false;  // the earlier failure's reason stays
  std::string stored = StoredName(name);
  // Nothing has been written yet, so failed_ stays false and the writer can go on with other
  // names.
  if (stored.empty() || stored.size() > kMaxNameBytes || stored.find('\0') != std::string::npos)
    return Fail(G(u8"压缩文件中的条目名不能用。"));
  std::string extra = UnicodePathField(stored);

  std::tm tm{};
  if (options_.fixedTime) {
    time = *options_.fixedTime;
    gmtime_r(&time, &tm);
  } else {
    localtime_r(&time, &tm);
  }
  // A DOS time stamp holds 1980..2107.
  int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
  // The whole date is replaced, not just the year: a time in 1979 becomes 1 January 1980,
  // 00:00:00, and one in 2108 becomes 31 December 2107, 00:00:00.
  if (year != tm.tm_year + 1900) tm = std::tm{.tm_mday = year == 1980 ? 1 : 31, .tm_mon = year == 1980 ? 0 : 11};
  zip_fileinfo zi{};
  zi.internal_fa = text ? 1 : 0;
  zi.tmz_date.tm_sec = static_cast<uInt>(tm.tm_sec);
  zi.tmz_date.tm_min = static_cast<uInt>(tm.tm_min);
  zi.tmz_date.tm_hour = static_cast<uInt>(tm.tm_hour);
  zi.tmz_date.tm_mday = static_cast<uInt>(tm.tm_mday);
  zi.tmz_date.tm_mon = static_cast<uInt>(tm.tm_mon);
  zi.tmz_date.tm_year = static_cast<uInt>(year);

  Impl& im = *impl_;
  im.zip64 = size >= kZip64From;
  im.raw = raw;
  // Entries are appended, so the stream's size is where this one begins; EndEntry takes the
  // difference.
  im.entryStart = im.stream->Size();
  // The same extra field goes into the local and the central header. With raw set, minizip writes
  // the data as it comes instead of deflating it.
  int rc = zipOpenNewFileInZip4_64(im.zip, stored.c_str(), &zi, extra.data(), static_cast<uInt>(extra.size()),
                                   extra.data(), static_cast<uInt>(extra.size()), nullptr, method,
                                   Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                   0 /* made by MS-DOS */, 0 /* no UTF-8 flag */, im.zip64 ? 1 : 0);
  if (rc != ZIP_OK) {
    // Part of the header may already be in the stream, so the archive cannot be continued.
    failed_ = true;
    return Fail(G(u8"无法加入条目 ") + stored, StreamError());
  }
  im.entryOpen = true;
  im.entry = ZipEntry{};
  im.entry.name = stored;
  im.entry.rawName = stored;
  im.entry.method = method;
  im.entry.nameLength = stored.size();
  im.entry.extraLength = extra.size();
  im.written = 0;
  im.crc = 0;
  return true;
}

bool ZipWriter::WriteData(const void* data, std::size_t n) {
  Impl& im = *impl_;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    unsigned k = static_cast<unsigned>(std::min<std::size_t>(n, detail::kChunk));
    if (zipWriteInFileInZip(im.zip, p, k) != ZIP_OK) {
      failed_ = true;
      return Fail(G(u8"无法写入条目 ") + im.entry.name, StreamError());
    }
    // Counts and sums the bytes as they are passed in. For a raw entry these are the packed bytes,
    // which AddPacked corrects afterwards.
    im.crc = static_cast<std::uint32_t>(crc32(im.crc, reinterpret_cast<const Bytef*>(p), k));
    im.written += k;
    p += k;
    n -= k;
  }
  return true;
}

bool ZipWriter::EndEntry(std::uint64_t* entryBytes) {
  Impl& im = *impl_;
  im.entryOpen = false;
  // For a raw entry minizip cannot know the original size and CRC, so they are handed over here;
  // otherwise it uses its own.
  int rc = im.raw ? zipCloseFileInZipRaw64(im.zip, im.written, im.crc) : zipCloseFileInZip(im.zip);
  // With gathered writes an entry can succeed here while its bytes are still in memory. A full
  // disk may then show up only in a later add or in Close.
  if (rc != ZIP_OK || im.stream->Failed()) {
    failed_ = true;
    return Fail(G(u8"无法写完条目 ") + im.entry.name, StreamError());
  }
  ZipEntry e = std::move(im.entry);
  e.archiveBytes = im.stream->Size() - im.entryStart;
  e.uncompressedSize = im.written;
  e.crc = im.crc;
  // What is left after the header is the data: "a.txt" holding 3 bytes takes 38 in the archive, 30
  // + 5 are header, so compressedSize is 3.
  std::uint64_t header = kLocalHeader + e.nameLength + e.extraLength + (im.zip64 ? kZip64LocalExtra : 0);
  e.compressedSize = e.archiveBytes > header ? e.archiveBytes - header : 0;
  if (entryBytes) *entryBytes = e.archiveBytes;
  entries_.push_back(std::move(e));
  return true;
}

bool ZipWriter::AddFromMemory(std::string_view name, std::string_view data, std::uint64_t* entryBytes) {
  if (!BeginEntry(name, data.size(), std::time(nullptr), MethodFor(data.size()), false)) return false;
  if (!WriteData(data.data(), data.size())) return false;
  return EndEntry(entryBytes);
}

bool ZipWriter::AddPacked(std::string_view name, const PackedData& packed, std::uint64_t* entryBytes) {
  if (!BeginEntry(name, packed.size, std::time(nullptr), packed.method, true, packed.text)) return false;
  if (!WriteData(packed.bytes.data(), packed.bytes.size())) return false;
  // Must come between WriteData and EndEntry. Data of 1000 bytes packed into 300 has left written
  // at 300; EndEntry needs 1000 and the CRC of the original data.
  impl_->written = packed.size;
  impl_->crc = packed.crc;
  return EndEntry(entryBytes);
}

bool ZipWriter::AddFromFile(std::string_view name, std::string_view filePath, std::uint64_t* entryBytes) {
  if (!impl_) return Fail(G(u8"没有打开的压缩文件。"));
  plat::fs::File in;
  std::optional<std::uint64_t> size;
  if (!in.Open(filePath, "rb") || !(size = in.Size()))
    return Fail(G(u8"无法读取 ") + std::string(filePath) + G(u8": ") + plat::fs::ReadFailureReason(errno));
  std::time_t mtime = plat::fs::ModTime(filePath).value_or(std::time(nullptr));
  // The size read beforehand settles the method and the Zip64 form; the size listed in Entries is
  // counted from the bytes actually read.
  if (!BeginEntry(name, *size, mtime, MethodFor(*size), false)) return false;
  std::vector<char> buf(detail::kChunk);
  for (;;) {
    long long got = in.Read(buf.data(), buf.size());
    if (got < 0) {
      // Saved first, because closing the entry may change errno. The reason goes into the message
      // and Fail gets no error number, since it would replace the text with the reason for a
      // failed write.
      const int err = errno;
      failed_ = true;
      impl_->entryOpen = false;
      zipCloseFileInZip(impl_->zip);
      return Fail(G(u8"无法读取 ") + std::string(filePath) + G(u8": ") + plat::fs::ReadFailureReason(err));
    }
    if (got == 0) break;
    if (!WriteData(buf.data(), static_cast<std::size_t>(got))) return false;
  }
  return EndEntry(entryBytes);
}

bool ZipWriter::Close() {
  if (!impl_) return Fail(G(u8"没有打开的压缩文件。"));
  if (failed_) {
    Abort();
    return false;  // the earlier failure's reason stays
  }
  Impl& im = *impl_;
  int rc = zipClose(im.zip, nullptr);
  // zipClose has released the handle even if it failed; clearing it keeps Abort from closing it
  // twice.
  im.zip = nullptr;
  if (rc != ZIP_OK || im.stream->Failed()) {
    // Read before Abort, which destroys the stream that holds the number.
    const int err = StreamError();
    Abort();
    return Fail(G(u8"无法写入压缩文件的目录。"), err);
  }
  if (!im.file) {
    // Without a file the stream can only be the MemoryStream of CreateInMemory, so the cast holds.
    memory_ = std::move(static_cast<detail::MemoryStream&>(*im.stream).Data());
    impl_.reset();
    return true;
  }
  // The end of the archive, with the central directory, may still be in the block, so it must be
  // written out before Commit.
  if (!im.file->Close()) {
    const int err = StreamError();
    Abort();
    return Fail(G(u8"无法写入压缩文件。"), err);
  }
  // The new archive takes the old one's place only now, whole and on disk.
  if (!im.out.Commit()) {
    const int err = im.out.ErrorNumber();
    Abort();
    return Fail(G(u8"无法保存压缩文件。"), err);
  }
  impl_.reset();
  return true;
}

void ZipWriter::Abort() {
  if (!impl_) return;
  // This may still write through the stream into out's file, so it has to come before out.Abort.
  if (impl_->zip) zipClose(impl_->zip, nullptr);  // frees minizip's state; the bytes are dropped
  impl_->zip = nullptr;
  impl_->out.Abort();  // the old file stays, the new bytes go
  impl_.reset();
}

}  // namespace plat::zip
