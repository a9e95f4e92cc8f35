// Decodes a chunked response body from a socket reader. Every chunk size is checked
// (hexadecimal, 64-bit, a line of bounded length); a broken chunk is a read error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "download_engine/socket_reader.h"

namespace dl {

class ChunkedBody {
 public:
  // Up to len body bytes; 0 at the end of the body (after the trailer); -1 when the
  // stream broke off or a chunk is malformed.
  long Read(SocketReader& reader, char* buf, std::size_t len, int timeoutMs);
  bool Done() const { return state_ == State::kDone; }

 private:
  enum class State { kSize, kData, kDataEnd, kTrailer, kDone, kBroken };
  bool ReadSizeLine(SocketReader& reader, int timeoutMs);
  bool ReadTrailer(SocketReader& reader, int timeoutMs);

  State state_ = State::kSize;
  std::uint64_t left_ = 0;
};

}  // namespace dl
