// The download engine's own URL splitting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dl {

enum UrlService : std::uint32_t {
  kServiceFtp = 1,
  kServiceGopher = 2,
  kServiceHttp = 3,
  kServiceUnknown = 4096,
  kServiceFile = 4097,
  kServiceMailto = 4098,
  kServiceNews = 4102,
  kServiceHttps = 4107,
};

struct UrlParts {
  std::string Server;    // host name, under 256 bytes
  std::string Object;    // path and query, without the fragment, under 2048 bytes
  std::string User;      // under 128 bytes
  std::string Password;  // under 128 bytes
  std::uint32_t Service = kServiceUnknown;
  std::uint16_t Port = 0;
};

// Splits an address: "\\" counts as "/", "http://" is put in front of an address without
// "://", unsafe bytes (controls, blanks, bytes of 0x80 and above, quotes and angle
// brackets) become %XX escapes and "." and ".." path segments are resolved. True for a
// well-formed HTTP, HTTPS or FTP address; parts is filled as far as the split went.
bool ParseUrl(std::string_view url, UrlParts& parts);

// The scheme's default port (80, 443, 21), 0 for other services.
std::uint16_t DefaultPort(std::uint32_t service);

}  // namespace dl
