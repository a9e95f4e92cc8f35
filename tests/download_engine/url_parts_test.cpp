/*
 * Feeds addresses to dl::ParseUrl and checks whether each is accepted and how it is split into
 * service, server, port, object, user and password. One test runs a table of typical and malformed
 * addresses, the other tries lengths around the limits.
 */
#include "download_engine/url_parts.h"

#include <gtest/gtest.h>

namespace {

// One address and the parts expected from it; the fields after ok matter only when ok is true.
struct UrlCase {
  const char* url;
  bool ok;
  std::uint32_t service;
  const char* server;
  std::uint16_t port;
  const char* object;
  const char* user;
  const char* password;
};

TEST(ParseUrlTest, Splits) {
  const UrlCase cases[] = {
      {"http://www.a.test/b/c.htm?x=1#top", true, dl::kServiceHttp, "www.a.test", 80, "/b/c.htm?x=1", "", ""},
      {"www.a.test\\b\\c.htm", true, dl::kServiceHttp, "www.a.test", 80, "/b/c.htm", "", ""},
      {"HTTPS://h.test:8443", true, dl::kServiceHttps, "h.test", 8443, "/", "", ""},
      {"ftp://u:p@h.test/pub/", true, dl::kServiceFtp, "h.test", 21, "/pub/", "u", "p"},
      {"http://h.test/a/./b/../c d.htm", true, dl::kServiceHttp, "h.test", 80, "/a/c%20d.htm", "", ""},
      {"http://h.test/\xD6\xD0\"<x>", true, dl::kServiceHttp, "h.test", 80, "/%D6%D0%22%3Cx%3E", "", ""},
      {"http://h.test/a\r\nX: y", true, dl::kServiceHttp, "h.test", 80, "/a%0D%0AX:%20y", "", ""},
      {"gopher://h.test/", false, dl::kServiceGopher, "", 0, "", "", ""},
      {"zz://h.test/", false, dl::kServiceUnknown, "", 0, "", "", ""},
      {"http://h.test:0/", false, dl::kServiceUnknown, "", 0, "", "", ""},
      {"http://h.test:65536/", false, dl::kServiceUnknown, "", 0, "", "", ""},
      {"http://h.test:80x/", false, dl::kServiceUnknown, "", 0, "", "", ""},
      {"http:///path", false, dl::kServiceUnknown, "", 0, "", "", ""},
      {"http://h%41.test/", false, dl::kServiceUnknown, "", 0, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    dl::UrlParts p;
    EXPECT_EQ(dl::ParseUrl(c.url, p), c.ok);
    // For a refused address just the return value is tested, so the other columns of those rows
    // are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(p.Service, c.service);
    EXPECT_EQ(p.Server, c.server);
    EXPECT_EQ(p.Port, c.port);
    EXPECT_EQ(p.Object, c.object);
    EXPECT_EQ(p.User, c.user);
    EXPECT_EQ(p.Password, c.password);
  }
}

TEST(ParseUrlTest, LimitsOfTheSplit) {
  dl::UrlParts p;
  // A server name may have 255 characters, and 256 are refused.
  EXPECT_TRUE(dl::ParseUrl("http://" + std::string(255, 'h') + "/", p));
  EXPECT_FALSE(dl::ParseUrl("http://" + std::string(256, 'h') + "/", p));
  // The slash counts towards the object: 1 + 2046 = 2047 characters pass, 2048 do not.
  EXPECT_TRUE(dl::ParseUrl("http://h.test/" + std::string(2046, 'o'), p));
  EXPECT_FALSE(dl::ParseUrl("http://h.test/" + std::string(2047, 'o'), p));
  // A user name of 128 characters is already too long.
  EXPECT_FALSE(dl::ParseUrl("http://" + std::string(128, 'u') + "@h.test/", p));
}

}  // namespace
