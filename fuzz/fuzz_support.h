// Shared pieces of the fuzz targets: a private folder per process for inputs that the
// readers take as files, and a socket pair that hands an input to the socket readers.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/fs/fd.h"
#include "platform/fs/fs.h"

namespace fuzz {

// A folder of this process, in memory (/dev/shm) where there is one, so that the readers'
// synced writes cost little; made at the first call and removed at exit.
inline const std::string& Folder() {
  static const std::string dir = [] {
    std::string tmpl = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/quillo-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    static std::string made = tmpl;
    std::atexit([] { plat::fs::RemoveTree(made); });
    return tmpl;
  }();
  return dir;
}

// Writes the input to name in the folder (replacing it); its path.
inline std::string InputFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::string path = Folder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
  return path;
}

// The input as the peer of a connected socket sends it, then closes: the read end, or -1.
// Inputs longer than the socket buffer are cut (the targets cap their inputs below it).
class PeerBytes {
 public:
  PeerBytes(const std::uint8_t* data, std::size_t size) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    read_.reset(fds[0]);
    const plat::fs::UniqueFd write(fds[1]);  // closed at the end: the peer is done
    int big = 1 << 20;
    ::setsockopt(write.get(), SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::send(write.get(), data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  int ReadEnd() const { return read_.get(); }

 private:
  plat::fs::UniqueFd read_;
};

// Splits off the input's first byte (a selector), 0 for an empty input.
inline std::uint8_t TakeByte(const std::uint8_t*& data, std::size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
}

}  // namespace fuzz
