/*
 * Closes descriptors and moves whole buffers through them, looping over short and interrupted
 * calls; after a failure part of the data may already have moved.
 */
#include "platform/fs/fd.h"

#include <unistd.h>

#include <cerrno>

namespace plat::fs {

void UniqueFd::reset(int fd) {
  // Resetting to the descriptor already held must not close it.
  if (fd_ >= 0 && fd_ != fd) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

bool UniqueFd::close() {
  if (fd_ < 0) return true;
  // Released first, so the destructor cannot close the number again, even when this close fails.
  return ::close(release()) == 0;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

long long ReadFull(int fd, void* buf, std::size_t n) {
  char* to = static_cast<char*>(buf);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, to + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long long>(got);
}

}  // namespace plat::fs
