// Addresses: splitting a URL into its parts and joining a link to the address it was found
// at. The one URL module of the system: the book engine, the download engine and the
// programs all use the type and the functions here. Pure text work over GBK bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::net {

// Service codes, as the project files and the download notifications carry them.
enum UrlService : std::uint32_t {
  kServiceFtp = 1,
  kServiceGopher = 2,
  kServiceHttp = 3,
  kServiceUnknown = 4096,  // an address that cannot be split, or of a scheme not in the table
  kServiceFile = 4097,
  kServiceMailto = 4098,
  kServiceNews = 4102,
  kServiceHttps = 4107,
};

struct UrlParts {
  // Limits of the split: an address whose parts are longer cannot be split.
  static constexpr std::size_t kMaxServer = 256;
  static constexpr std::size_t kMaxObject = 2048;
  static constexpr std::size_t kMaxUser = 128;
  static constexpr std::size_t kMaxPassword = 128;

  std::string Server;    // host name; an IPv6 literal keeps its brackets ("[::1]")
  std::string Object;    // path and query, without the fragment ("/" when the address has none)
  std::string User;
  std::string Password;
  std::uint32_t Service = kServiceUnknown;
  std::uint16_t Port = 0;  // given in the address, else the scheme's default
};

// Splits an address. The text is trimmed, backslashes act as slashes, and a text without
// "://" is taken as HTTP unless it starts with "mailto:", "news:", "file:" or "javascript:"
// (then only Service tells its scheme). The host is letters, digits, "-", "." and "_", or
// an IPv6 literal in brackets; the port, when given, is 1..65535. Unsafe bytes (controls,
// blanks, bytes of 0x7F and above, quotes, angle brackets ...) of the path, query and user
// data become %XX escapes and "." and ".." path segments are resolved, never above the
// root. True for a well-formed HTTP, HTTPS or FTP address. Otherwise false; parts then
// holds the split of an address of another scheme, or is empty with Service
// kServiceUnknown when the address cannot be split.
bool ParseUrl(std::string_view url, UrlParts& parts);

// The port of a scheme's address when it names none: 80, 443, 21, and 0 for a service
// whose addresses are never joined (links are written with a port only for these three).
std::uint16_t DefaultPort(std::uint32_t service);

// An absolute address of a link found on the page at base. A link that contains
// "http://", "https://", "ftp://" or "file://" anywhere (a redirect link with an address
// in its query too) is returned unchanged, and the link's other characters are kept as
// they are.
std::string MakeAbsoluteUrl(std::string_view base, std::string_view link);

// An absolute address of an HTTP Location value answering the request for base. Only a
// value that starts with its own scheme ("gopher://x" too) is absolute; backslashes in
// the value act as slashes.
std::string ResolveLocation(std::string_view base, std::string_view value);

// Text pieces the two functions above are made of, for callers that build addresses.
std::string EscapeUnsafe(std::string_view text);    // unsafe bytes as %XX
std::string RemoveDotSegments(std::string_view path);  // path starting with "/"

}  // namespace plat::net
