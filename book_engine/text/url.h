// Splitting addresses and making links absolute. Pure text work over GBK bytes.
#pragma once

#include <cstdint>
#include <string>

namespace book {

// Service codes.
enum : std::uint32_t {
  URL_SERVICE_FTP = 1,
  URL_SERVICE_GOPHER = 2,
  URL_SERVICE_HTTP = 3,
  URL_SERVICE_UNKNOWN = 4096,
  URL_SERVICE_FILE = 4097,
  URL_SERVICE_MAILTO = 4098,
  URL_SERVICE_NEWS = 4102,
  URL_SERVICE_HTTPS = 4107,
};

struct UrlParts {
  // Limits of the split: an address whose parts are longer cannot be split.
  static constexpr std::size_t kMaxServer = 256;
  static constexpr std::size_t kMaxObject = 2048;
  static constexpr std::size_t kMaxUser = 128;
  static constexpr std::size_t kMaxPassword = 128;

  std::string Server;    // host name
  std::string Object;    // path and query, without the fragment ("/" when the address has none)
  std::string User;
  std::string Password;
  std::uint32_t Service = URL_SERVICE_UNKNOWN;
  std::uint16_t Port = 0;  // given in the address, else the scheme's default
};

// Splits the address (backslashes act as slashes; an address without "://" is taken as
// HTTP unless it starts with "mailto:", "news:", "file:" or "javascript:"; spaces and
// unsafe characters become %XX and "." and ".." segments are resolved). Non-zero for a
// well-formed HTTP, HTTPS or FTP address; 0 otherwise, with Service telling the scheme
// (4096 when the address cannot be split).
int ParseUrl(const std::string& url, UrlParts& parts);

// The absolute address of a link found on the page at base.
std::string MakeAbsoluteUrl(const std::string& base, const std::string& link);

}  // namespace book
