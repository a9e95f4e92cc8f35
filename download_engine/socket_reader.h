// A ring-buffered reader over a socket (or a TLS session on it) that hands out bytes
// and text lines, each wait bounded by a time-out.
#pragma once

#include <cstddef>
#include <memory>

#include "download_engine/socket_layer.h"

namespace dl {

class TlsChannel;

struct SocketReader {
  dl::Socket Socket = kInvalidSocket;
  TlsChannel* Tls = nullptr;  // when set, bytes come through the TLS session
  int Size = 0;
  std::unique_ptr<unsigned char[]> Buffer;
  int Count = 0;     // bytes held
  int ReadPos = 0;   // next byte to deliver
  int WritePos = 0;  // where the next received byte goes
  // When set, no wait of the reader goes past this moment, whatever time-out it was
  // given: a wait that would end later ends there as a time-out. It bounds a whole
  // exchange step (a response head) where each wait alone would not.
  SocketDeadline Deadline{};
};

// Sets a reader's deadline for as long as it lives, then clears it.
class ReaderDeadline {
 public:
  ReaderDeadline(SocketReader& r, int ms) : r_(r) {
    r_.Deadline = DeadlineAfter(ms);
  }
  ~ReaderDeadline() { r_.Deadline = {}; }
  ReaderDeadline(const ReaderDeadline&) = delete;
  ReaderDeadline& operator=(const ReaderDeadline&) = delete;

 private:
  SocketReader& r_;
};

constexpr int kReaderEnd = 256;  // ReaderGetChar: nothing more arrives

// A reader of size bytes; null for the invalid socket, a size below 1, or no memory.
std::unique_ptr<SocketReader> CreateSocketReader(Socket s, int size);
// Frees the reader; the socket stays open and is returned.
Socket DestroySocketReader(std::unique_ptr<SocketReader> reader);

// One receive into the free space of the ring: bytes added, 0 when the peer closed,
// -1 after an error or a time-out (also when the ring is full or the deadline passed).
long FillSocketReader(SocketReader& r, int timeoutMs);
// The next byte (0-255), or kReaderEnd.
int ReaderGetChar(SocketReader& r, int timeoutMs);
// Reads a line into line[0..n-1], zero-terminated, without CR LF. state: 0 the line
// ended, 1 the buffer filled first (the next call continues the line), -1 nothing more
// arrived. Result 0, or -1 with state -1.
int ReaderGetLine(SocketReader& r, char* line, int n, int& state, int timeoutMs);
// The buffer a protocol line (a chunk size, an FTP reply, a header line) is read into.
inline constexpr int kLineBuffer = 1024;
// Up to len bytes; 0 when nothing arrives.
std::size_t ReaderRead(SocketReader& r, void* buf, std::size_t len, int timeoutMs);

}  // namespace dl
