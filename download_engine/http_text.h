// Text work of one HTTP exchange: the status line, header fields, dates, lengths,
// Location values and Basic authorization.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/url.h"

namespace dl {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The value of a hexadecimal digit, -1 for any other byte.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ParseUrl for an address the engine fetches: its sockets speak IPv4, so an address whose
// host is an IPv6 literal ("[::1]") is one it cannot fetch.
inline bool ParseFetchableUrl(std::string_view url, plat::net::UrlParts& parts) {
  return plat::net::ParseUrl(url, parts) && parts.Server.front() != '[';
}

// The status (000..999) of a header whose first line is "HTTP/d.d NNN[ reason]"; -1 for
// anything else. A status outside 100..599 is the caller's to judge.
int GetStatusCode(std::string_view header);

// The value of the first field with this name (case-insensitive, matched at the start
// of a header line after the status line), trimmed; empty when absent. A trailing ":"
// on the name is ignored.
std::string GetHeaderValue(std::string_view header, std::string_view name);
bool HasHeaderField(std::string_view header, std::string_view name);
// The values of every field with this name, in order, trimmed.
std::vector<std::string> GetHeaderValues(std::string_view header, std::string_view name);

// A non-negative decimal number made of digits alone (blanks around it allowed), within
// 64 bits; nothing for any other text.
std::optional<std::int64_t> ParseLength(std::string_view text);

struct ContentRange {
  std::int64_t First = 0;
  std::int64_t Last = 0;
  std::int64_t Total = -1;  // -1 for "*"
};
// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"), checked for order and 64-bit range.
std::optional<ContentRange> ParseContentRange(std::string_view value);

// True when the last transfer coding of a Transfer-Encoding value is "chunked".
bool IsChunkedCoding(std::string_view value);

// An HTTP date (RFC 1123, RFC 850 or asctime form, read as UTC); nothing when it cannot
// be read.
std::optional<std::time_t> ParseHttpDate(std::string_view text);

// An absolute URL from a Location value and the URL it answered.
using plat::net::ResolveLocation;

// The URL without "user:password@" in its authority (unchanged when it has none).
std::string StripUserInfo(std::string_view url);

// A request or command text fit to show: the values of Authorization and
// Proxy-Authorization lines, and the argument of an FTP PASS command, become "********".
std::string MaskCredentials(std::string_view text);

// RFC 4648 Base64 without line breaks.
std::string EncodeBase64(std::string_view bytes);

}  // namespace dl
