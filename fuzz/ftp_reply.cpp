// FTP replies: lines read from a socket whose peer sends the input and closes, gathered
// into replies as the engine does (a multi-line reply ends at its code and a blank), their
// codes, and the decoded path of an FTP URL. (The engine's own reply reader works on its
// connection and has no entry without one; this follows its steps over the same reader.)
#include "download_engine/ftp_path.h"
#include "download_engine/socket_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 200000) return 0;
  dl::DecodeUrl(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::PeerBytes peer(data, size);
  auto reader = dl::CreateSocketReader(peer.ReadEnd(), 4096);
  if (!reader) return 0;
  std::string code, current;
  char line[1024];
  for (int i = 0; i < 100000; ++i) {
    int state = 0;
    if (dl::ReaderGetLine(*reader, line, sizeof line, state, 10) != 0) break;
    current += line;
    if (current.size() > 100000) break;
    if (state == 1) continue;
    if (code.empty()) {
      code = dl::GetFtpReplyCode(current);
      if (code.empty() || current.size() < 4 || current[3] != '-') code.clear();
    } else if (current.size() >= 4 && current.compare(0, 3, code) == 0 && current[3] == ' ') {
      code.clear();
    }
    current.clear();
  }
  dl::DestroySocketReader(std::move(reader));
  return 0;
}
