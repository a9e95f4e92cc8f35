// Addresses as the book engine and the programs above it use them: the system's one URL
// module (platform/net/url.h) under the book engine's names.
#pragma once

#include <cstdint>

#include "platform/net/url.h"

namespace book {

using plat::net::UrlParts;

// Service codes under the names the project code uses.
enum : std::uint32_t {
  URL_SERVICE_FTP = plat::net::kServiceFtp,
  URL_SERVICE_GOPHER = plat::net::kServiceGopher,
  URL_SERVICE_HTTP = plat::net::kServiceHttp,
  URL_SERVICE_UNKNOWN = plat::net::kServiceUnknown,
  URL_SERVICE_FILE = plat::net::kServiceFile,
  URL_SERVICE_MAILTO = plat::net::kServiceMailto,
  URL_SERVICE_NEWS = plat::net::kServiceNews,
  URL_SERVICE_HTTPS = plat::net::kServiceHttps,
};

// Splits an address; true for a well-formed HTTP, HTTPS or FTP address.
using plat::net::ParseUrl;

// The absolute address of a link found on the page at base.
using plat::net::MakeAbsoluteUrl;

}  // namespace book
