// The HTTP response head as the engine reads it: status code, header fields, lengths,
// Content-Range, transfer coding and dates; and the texts it masks before it shows them.
// (The head's reading from the socket happens inside the engine's exchange, which has no
// entry without a connection; its line reader is fuzzed by ftp_reply.)
#include "download_engine/http_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  dl::GetStatusCode(head);
  for (const char* name : {"Content-Length", "Content-Range", "Transfer-Encoding", "Last-Modified", "Location"}) {
    std::string value = dl::GetHeaderValue(head, name);
    dl::HasHeaderField(head, name);
    dl::ParseLength(value);
    dl::ParseContentRange(value);
    dl::IsChunkedCoding(value);
    dl::ParseHttpDate(value);
  }
  dl::ParseLength(head);
  dl::ParseContentRange(head);
  dl::ParseHttpDate(head);
  dl::StripUserInfo(head);
  dl::MaskCredentials(head);
  return 0;
}
