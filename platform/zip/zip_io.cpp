/*
 * Carries minizip's reads, writes and seeks to a file or a memory buffer. FileFuncs fills a
 * callback table whose opaque value is the stream, and the read, write, tell and seek callbacks
 * call straight into it. Seek only checks a position and sets pos_; Read and Write act at pos_ and
 * advance it. A file stream gathers writes in one block, so its owner must call Close for the last
 * bytes to arrive. Once failed_ is set, nothing here clears it.
 */
#include "platform/zip/zip_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace plat::zip::detail {

bool Stream::Seek(std::int64_t offset, int origin) {
  std::int64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = static_cast<std::int64_t>(pos_);
  else if (origin == ZLIB_FILEFUNC_SEEK_END) base = static_cast<std::int64_t>(size_);
  else if (origin != ZLIB_FILEFUNC_SEEK_SET) return false;
  // Overflow and negative results are refused before the cast to unsigned. With pos_ at 100, a
  // step of -70 from SEEK_CUR gives 30, while -101 returns false and leaves pos_ at 100.
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0) return false;
  std::uint64_t target = static_cast<std::uint64_t>(base + offset);
  if (!SeekTo(target)) return false;
  pos_ = target;
  return true;
}

void FileStream::Attach(plat::fs::File& file) {
  // The file is borrowed, so it must outlive every use of this stream. A size that cannot be read
  // counts as 0.
  file_ = &file;
  size_ = file.Size().value_or(0);
  pos_ = filePos_ = 0;
  block_.clear();
}

bool FileStream::Open(std::string_view path, const char* mode) {
  file_ = &own_;
  if (!file_->Open(path, mode)) return false;
  auto size = file_->Size();
  if (!size) {
    file_->Close();
    return false;
  }
  size_ = *size;
  pos_ = filePos_ = 0;
  block_.clear();
  return true;
}

std::size_t FileStream::Read(void* buf, std::size_t n) {
  // size_ already counts the gathered bytes, so they must reach the file before it is read.
  if (!WriteBlock()) return 0;
  if (pos_ >= size_) return 0;
  // filePos_ is where the file itself stands; reads that follow one another need no seek.
  if (filePos_ != pos_ && !file_->Seek(static_cast<std::int64_t>(pos_))) return FailWith(errno), 0;
  filePos_ = pos_;
  long long got = file_->Read(buf, static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - pos_)));
  if (got < 0) return FailWith(errno), 0;
  pos_ += static_cast<std::uint64_t>(got);
  filePos_ = pos_;
  return static_cast<std::size_t>(got);
}

std::size_t FileStream::Write(const void* buf, std::size_t n) {
  if (failed_) return 0;
  // Inside the block or right after it: gathered. Anywhere else: the block goes to the file
  // and a new one begins here.
  if (!block_.empty() && (pos_ < blockAt_ || pos_ > blockAt_ + block_.size()) && !WriteBlock()) return 0;
  if (block_.empty()) {
    blockAt_ = pos_;
    block_.reserve(kBlockBytes);
  }
  // The block now covers pos_ or ends right at it. With a block of 200 bytes from 1000 and pos_ at
  // 1014, at is 14, and a 12-byte write replaces bytes 14 to 25 without growing the block.
  const std::size_t at = static_cast<std::size_t>(pos_ - blockAt_);
  if (at == block_.size()) {
    block_.append(static_cast<const char*>(buf), n);
  } else {  // a step back: over what is there, and on beyond it
    const std::size_t over = std::min(n, block_.size() - at);
    block_.replace(at, over, static_cast<const char*>(buf), over);
    block_.append(static_cast<const char*>(buf) + over, n - over);
  }
  pos_ += n;
  size_ = std::max(size_, pos_);
  if (block_.size() >= kBlockBytes && !WriteBlock()) return 0;
  return n;
}

bool FileStream::WriteBlock() {
  if (block_.empty()) return !failed_;
  if (failed_) return false;
  // Cleared so that a stale value is not reported as the cause; a failure that sets no errno
  // becomes EIO.
  errno = 0;
  if ((filePos_ != blockAt_ && !file_->Seek(static_cast<std::int64_t>(blockAt_))) || !file_->Write(block_)) {
    FailWith(errno ? errno : EIO);
    filePos_ = std::numeric_limits<std::uint64_t>::max();  // unknown now
    return false;
  }
  filePos_ = blockAt_ + block_.size();
  block_.clear();
  return true;
}

bool FileStream::SeekTo(std::uint64_t pos) {
  // The file does not move here: Read and WriteBlock seek when they need to.
  return pos <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

bool FileStream::Close() {
  if (!file_->IsOpen()) return true;
  bool ok = WriteBlock();
  errno = 0;
  // Runs even when the block could not be written, so an own file is still closed; FailWith keeps
  // the first error.
  if (!(file_ == &own_ ? file_->Close() : file_->Flush())) {
    FailWith(errno ? errno : EIO);
    ok = false;
  }
  return ok;
}

MemoryStream::MemoryStream(std::string data) : data_(std::move(data)) { size_ = data_.size(); }

std::size_t MemoryStream::Read(void* buf, std::size_t n) {
  if (pos_ >= data_.size()) return 0;
  std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, data_.size() - pos_));
  std::memcpy(buf, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

std::size_t MemoryStream::Write(const void* buf, std::size_t n) {
  if (pos_ > data_.max_size() - n) return FailWith(ENOMEM), 0;
  std::size_t end = static_cast<std::size_t>(pos_) + n;
  // A write beyond the end fills the gap with zeros: at size 10 and position 15, 5 bytes make the
  // size 20.
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + pos_, buf, n);
  pos_ = end;
  size_ = data_.size();
  return n;
}

bool MemoryStream::SeekTo(std::uint64_t pos) { return pos <= data_.max_size(); }

namespace {
Stream* S(voidpf stream) { return static_cast<Stream*>(stream); }

// The handle minizip passes to the other callbacks is this same Stream pointer, which S casts
// back.
voidpf ZCALLBACK OpenCb(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK ReadCb(voidpf, voidpf stream, void* buf, uLong size) { return S(stream)->Read(buf, size); }
uLong ZCALLBACK WriteCb(voidpf, voidpf stream, const void* buf, uLong size) { return S(stream)->Write(buf, size); }
ZPOS64_T ZCALLBACK TellCb(voidpf, voidpf stream) { return S(stream)->Tell(); }
long ZCALLBACK SeekCb(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  // minizip passes a step back from the current position as a negative value cast to
  // ZPOS64_T (as fseeko would take it); Seek refuses any position before the start.
  return S(stream)->Seek(static_cast<std::int64_t>(offset), origin) ? 0 : -1;
}
int ZCALLBACK CloseCb(voidpf, voidpf) { return 0; }  // the owner closes the stream
int ZCALLBACK ErrorCb(voidpf, voidpf stream) { return S(stream)->Failed() ? 1 : 0; }
}  // namespace

zlib_filefunc64_def FileFuncs(Stream* stream) {
  zlib_filefunc64_def f{};
  f.zopen64_file = OpenCb;
  f.zread_file = ReadCb;
  f.zwrite_file = WriteCb;
  f.ztell64_file = TellCb;
  f.zseek64_file = SeekCb;
  f.zclose_file = CloseCb;
  f.zerror_file = ErrorCb;
  f.opaque = stream;
  return f;
}

}  // namespace plat::zip::detail
