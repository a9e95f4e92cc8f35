/*
 * Strips the chunk framing from a response body as a state machine that Read drives. A size line
 * leads to the data, the data to the line end after it, and that back to the next size line; a
 * size of 0 leads through the trailer to the end. The done and broken states are final, so later
 * calls repeat the same answer.
 */
#include "download_engine/chunked_body.h"

#include <algorithm>
#include <string_view>

#include "download_engine/http_text.h"

namespace dl {
namespace {

constexpr int kMaxTrailerLines = 64;

// A whole line that fits the buffer: true with line set.
bool ReadShortLine(SocketReader& reader, char (&buf)[kLineBuffer], std::string_view& line, int timeoutMs) {
  int state = 0;
  if (ReaderGetLine(reader, buf, kLineBuffer, state, timeoutMs) != 0 || state != 0) return false;
  line = buf;
  return true;
}

}  // namespace

bool ChunkedBody::ReadSizeLine(SocketReader& reader, int timeoutMs) {
  char buf[kLineBuffer];
  std::string_view line;
  if (!ReadShortLine(reader, buf, line, timeoutMs)) return false;
  std::uint64_t v = 0;
  std::size_t i = 0;
  for (; i < line.size(); ++i) {
    int d = HexValue(line[i]);
    if (d < 0) break;
    // Keeps the shifted value within INT64_MAX: 7FFFFFFFFFFFFFFF passes, while 8000000000000000 is
    // refused at its sixteenth digit.
    if (v > (static_cast<std::uint64_t>(INT64_MAX) >> 4)) return false;
    v = (v << 4) | static_cast<unsigned>(d);
  }
  // Counts digits, not the value: an empty line must not pass for the closing chunk of size 0.
  if (i == 0) return false;
  // After the digits only blanks and chunk extensions may follow.
  std::string_view rest = line.substr(i);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() != ';') return false;
  left_ = v;
  state_ = v == 0 ? State::kTrailer : State::kData;
  return true;
}

bool ChunkedBody::ReadTrailer(SocketReader& reader, int timeoutMs) {
  char buf[kLineBuffer];
  // Trailer lines are read and dropped; the empty line that ends them must be among the first 64.
  for (int n = 0; n < kMaxTrailerLines; ++n) {
    std::string_view line;
    if (!ReadShortLine(reader, buf, line, timeoutMs)) return false;
    if (line.empty()) {
      state_ = State::kDone;
      return true;
    }
  }
  return false;
}

long ChunkedBody::Read(SocketReader& reader, char* buf, std::size_t len, int timeoutMs) {
  for (;;) {
    switch (state_) {
      case State::kDone: return 0;
      case State::kBroken: return -1;
      case State::kSize:
        if (!ReadSizeLine(reader, timeoutMs)) state_ = State::kBroken;
        break;
      case State::kTrailer:
        if (!ReadTrailer(reader, timeoutMs)) state_ = State::kBroken;
        break;
      case State::kDataEnd: {
        char b[kLineBuffer];
        std::string_view line;
        // Text here means that the chunk held more than its size line announced.
        state_ = ReadShortLine(reader, b, line, timeoutMs) && line.empty() ? State::kSize : State::kBroken;
        break;
      }
      case State::kData: {
        // A chunk of 10 read with len 4 takes at least three calls. len must be above 0, as a read
        // of 0 bytes counts as a break.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, len));
        std::size_t got = ReaderRead(reader, buf, want, timeoutMs);
        if (got == 0) {
          state_ = State::kBroken;
          return -1;
        }
        left_ -= got;
        // The line end is left to the next call, so bytes already received are delivered even if
        // the framing after them is broken.
        if (left_ == 0) state_ = State::kDataEnd;
        return static_cast<long>(got);
      }
    }
  }
}

}  // namespace dl
