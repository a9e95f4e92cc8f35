/*
 * Buffers received bytes in a fixed ring, so that single characters and lines can be taken without
 * a system call for each. FillSocketReader is where bytes enter, from the TLS channel or the plain
 * socket; ReaderGetChar and ReaderRead call it when the ring is empty, and ReaderGetLine builds on
 * ReaderGetChar. WritePos equals (ReadPos + Count) % Size between calls, and Count tells a full
 * ring from an empty one when both positions agree.
 */
#include "download_engine/socket_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "download_engine/tls_channel.h"

namespace dl {

std::unique_ptr<SocketReader> CreateSocketReader(Socket s, int size) {
  if (s == kInvalidSocket || size < 1) return nullptr;
  auto r = std::unique_ptr<SocketReader>(new (std::nothrow) SocketReader);
  if (!r) return nullptr;
  r->Buffer.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]);
  if (!r->Buffer) return nullptr;
  r->Socket = s;
  r->Size = size;
  return r;
}

Socket DestroySocketReader(std::unique_ptr<SocketReader> reader) {
  return reader ? reader->Socket : kInvalidSocket;
}

long FillSocketReader(SocketReader& r, int timeoutMs) {
  int free = r.Size - r.Count;
  if (free <= 0) return -1;
  // An empty ring starts over at its beginning, so that one receive may fill all of it.
  if (r.Count == 0) r.ReadPos = r.WritePos = 0;
  // The zero time point means that no deadline is set. Bytes already in the ring can still be read
  // after the deadline, because it is checked only when more must be received.
  if (r.Deadline != SocketDeadline{}) {
    const int left = MsLeft(r.Deadline);
    if (left <= 0) {
      SetSocketError(ETIMEDOUT);
      return -1;
    }
    if (left < timeoutMs) timeoutMs = left;
  }
  // One receive into the contiguous free stretch at WritePos.
  int stretch = std::min(free, r.Size - r.WritePos);
  unsigned char* dst = r.Buffer.get() + r.WritePos;
  long n = r.Tls ? r.Tls->Recv(dst, static_cast<std::size_t>(stretch), timeoutMs)
                 : RecvTimeout(r.Socket, dst, static_cast<std::size_t>(stretch), timeoutMs);
  if (n > 0) {
    // With Size 8, WritePos 6 and Count 4, the stretch is min(4, 2) = 2. Receiving 2 bytes wraps
    // WritePos to 0, and the other 2 free bytes are left for a later fill.
    r.WritePos = (r.WritePos + static_cast<int>(n)) % r.Size;
    r.Count += static_cast<int>(n);
  }
  return n;
}

int ReaderGetChar(SocketReader& r, int timeoutMs) {
  if (r.Count == 0 && FillSocketReader(r, timeoutMs) <= 0) return kReaderEnd;
  int c = r.Buffer[static_cast<std::size_t>(r.ReadPos)];
  r.ReadPos = (r.ReadPos + 1) % r.Size;
  --r.Count;
  return c;
}

int ReaderGetLine(SocketReader& r, char* line, int n, int& state, int timeoutMs) {
  state = 1;
  if (n < 2) {
    if (n > 0) line[0] = '\0';
    return 0;
  }
  int len = 0;
  for (;;) {
    int c = ReaderGetChar(r, timeoutMs);
    if (c == kReaderEnd) {
      line[len] = '\0';
      state = -1;
      return -1;
    }
    if (c == '\n') {
      if (len > 0 && line[len - 1] == '\r') --len;
      line[len] = '\0';
      state = 0;
      return 0;
    }
    line[len++] = static_cast<char>(c);
    // One place is kept for the terminator. With n = 5, "abcd" and a line feed give "abcd" with
    // state 1, and the next call gives an empty text with state 0, so an empty result need not be
    // an empty line.
    if (len == n - 1) {
      line[len] = '\0';
      return 0;
    }
  }
}

std::size_t ReaderRead(SocketReader& r, void* buf, std::size_t len, int timeoutMs) {
  if (len == 0) return 0;
  if (r.Count == 0 && FillSocketReader(r, timeoutMs) <= 0) return 0;
  std::size_t take = std::min<std::size_t>(len, static_cast<std::size_t>(r.Count));
  auto* out = static_cast<unsigned char*>(buf);
  // The copy has two parts when the data wraps. With Size 8, ReadPos 6, Count 5 and len 4, two
  // bytes come from the end and two from the start, leaving ReadPos 2 and Count 1.
  std::size_t first = std::min<std::size_t>(take, static_cast<std::size_t>(r.Size - r.ReadPos));
  std::memcpy(out, r.Buffer.get() + r.ReadPos, first);
  std::memcpy(out + first, r.Buffer.get(), take - first);
  r.ReadPos = static_cast<int>((static_cast<std::size_t>(r.ReadPos) + take) % static_cast<std::size_t>(r.Size));
  r.Count -= static_cast<int>(take);
  return take;
}

}  // namespace dl
