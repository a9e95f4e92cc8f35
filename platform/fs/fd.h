// File descriptors: an owner that closes one exactly once, and the whole-buffer write and
// read that every caller of write(2) and read(2) on a descriptor needs (a call can move
// fewer bytes than asked, and a signal can interrupt it with EINTR).
#pragma once

#include <cstddef>
#include <string_view>

namespace plat::fs {

// Owns one open descriptor (or none, -1) and closes it when it goes: move-only.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (if any) and holds fd instead. errno is kept as it was, so
  // that a caller can report the failure that made it give up.
  void reset(int fd = -1);
  // Closes the descriptor now: false with errno when close failed (a write-back error of a
  // file shows here). True when none was held.
  bool close();

 private:
  int fd_ = -1;
};

// Writes all of data to fd, again after a short write or an interrupted call. False with
// errno on an error (EIO when the descriptor takes no more bytes).
bool WriteAll(int fd, std::string_view data);
// Reads until n bytes are in buf or the input ends, again after an interrupted call. The
// number of bytes read (less than n only at the end of the input), or -1 with errno on an
// error.
long long ReadFull(int fd, void* buf, std::size_t n);

}  // namespace plat::fs
