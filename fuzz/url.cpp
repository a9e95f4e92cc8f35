// URLs as pages, links and redirects give them: the input is a base URL and a link,
// separated by the first newline.
#include "fuzz/fuzz_support.h"
#include "platform/net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = in.find('\n');
  const std::string_view base = in.substr(0, nl), link = nl == std::string_view::npos ? in : in.substr(nl + 1);
  plat::net::UrlParts parts;
  plat::net::ParseUrl(base, parts);
  plat::net::ParseUrl(link, parts);
  plat::net::MakeAbsoluteUrl(base, link);
  plat::net::ResolveLocation(base, link);
  plat::net::EscapeUnsafe(link);
  if (!link.empty() && link[0] == '/') plat::net::RemoveDotSegments(link);
  return 0;
}
