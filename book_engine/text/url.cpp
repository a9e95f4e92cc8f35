/*
 * Splits addresses into service, server, port, user, password and object, and joins a link with
 * the page it was found on. ParseUrl sends the text through Prepare, which settles the scheme,
 * then SplitGeneric, which cuts and checks the parts, and hands them out only when the whole split
 * succeeded. MakeAbsoluteUrl needs the parsed base for links that start with a slash; for other
 * relative links it works on the base text itself. No state is kept between calls.
 */
#include "book_engine/text/url.h"

#include <string_view>
#include <vector>

#include "platform/text/gbk.h"

namespace book {

using plat::text::ToLowerAscii;

namespace {

struct Scheme {
  const char* name;
  std::uint32_t service;
  std::uint16_t port;
};
// Names must be lower case, because FindScheme compares them exactly with a lowered name. Port 0
// marks a scheme without a default port.
constexpr Scheme kSchemes[] = {
    {"http", URL_SERVICE_HTTP, 80},        {"https", URL_SERVICE_HTTPS, 443},  {"ftp", URL_SERVICE_FTP, 21},
    {"gopher", URL_SERVICE_GOPHER, 70},    {"file", URL_SERVICE_FILE, 0},      {"news", URL_SERVICE_NEWS, 119},
    {"mailto", URL_SERVICE_MAILTO, 0},
};

// Texts without "://" that name their scheme and are never taken as a host.
constexpr const char* kOpaqueSchemes[] = {"mailto:", "news:", "file:", "javascript:"};

const Scheme* FindScheme(std::string_view lowerName) {
  for (const auto& s : kSchemes)
    if (lowerName == s.name) return &s;
  return nullptr;
}

// "%" is not in the set, so escapes already in an address are not escaped twice: "%20" stays as it
// is, while a space becomes "%20".
bool IsUnsafe(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' ||
         c == '|' || c == '^';
}

std::string Escape(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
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

// The path with "." and ".." segments resolved; a ".." never climbs above the root.
std::string ResolveDots(std::string_view path) {
  // The kept segments act as a stack: "/a/b/../c" pushes a and b, pops b, pushes c, and comes out
  // as "/a/c".
  std::vector<std::string_view> segs;
  std::size_t pos = 1;  // path starts with '/'
  bool endsInDir = false;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string_view seg = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    bool last = slash == std::string_view::npos;
    if (seg == ".") {
      // A final "." or ".." stands for a folder, so "/a/b/.." must come out as "/a/" and not as
      // "/a".
      endsInDir = last;
    } else if (seg == "..") {
      if (!segs.empty()) segs.pop_back();
      endsInDir = last;
    } else {
      // Empty segments are kept too; the one after a final slash is what preserves that slash, as
      // in "/a/".
      segs.push_back(seg);
      endsInDir = false;
    }
    if (last) break;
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

std::string Trim(const std::string& s) { return std::string(plat::text::TrimWhite(s)); }

// A rejected address leaves ok false, whatever parts have been filled in by then, so ok must be
// tested before the others are used.
struct Split {
  const Scheme* scheme = nullptr;
  bool ok = false;  // split into the generic parts
  std::string server, object, user, password;
  std::uint16_t port = 0;
};

// Splits a text that has "://" after its scheme.
Split SplitGeneric(const std::string& url) {
  Split r;
  std::size_t sep = url.find("://");
  if (sep == std::string::npos || sep == 0) return r;
  std::string scheme = ToLowerAscii(url.substr(0, sep));
  if (scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") != std::string::npos) return r;
  r.scheme = FindScheme(scheme);
  std::size_t authStart = sep + 3;
  // The authority ends at the first of these, so an "@" or ":" in the path or query is not taken
  // for user data or a port.
  std::size_t authEnd = url.find_first_of("/?#", authStart);
  if (authEnd == std::string::npos) authEnd = url.size();
  std::string auth = url.substr(authStart, authEnd - authStart);
  std::string rest = url.substr(authEnd);

  // The last "@" divides, so a password may hold one itself; the first ":" then ends the user
  // name.
  std::size_t at = auth.rfind('@');
  std::string hostPort = at == std::string::npos ? auth : auth.substr(at + 1);
  if (at != std::string::npos) {
    std::string userInfo = auth.substr(0, at);
    std::size_t colon = userInfo.find(':');
    r.user = userInfo.substr(0, colon);
    if (colon != std::string::npos) r.password = userInfo.substr(colon + 1);
  }
  std::size_t colon = hostPort.rfind(':');
  // A bracketed IPv6 host has colons of its own. In "[::1]:8080" only the colon right after "]"
  // starts the port, and the server keeps its brackets.
  if (!hostPort.empty() && hostPort[0] == '[') {
    std::size_t close = hostPort.find(']');
    if (close == std::string::npos) return r;
    colon = close + 1 < hostPort.size() && hostPort[close + 1] == ':' ? close + 1 : std::string::npos;
    if (colon == std::string::npos && close + 1 != hostPort.size()) return r;
  }
  r.server = hostPort.substr(0, colon);
  r.port = r.scheme ? r.scheme->port : 0;
  if (colon != std::string::npos) {
    std::string digits = hostPort.substr(colon + 1);
    if (!digits.empty()) {
      // At most five digits reach std::stoul, so it cannot overflow; 0 and numbers above 65535 are
      // refused next.
      if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return r;
      unsigned long n = std::stoul(digits);
      if (n == 0 || n > 65535) return r;
      r.port = static_cast<std::uint16_t>(n);
    }
  }
  bool fileScheme = r.scheme && r.scheme->service == URL_SERVICE_FILE;
  if (r.server.empty() && !fileScheme) return r;
  if (r.server.find_first_of(" \t\r\n") != std::string::npos) return r;

  // The path is canonicalised; the query and fragment are only escaped.
  std::size_t qf = rest.find_first_of("?#");
  std::string path = rest.substr(0, qf);
  std::string tail = qf == std::string::npos ? std::string() : rest.substr(qf);
  if (path.empty()) path.assign(1, '/');
  r.object = ResolveDots(Escape(path));
  r.object += Escape(tail);

  // The object is measured after escaping, which can turn one byte into three.
  if (r.server.size() > UrlParts::kMaxServer || r.object.size() > UrlParts::kMaxObject ||
      r.user.size() > UrlParts::kMaxUser || r.password.size() > UrlParts::kMaxPassword)
    return r;
  r.ok = true;
  return r;
}

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
  return s.size() >= prefix.size() && ToLowerAscii(s.substr(0, prefix.size())) == prefix;
}

// The address as ParseUrl splits it: trimmed, backslashes as slashes, "http://" in front
// when it names no scheme.
std::string Prepare(const std::string& url) {
  std::string copy = plat::text::ReplaceAll(Trim(url), "\\", "/");
  if (copy.find("://") != std::string::npos) return copy;
  for (const char* opaque : kOpaqueSchemes)
    if (StartsWithNoCase(copy, opaque)) return copy;
  return "http://" + copy;
}

}  // namespace

// parts is reset first, so a failed split leaves nothing of an earlier address in it. A result of
// 0 does not mean empty parts: a well-formed gopher or file address is filled in and still gives
// 0.
int ParseUrl(const std::string& url, UrlParts& parts) {
  parts = UrlParts{};
  std::string copy = Prepare(url);
  if (copy.find("://") == std::string::npos) {
    // An address of its own kind ("mailto:x@y"): it names its scheme and is not split.
    std::string name = ToLowerAscii(copy.substr(0, copy.find(':')));
    const Scheme* s = FindScheme(name);
    parts.Service = s ? s->service : URL_SERVICE_UNKNOWN;
    return 0;
  }
  Split sp = SplitGeneric(copy);
  if (!sp.ok) return 0;
  parts.Service = sp.scheme ? sp.scheme->service : URL_SERVICE_UNKNOWN;
  parts.Server = std::move(sp.server);
  parts.Object = std::move(sp.object);
  parts.User = std::move(sp.user);
  parts.Password = std::move(sp.password);
  parts.Port = sp.port;
  if (parts.Service != URL_SERVICE_HTTP && parts.Service != URL_SERVICE_HTTPS && parts.Service != URL_SERVICE_FTP)
    return 0;
  // A "#" can stand here only as the start of the fragment, which is not sent to a server; the
  // query before it stays.
  std::size_t hash = parts.Object.find('#');
  if (hash != std::string::npos) parts.Object.erase(hash);
  return 1;
}

std::string MakeAbsoluteUrl(const std::string& base, const std::string& link) {
  std::string test = ToLowerAscii(plat::text::ReplaceAll(link, "\\", "/"));
  for (const char* abs : {"http://", "https://", "ftp://", "file://"})
    if (test.find(abs) != std::string::npos) return link;

  UrlParts b;
  ParseUrl(base, b);
  const char* prefix = "http://";
  std::uint16_t defaultPort = 0;
  if (b.Service == URL_SERVICE_HTTPS) {
    prefix = "https://";
    defaultPort = 443;
  } else if (b.Service == URL_SERVICE_HTTP) {
    defaultPort = 80;
  } else if (b.Service == URL_SERVICE_FTP) {
    prefix = "ftp://";
    defaultPort = 21;
  }

  if (!link.empty() && link[0] == '/') {
    // "//host/x" names its own host and takes only the base's scheme.
    if (link.size() >= 2 && link[1] == '/') return std::string(prefix).substr(0, std::string_view(prefix).find('/')) + link;
    std::string out = prefix;
    out += b.Server;
    if (defaultPort != 0 && b.Port != defaultPort) out.append(":").append(std::to_string(b.Port));
    return out.append(link);
  }

  // A relative link: each "../" (and what comes before it) climbs one folder.
  std::string rest = link;
  int ups = 0;
  for (std::size_t at; (at = rest.find("../")) != std::string::npos;) {
    rest.erase(0, at + 3);
    ++ups;
  }
  // The base without its query and fragment; a base without a path ends in "/".
  std::string cut = base.substr(0, base.find_first_of("?#"));
  std::size_t sep = cut.find("://");
  std::size_t hostStart = sep == std::string::npos ? 0 : sep + 3;
  std::size_t hostEnd = cut.find('/', hostStart);
  if (hostEnd == std::string::npos) {
    hostEnd = cut.size();
    cut += '/';
  }
  for (int i = 0; i <= ups; ++i) {
    std::size_t slash = cut.rfind('/');
    if (slash == std::string::npos || slash < hostEnd) break;
    cut.erase(slash);
  }
  return cut + "/" + rest;
}

}  // namespace book
