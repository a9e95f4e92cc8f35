#include <gtest/gtest.h>

#include "platform/net/url.h"
#include "tests/support/test_support.h"

using namespace plat::net;

using qt_test::G;

// Addresses as pages, index files and project files give them.
TEST(Url, ParseUrl) {
  struct Case {
    std::string url;
    bool ok;
    std::uint32_t service;
    std::string server, object;
    std::uint16_t port;
    std::string user = "", password = "";
  } cases[] = {
      {"www.x.com/a/b.htm", 1, 3, "www.x.com", "/a/b.htm", 80},
      {"www.x.com\\a\\b.htm", 1, 3, "www.x.com", "/a/b.htm", 80},
      {"  http://h/x  ", 1, 3, "h", "/x", 80},
      {"http://u:p@h:8080/a b.htm?q=1 2#top", 1, 3, "h", "/a%20b.htm?q=1%202", 8080, "u", "p"},
      {"http://h/page.htm#top", 1, 3, "h", "/page.htm", 80},
      {"HTTPS://h/x", 1, 4107, "h", "/x", 443},
      {"ftp://anon@h/pub/", 1, 1, "h", "/pub/", 21, "anon"},
      {"ftp://u:p@h.test/pub/", 1, 1, "h.test", "/pub/", 21, "u", "p"},
      {"HTTPS://h.test:8443", 1, 4107, "h.test", "/", 8443},
      {"http://h.test/a\r\nX: y", 1, 3, "h.test", "/a%0D%0AX:%20y", 80},
      {"http://h.test/\xD6\xD0", 1, 3, "h.test", "/%D6%D0", 80},
      {"http://h", 1, 3, "h", "/", 80},
      {"http://h?x=1", 1, 3, "h", "/?x=1", 80},
      {"http://h/a/./b/../c.htm?p=../x", 1, 3, "h", "/a/c.htm?p=../x", 80},
      {"http://h/../../x", 1, 3, "h", "/x", 80},
      {"http://h/a/b/..", 1, 3, "h", "/a/", 80},
      {"http://h/" + G(u8"書") + ".htm", 1, 3, "h", "/%95%F8.htm", 80},
      {"http://h/<\"x\">", 1, 3, "h", "/%3C%22x%22%3E", 80},
      // Addresses of other kinds: never taken as a host with "http://" in front.
      {"mailto:a@b.com", 0, 4098, "", "", 0},
      {"MailTo:a@b.com", 0, 4098, "", "", 0},
      {"news:comp.lang", 0, 4102, "", "", 0},
      {"file:///c:/x.htm", 0, 4097, "", "/c:/x.htm", 0},
      {"file:c:\\x.htm", 0, 4097, "", "", 0},
      {"javascript:void(0)", 0, 4096, "", "", 0},
      {"gopher://h/1", 0, 2, "h", "/1", 70},
      {"irc://h/x", 0, 4096, "h", "/x", 0},
      {"zz://h.test/", 0, 4096, "h.test", "/", 0},
      // Addresses that cannot be split.
      {"http://", 0, 4096, "", "", 0},
      {"http:///x", 0, 4096, "", "", 0},
      {"http://h:99999/", 0, 4096, "", "", 0},
      {"http://h:8x/", 0, 4096, "", "", 0},
      {"http://h:0/", 0, 4096, "", "", 0},
      {"http://h.test:65536/", 0, 4096, "", "", 0},
      {"http://h%41.test/", 0, 4096, "", "", 0},
      {"ht tp://h/", 0, 4096, "", "", 0},
      {"http://" + std::string(257, 'h') + "/", 0, 4096, "", "", 0},
      {"http://" + std::string(256, 'h') + "/", 1, 3, std::string(256, 'h'), "/", 80},
      // The host: letters, digits, "-", "." and "_", or an IPv6 literal in brackets.
      {"http://[::1]:8080/x", 1, 3, "[::1]", "/x", 8080},
      {"http://[fe80::1%eth0]/", 0, 4096, "", "", 0},
      {"http://[::1/", 0, 4096, "", "", 0},
      {"http://[::1]x/", 0, 4096, "", "", 0},
      {"http://h" + G(u8"書") + "/", 0, 4096, "", "", 0},
      {"http://a b/", 0, 4096, "", "", 0},
      {"http://h:/x", 1, 3, "h", "/x", 80},  // an empty port is the scheme's default
      // User data is escaped like the path: no line break reaches a request.
      {"http://u\r\nX:p w@h/", 1, 3, "h", "/", 80, "u%0D%0AX", "p%20w"},
      {"http://h/" + std::string(2048, 'o'), 0, 4096, "", "", 0},
      {"http://h/" + std::string(2047, 'o'), 1, 3, "h", "/" + std::string(2047, 'o'), 80},
      {"http://" + std::string(129, 'u') + "@h/", 0, 4096, "", "", 0},
  };
  for (const auto& c : cases) {
    UrlParts p;
    p.Server = "stale";
    EXPECT_EQ(ParseUrl(c.url, p), c.ok) << c.url;
    EXPECT_EQ(p.Service, c.service) << c.url;
    EXPECT_EQ(p.Server, c.server) << c.url;
    EXPECT_EQ(p.Object, c.object) << c.url;
    EXPECT_EQ(p.Port, c.port) << c.url;
    EXPECT_EQ(p.User, c.user) << c.url;
    EXPECT_EQ(p.Password, c.password) << c.url;
  }
}

// Links found on a page: one that contains an absolute address anywhere is taken as it is.
TEST(Url, MakeAbsoluteUrl) {
  struct Case { std::string base, link, want; } cases[] = {
      {"http://h/a/b/c/page.htm", "../../x.htm", "http://h/a/x.htm"},
      {"http://h/a/b/c/page.htm", "./x.htm", "http://h/a/b/c/./x.htm"},
      {"http://h/a/b/c/page.htm", "x.htm", "http://h/a/b/c/x.htm"},
      {"http://h/a/b.htm", "../../../../x.htm", "http://h/x.htm"},  // never into the host
      {"http://host", "x.htm", "http://host/x.htm"},
      {"http://host:8080", "x.htm", "http://host:8080/x.htm"},
      {"http://h/a/", "x.htm", "http://h/a/x.htm"},
      {"http://h/list.php?dir=a/b", "x.htm", "http://h/x.htm"},  // the query is not a folder
      {"http://h/a/p.htm#s/t", "x.htm", "http://h/a/x.htm"},
      {"https://h:8443/a/b.htm", "/r.htm", "https://h:8443/r.htm"},
      {"https://h:443/a/b.htm", "/r.htm", "https://h/r.htm"},
      {"http://h:80/a", "/r.htm", "http://h/r.htm"},
      {"http://h:81/a", "/r.htm", "http://h:81/r.htm"},
      {"ftp://h/pub/x", "/r.txt", "ftp://h/r.txt"},
      {"h/a/b.htm", "/r.htm", "http://h/r.htm"},
      // A link of another host takes only the base's scheme.
      {"https://h:8443/a/", "//cdn.example/x.js", "https://cdn.example/x.js"},
      {"http://h/", "//cdn.example/x.js", "http://cdn.example/x.js"},
      // Absolute links (also inside a query) come back unchanged, case kept.
      {"http://h/a/", "HTTP://Other/X.htm", "HTTP://Other/X.htm"},
      {"http://h/a/", "go.php?u=http://x.com/", "go.php?u=http://x.com/"},
      {"http://h/a/", "File:\\\\c:\\x", "File:\\\\c:\\x"},
      {"http://h/a/", "ftp://f/x", "ftp://f/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeAbsoluteUrl(c.base, c.link), c.want) << c.base << " + " << c.link;
}

// Location values of redirects: only a value that starts with its own scheme is absolute,
// and backslashes act as slashes.
TEST(Url, ResolveLocation) {
  struct Case { std::string base, value, want; } cases[] = {
      {"http://host:8080/a/b.htm", "/x/y.htm", "http://host:8080/x/y.htm"},
      {"http://host/a/b.htm", "/x/y.htm", "http://host/x/y.htm"},
      {"https://host:8443/a", "\\x\\y", "https://host:8443/x/y"},
      {"http://host/a/b/d.htm", "../c.htm", "http://host/a/c.htm"},
      {"http://host/a/b", "/go?to=http://other/", "http://host/go?to=http://other/"},
      {"http://host/a", "gopher://other/x", "gopher://other/x"},
      {"https://host/a", "//cdn.test/x", "https://cdn.test/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveLocation(c.base, c.value), c.want) << c.base << " + " << c.value;
  // The two joins part on a link that carries an address in its query.
  EXPECT_EQ(MakeAbsoluteUrl("http://host/a/b", "/go?to=http://other/"), "/go?to=http://other/");
}
