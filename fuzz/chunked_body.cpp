// Chunked response bodies, read from a socket whose peer sends the input and closes.
#include "download_engine/chunked_body.h"
#include "download_engine/socket_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 200000) return 0;
  fuzz::PeerBytes peer(data, size);
  auto reader = dl::CreateSocketReader(peer.ReadEnd(), 4096);
  if (!reader) return 0;
  dl::ChunkedBody body;
  char buf[1000];
  for (int i = 0; i < 100000; ++i) {
    if (body.Read(*reader, buf, sizeof buf, 10) <= 0) break;
  }
  dl::DestroySocketReader(std::move(reader));
  return 0;
}
