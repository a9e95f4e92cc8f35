/*
 * Checks how addresses are taken apart and how links are joined to the page they stand on.
 * ParseUrl fills a UrlParts and is compared field by field, for refused addresses too.
 * MakeAbsoluteUrl takes a base and a link and returns one string. Both tests are plain tables, so
 * a new rule needs only a new row.
 */
#include <gtest/gtest.h>

#include "book_engine/text/url.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;

TEST(Url, ParseUrl) {
  // The parts are compared even when ok is 0: gopher and irc are refused but still give server and
  // path. Dot segments are resolved in the path only, so /a/./b/../c.htm?p=../x becomes
  // /a/c.htm?p=../x. Text after # is dropped, and 書 is escaped as its GBK bytes 95 F8.
  struct Case {
    std::string url;
    int ok;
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
      // Addresses that cannot be split.
      {"http://", 0, 4096, "", "", 0},
      {"http:///x", 0, 4096, "", "", 0},
      {"http://h:99999/", 0, 4096, "", "", 0},
      {"http://h:8x/", 0, 4096, "", "", 0},
      {"http://h:0/", 0, 4096, "", "", 0},
      {"ht tp://h/", 0, 4096, "", "", 0},
      {"http://" + std::string(257, 'h') + "/", 0, 4096, "", "", 0},
      {"http://" + std::string(256, 'h') + "/", 1, 3, std::string(256, 'h'), "/", 80},
      {"http://h/" + std::string(2048, 'o'), 0, 4096, "", "", 0},
      {"http://h/" + std::string(2047, 'o'), 1, 3, "h", "/" + std::string(2047, 'o'), 80},
      {"http://" + std::string(129, 'u') + "@h/", 0, 4096, "", "", 0},
  };
  // The length rows sit on both sides of a limit: a host of 256 bytes passes and 257 fails. The
  // object may hold 2048 bytes with its slash, so 2047 letters pass and 2048 fail.
  for (const auto& c : cases) {
    UrlParts p;
    // Old content must not survive a refusal: the rows with an empty server fail if this value is
    // left in place.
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

TEST(Url, MakeAbsoluteUrl) {
  // The base's folder here is /a/b/c/. Each ../ takes one level off, first c and then b, which
  // leaves /a/ for x.htm. A leading ./ stays in the result. For links that start with one slash,
  // the scheme's usual port is dropped (443 for https, 80 for http), while 8443 and 81 are kept.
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
