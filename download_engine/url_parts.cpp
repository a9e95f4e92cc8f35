/*
 * Turns the text of an address into server, object, user, password, service and port. ParseUrl
 * first normalises a private copy (slashes, a default scheme, percent escapes), then cuts it into
 * views of that copy: scheme, authority and the tail from the first "/", "?" or "#". The helpers
 * check or rewrite one piece each and keep no state. The output is reset at the start and filled
 * only after the checks on host, port and lengths have passed.
 */
#include "download_engine/url_parts.h"

#include <vector>

namespace dl {
namespace {

// Limits in bytes, measured after escaping, so a space in a user name counts as three.
constexpr std::size_t kMaxServer = 255;
constexpr std::size_t kMaxObject = 2047;
constexpr std::size_t kMaxUserText = 127;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerAscii(c);
  return r;
}

// "%" is not in the set, so escapes already present in an address pass through and are not escaped
// twice.
bool IsUnsafe(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' ||
         c == '|' || c == '^';
}

std::string EscapeUnsafe(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(s.size());
  // The unsigned type keeps the table index within 0 to 15 for bytes above 0x7F: 0xE4 becomes
  // "%E4".
  for (unsigned char c : s) {
    if (IsUnsafe(c)) {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

// Resolves "." and ".." segments of a path that starts with "/".
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 1;
  bool endsWithSlash = false;
  // "<=" lets the empty segment after a final slash through: "/a/" gives "a" and "", which join to
  // "/a/" again.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view seg = path.substr(i, j - i);
    bool last = j == path.size();
    if (seg == ".") {
      endsWithSlash = last;
    } else if (seg == "..") {
      // A ".." at the root is dropped: "/../a" gives "/a".
      if (!out.empty()) out.pop_back();
      // A dot segment at the end names a folder, so "/a/b/.." becomes "/a/", not "/a".
      endsWithSlash = last;
    } else {
      out.push_back(seg);
      endsWithSlash = false;
    }
    i = j + 1;
  }
  std::string r;
  for (std::size_t k = 0; k < out.size(); ++k) {
    r += '/';
    r += out[k];
  }
  if (r.empty() || endsWithSlash) r += '/';
  return r;
}

std::uint32_t ServiceOf(std::string_view scheme) {
  std::string s = Lower(scheme);
  if (s == "http") return kServiceHttp;
  if (s == "https") return kServiceHttps;
  if (s == "ftp") return kServiceFtp;
  if (s == "gopher") return kServiceGopher;
  if (s == "file") return kServiceFile;
  if (s == "news") return kServiceNews;
  if (s == "mailto") return kServiceMailto;
  return kServiceUnknown;
}

bool ParsePort(std::string_view text, std::uint16_t& port) {
  // Five digits at most keep the sum at 99999 or less, so it cannot overflow before the range
  // check.
  if (text.empty() || text.size() > 5) return false;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v == 0 || v > 65535) return false;
  port = static_cast<std::uint16_t>(v);
  return true;
}

bool ValidHost(std::string_view host) {
  if (host.empty() || host.size() > kMaxServer) return false;
  for (unsigned char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::uint16_t DefaultPort(std::uint32_t service) {
  switch (service) {
    case kServiceHttp: return 80;
    case kServiceHttps: return 443;
    case kServiceFtp: return 21;
    default: return 0;
  }
}

bool ParseUrl(std::string_view url, UrlParts& parts) {
  parts = UrlParts{};
  std::string copy(url);
  for (char& c : copy) {
    if (c == '\\') c = '/';
  }
  if (copy.find("://") == std::string::npos) copy = "http://" + copy;
  copy = EscapeUnsafe(copy);

  std::size_t schemeEnd = copy.find("://");
  std::string_view scheme(copy.data(), schemeEnd);
  if (scheme.empty()) return false;
  std::uint32_t service = ServiceOf(scheme);
  std::string_view rest = std::string_view(copy).substr(schemeEnd + 3);

  std::size_t authEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authEnd);
  std::string_view tail = authEnd == std::string_view::npos ? std::string_view{} : rest.substr(authEnd);

  std::string_view userInfo, hostPort = authority;
  // The last "@" separates, so a password may contain one itself.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    userInfo = authority.substr(0, at);
    hostPort = authority.substr(at + 1);
  }
  std::string_view host = hostPort;
  std::uint16_t port = DefaultPort(service);
  if (std::size_t colon = hostPort.find(':'); colon != std::string_view::npos) {
    host = hostPort.substr(0, colon);
    // A colon with nothing after it fails here too; the default port applies only without a colon.
    if (!ParsePort(hostPort.substr(colon + 1), port)) return false;
  }
  if (!ValidHost(host)) return false;

  std::string user, password;
  if (!userInfo.empty()) {
    // The first colon separates: "u:a:b" gives user "u" and password "a:b".
    std::size_t colon = userInfo.find(':');
    user = std::string(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) password = std::string(userInfo.substr(colon + 1));
    if (user.size() > kMaxUserText || password.size() > kMaxUserText) return false;
  }

  std::string_view path = tail, query;
  std::size_t q = tail.find_first_of("?#");
  if (q != std::string_view::npos) {
    path = tail.substr(0, q);
    query = tail.substr(q);
  }
  std::string object = path.empty() ? std::string("/") : RemoveDotSegments(path);
  object += query;
  // The fragment is cut before the length check and does not count towards it.
  if (std::size_t hash = object.find('#'); hash != std::string::npos) object.resize(hash);
  if (object.size() > kMaxObject) return false;

  parts.Server = std::string(host);
  parts.Object = object;
  parts.User = user;
  parts.Password = password;
  parts.Service = service;
  parts.Port = port;
  // Other services also return false, but with the parts filled in.
  return service == kServiceHttp || service == kServiceHttps || service == kServiceFtp;
}

}  // namespace dl
