// SOCKS4 and SOCKS5 replies, read from a socket whose peer sends the input and closes. The
// first byte chooses the request the reply answers.
#include "download_engine/socket_reader.h"
#include "download_engine/socks_codec.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 100000) return 0;
  const int kind = dl::kSocks4Connect + fuzz::TakeByte(data, size) % (dl::kSocks5Connect - dl::kSocks4Connect + 1);
  fuzz::PeerBytes peer(data, size);
  auto reader = dl::CreateSocketReader(peer.ReadEnd(), 4096);
  if (!reader) return 0;
  for (int i = 0; i < 1000; ++i) {
    dl::SocksReply reply;
    if (dl::ReadSocksReply(*reader, reply, kind, 10) != 0) break;
    dl::IsSocksReplyOk(reply, kind);
  }
  dl::DestroySocketReader(std::move(reader));
  return 0;
}
