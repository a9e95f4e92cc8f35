// Addresses as the download engine uses them: the system's one URL module
// (platform/net/url.h) under the engine's names.
#pragma once

#include <string_view>

#include "platform/net/url.h"

namespace dl {

using plat::net::kServiceFtp;
using plat::net::kServiceHttps;
using plat::net::ParseUrl;
using plat::net::UrlParts;

// ParseUrl for an address the engine fetches: its sockets speak IPv4, so an address whose
// host is an IPv6 literal ("[::1]") is one it cannot fetch.
inline bool ParseFetchableUrl(std::string_view url, UrlParts& parts) {
  return ParseUrl(url, parts) && parts.Server.front() != '[';
}

}  // namespace dl
