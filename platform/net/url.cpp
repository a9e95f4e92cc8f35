#include "platform/net/url.h"

#include <algorithm>
#include <vector>

#include "platform/text/gbk.h"

namespace plat::net {

using plat::text::ToLowerAscii;

namespace {

// The scheme table: name, service and the port of an address that names none.
struct Scheme {
  std::string_view name;
  std::uint32_t service;
  std::uint16_t port;
};
constexpr Scheme kSchemes[] = {
    {"http", kServiceHttp, 80},     {"https", kServiceHttps, 443}, {"ftp", kServiceFtp, 21},
    {"gopher", kServiceGopher, 70}, {"file", kServiceFile, 0},     {"news", kServiceNews, 119},
    {"mailto", kServiceMailto, 0},
};

// Texts without "://" that name their scheme and are never taken as a host.
constexpr std::string_view kOpaqueSchemes[] = {"mailto:", "news:", "file:", "javascript:"};

const Scheme* FindScheme(std::string_view lowerName) {
  for (const auto& s : kSchemes)
    if (lowerName == s.name) return &s;
  return nullptr;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsUnsafe(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' ||
         c == '|' || c == '^';
}

// A scheme name: a letter, then letters, digits, "+", "-" and ".".
bool IsSchemeName(std::string_view s) {
  if (s.empty() || !IsAlpha(s[0])) return false;
  for (unsigned char c : s)
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// A host name (letters, digits, "-", ".", "_") or an IPv6 literal in brackets.
bool IsHost(std::string_view host) {
  if (host.empty() || host.size() > UrlParts::kMaxServer) return false;
  if (host.front() == '[') {
    if (host.size() < 4 || host.back() != ']') return false;
    for (unsigned char c : host.substr(1, host.size() - 2))
      if (!IsHex(c) && c != ':' && c != '.') return false;
    return host.find(':') != std::string_view::npos;
  }
  for (unsigned char c : host)
    if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_') return false;
  return true;
}

// "" (the scheme's default) or a decimal 1..65535.
bool ParsePort(std::string_view digits, std::uint16_t& port) {
  if (digits.empty()) return true;
  if (digits.size() > 5) return false;
  unsigned n = 0;
  for (unsigned char c : digits) {
    if (!IsDigit(c)) return false;
    n = n * 10 + (c - '0');
  }
  if (n == 0 || n > 65535) return false;
  port = static_cast<std::uint16_t>(n);
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && ToLowerAscii(s.substr(0, prefix.size())) == prefix;
}

// Splits "scheme://authority/path?query#fragment"; false when the text cannot be split.
bool SplitGeneric(std::string_view url, UrlParts& p) {
  std::size_t sep = url.find("://");
  std::string scheme = ToLowerAscii(url.substr(0, sep));
  if (!IsSchemeName(scheme)) return false;
  const Scheme* known = FindScheme(scheme);

  std::size_t authStart = sep + 3;
  std::size_t authEnd = std::min(url.find_first_of("/?#", authStart), url.size());
  std::string_view auth = url.substr(authStart, authEnd - authStart);
  std::string_view rest = url.substr(authEnd);

  // The authority: [user[:password]@]host[:port], the host maybe "[v6 literal]".
  std::string_view hostPort = auth;
  if (std::size_t at = auth.rfind('@'); at != std::string_view::npos) {
    std::string_view userInfo = auth.substr(0, at);
    hostPort = auth.substr(at + 1);
    std::size_t colon = userInfo.find(':');
    p.User = EscapeUnsafe(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) p.Password = EscapeUnsafe(userInfo.substr(colon + 1));
  }
  std::size_t colon = hostPort.rfind(':');
  if (!hostPort.empty() && hostPort[0] == '[') {
    std::size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return false;
    colon = close + 1 < hostPort.size() && hostPort[close + 1] == ':' ? close + 1 : std::string_view::npos;
    if (colon == std::string_view::npos && close + 1 != hostPort.size()) return false;
  }
  p.Server = std::string(hostPort.substr(0, colon));
  p.Port = known ? known->port : 0;
  if (colon != std::string_view::npos && !ParsePort(hostPort.substr(colon + 1), p.Port)) return false;
  bool fileScheme = known && known->service == kServiceFile;
  if (!(fileScheme && p.Server.empty()) && !IsHost(p.Server)) return false;

  // The path is canonicalised; the query is only escaped; the fragment is dropped.
  std::size_t qf = rest.find_first_of("?#");
  std::string_view path = rest.substr(0, qf);
  std::string_view tail = qf == std::string_view::npos ? std::string_view() : rest.substr(qf);
  tail = tail.substr(0, tail.find('#'));
  p.Object = path.empty() ? std::string(1, '/') : RemoveDotSegments(EscapeUnsafe(path));
  p.Object += EscapeUnsafe(tail);

  if (p.Object.size() > UrlParts::kMaxObject || p.User.size() > UrlParts::kMaxUser ||
      p.Password.size() > UrlParts::kMaxPassword)
    return false;
  p.Service = known ? known->service : kServiceUnknown;
  return true;
}

// How a link names an absolute address: the two joins differ only in this and in the
// backslashes of the link.
enum class JoinRule {
  // Links found on a page: any link containing one of the four absolute prefixes is
  // absolute (also "go.php?u=http://x"), and the link is used as written.
  PageLink,
  // Location values of redirects: only a value that starts with "scheme://" is absolute,
  // and backslashes in a relative value act as slashes.
  Location,
};

bool IsAbsolute(std::string_view link, JoinRule rule) {
  if (rule == JoinRule::Location) {
    std::size_t sep = link.find("://");
    return sep != std::string_view::npos && IsSchemeName(link.substr(0, sep));
  }
  std::string test = ToLowerAscii(plat::text::ReplaceAll(link, "\\", "/"));
  for (std::string_view abs : {"http://", "https://", "ftp://", "file://"})
    if (test.find(abs) != std::string::npos) return true;
  return false;
}

std::string JoinUrl(std::string_view base, std::string_view linkIn, JoinRule rule) {
  if (IsAbsolute(linkIn, rule)) return std::string(linkIn);
  std::string link = rule == JoinRule::Location ? plat::text::ReplaceAll(linkIn, "\\", "/") : std::string(linkIn);

  UrlParts b;
  ParseUrl(base, b);
  std::string_view prefix = b.Service == kServiceHttps ? "https://" : b.Service == kServiceFtp ? "ftp://" : "http://";

  if (!link.empty() && link[0] == '/') {
    // "//host/x" names its own host and takes only the base's scheme.
    if (link.size() >= 2 && link[1] == '/') return std::string(prefix.substr(0, prefix.find('/'))) + link;
    std::string out(prefix);
    out += b.Server;
    std::uint16_t defaultPort = DefaultPort(b.Service);
    if (defaultPort != 0 && b.Port != defaultPort) out.append(":").append(std::to_string(b.Port));
    return out.append(link);
  }

  // A relative link: each "../" (and what comes before it) climbs one folder.
  std::string_view rest = link;
  int ups = 0;
  for (std::size_t at; (at = rest.find("../")) != std::string_view::npos;) {
    rest.remove_prefix(at + 3);
    ++ups;
  }
  // The base without its query and fragment, cut at its last "/" once and once more per
  // level, never into the host; a base without a path counts as ending in "/".
  std::string cut(base.substr(0, base.find_first_of("?#")));
  std::size_t sep = cut.find("://");
  std::size_t hostStart = sep == std::string::npos ? 0 : sep + 3;
  std::size_t pathStart = cut.find('/', hostStart);
  if (pathStart == std::string::npos) {
    pathStart = cut.size();
    cut += '/';
  }
  for (int i = 0; i <= ups; ++i) {
    std::size_t slash = cut.rfind('/');
    if (slash == std::string::npos || slash < pathStart) break;
    cut.erase(slash);
  }
  return cut.append("/").append(rest);
}

}  // namespace

std::string EscapeUnsafe(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (IsUnsafe(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> segs;
  std::size_t pos = 1;  // path starts with '/'
  bool endsInDir = false;
  while (pos <= path.size()) {
    std::size_t slash = std::min(path.find('/', pos), path.size());
    std::string_view seg = path.substr(pos, slash - pos);
    bool last = slash == path.size();
    if (seg == ".") {
      endsInDir = last;
    } else if (seg == "..") {
      if (!segs.empty()) segs.pop_back();
      endsInDir = last;
    } else {
      segs.push_back(seg);
      endsInDir = false;
    }
    pos = slash + 1;
  }
  std::string out;
  for (auto s : segs) {
    out += '/';
    out += s;
  }
  if (endsInDir || out.empty()) out += '/';
  return out;
}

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
  std::string copy = plat::text::ReplaceAll(plat::text::TrimWhite(url), "\\", "/");
  if (copy.find("://") == std::string::npos) {
    bool opaque = false;
    for (std::string_view s : kOpaqueSchemes) opaque = opaque || StartsWithNoCase(copy, s);
    if (opaque) {
      // An address of its own kind ("mailto:x@y"): it names its scheme and is not split.
      const Scheme* s = FindScheme(ToLowerAscii(copy.substr(0, copy.find(':'))));
      parts.Service = s ? s->service : kServiceUnknown;
      return false;
    }
    copy.insert(0, "http://");
  }
  UrlParts split;
  if (!SplitGeneric(copy, split)) return false;
  parts = std::move(split);
  return parts.Service == kServiceHttp || parts.Service == kServiceHttps || parts.Service == kServiceFtp;
}

std::string MakeAbsoluteUrl(std::string_view base, std::string_view link) {
  return JoinUrl(base, link, JoinRule::PageLink);
}

std::string ResolveLocation(std::string_view base, std::string_view value) {
  return JoinUrl(base, value, JoinRule::Location);
}

}  // namespace plat::net
