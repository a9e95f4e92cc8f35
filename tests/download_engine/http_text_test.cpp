#include "download_engine/http_text.h"

#include <gtest/gtest.h>

#include "download_engine/download_engine.h"

namespace {

TEST(HttpTextTest, StatusLine) {
  const std::pair<const char*, int> cases[] = {
      {"HTTP/1.1 206 Partial Content\r\nX: y\r\n", 206},
      {"HTTP/1.0 404", 404},
      {"HTTP/1.1 200 \r\n", 200},
      {"HTTP/1.1 600 Odd", 600},
      {"HTTP/1.1 099 Odd", 99},
      {"HTTP/1.1 2000 OK", -1},
      {"HTTP/1.1 20x OK", -1},
      {"HTTP/1.1  200 OK", -1},
      {"http/1.1 200 OK", -1},
      {" HTTP/1.1 200 OK", -1},
      {"", -1},
  };
  for (const auto& [line, code] : cases) EXPECT_EQ(dl::GetStatusCode(line), code) << line;
}

TEST(HttpTextTest, FieldsMatchByNameAtLineStart) {
  const std::string header =
      "HTTP/1.1 302 Found\r\nContent-Location: /wrong\r\nX-Note: location: /wrong\r\nLOCATION:  /right \r\n"
      "Location: /second\r\n";
  EXPECT_EQ(dl::GetHeaderValue(header, "location"), "/right");
  EXPECT_EQ(dl::GetHeaderValue(header, "Location:"), "/right");
  EXPECT_EQ(dl::GetHeaderValue(header, "content-location"), "/wrong");
  EXPECT_EQ(dl::GetHeaderValue(header, "content-length"), "");
  EXPECT_FALSE(dl::HasHeaderField("HTTP/1.1 200 OK\r\n", "http/1.1 200 ok"));
}

TEST(HttpTextTest, Lengths) {
  EXPECT_EQ(dl::ParseLength(" 12345 "), 12345);
  EXPECT_EQ(dl::ParseLength("9223372036854775807"), INT64_MAX);
  EXPECT_FALSE(dl::ParseLength("9223372036854775808"));
  EXPECT_FALSE(dl::ParseLength("-1"));
  EXPECT_FALSE(dl::ParseLength("12abc"));
  EXPECT_FALSE(dl::ParseLength(""));
  auto r = dl::ParseContentRange("bytes 6-10/11");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->First, 6);
  EXPECT_EQ(r->Last, 10);
  EXPECT_EQ(r->Total, 11);
  EXPECT_EQ(dl::ParseContentRange("bytes 5000000000-5000000009/*")->Total, -1);
  for (const char* bad : {"bytes 10-6/11", "bytes 6-10/10", "items 6-10/11", "bytes 6-/11", "bytes */11"}) {
    EXPECT_FALSE(dl::ParseContentRange(bad)) << bad;
  }
  EXPECT_TRUE(dl::IsChunkedCoding("gzip, Chunked"));
  EXPECT_FALSE(dl::IsChunkedCoding("chunked, gzip"));
}

TEST(HttpTextTest, Dates) {
  const std::time_t t = 1087294830;  // 2004-06-15 10:20:30 UTC
  EXPECT_EQ(dl::ParseHttpDate("Tue, 15 Jun 2004 10:20:30 GMT"), t);
  EXPECT_EQ(dl::ParseHttpDate("Tuesday, 15-Jun-04 10:20:30 GMT"), t);
  EXPECT_EQ(dl::ParseHttpDate("Tue Jun 15 10:20:30 2004"), t);
  EXPECT_EQ(dl::ParseHttpDate("Sun Nov  6 08:49:37 1994"), 784111777);
  EXPECT_EQ(dl::ParseHttpDate("Sun, 29 Feb 2004 00:00:00 GMT"), 1078012800);  // a leap day
  EXPECT_EQ(dl::ParseHttpDate("Tue, 29 Feb 2000 00:00:00 GMT"), 951782400);
  for (const char* bad : {"", "yesterday", "Tue, 15 Xyz 2004 10:20:30 GMT", "Tue, 15 Jun 2004 25:20:30 GMT",
                          "Tue, 1 Jun 2004 10:20:30 GMT", "Tue, 31 Feb 2004 10:20:30 GMT",
                          "Thu, 29 Feb 2001 10:20:30 GMT", "Sat, 31 Apr 2004 10:20:30 GMT",
                          "Tue, 00 Jun 2004 10:20:30 GMT", "Tue, 15 Jun 2004 10:60:30 GMT",
                          "Tue, 15 Jun 2004 10:20:61 GMT", "Tue, 15 Jun 1969 10:20:30 GMT",
                          "Tue, 15-Jun-04 10:20:99 GMT", "Tue Feb 30 10:20:30 2004"}) {
    EXPECT_FALSE(dl::ParseHttpDate(bad)) << bad;
  }
}

TEST(HttpTextTest, ResolveLocation) {
  const struct {
    const char* base;
    const char* value;
    const char* result;
  } cases[] = {
      {"http://host:8080/a/b.htm", "/x/y.htm", "http://host:8080/x/y.htm"},
      {"http://host/a/b.htm", "/x/y.htm", "http://host/x/y.htm"},
      {"https://host:443/a", "/x", "https://host/x"},
      {"https://host:8443/a", "\\x\\y", "https://host:8443/x/y"},
      {"http://host/a/b/d.htm", "../c.htm", "http://host/a/c.htm"},
      {"http://host/a/b/d.htm", "../../../../c.htm", "http://host/c.htm"},
      {"http://host/", "../../c.htm", "http://host/c.htm"},
      {"http://host", "../c.htm", "http://host/c.htm"},
      {"http://u:p@host:81/a/b", "../../../x/../c.htm", "http://u:p@host:81/c.htm"},
      {"http://host/a/b?q=../../z/", "../c.htm", "http://host/c.htm"},
      {"http://host/a/b.htm?q=/z", "c.htm", "http://host/a/c.htm"},
      {"http://host", "x.htm", "http://host/x.htm"},
      {"http://host/a", "HTTP://other/x", "HTTP://other/x"},
      {"http://host/a", "gopher://other/x", "gopher://other/x"},
      {"http://host/a/b", "/go?to=http://other/", "http://host/go?to=http://other/"},
      {"https://host/a", "//cdn.test/x", "https://cdn.test/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(dl::ResolveLocation(c.base, c.value), c.result) << c.base << " + " << c.value;
}

TEST(HttpTextTest, CredentialsLeaveNoTrace) {
  EXPECT_EQ(dl::StripUserInfo("http://u:p@h.test:81/a@b?c@d"), "http://h.test:81/a@b?c@d");
  EXPECT_EQ(dl::StripUserInfo("http://a@b:p@h.test"), "http://h.test");
  EXPECT_EQ(dl::StripUserInfo("http://h.test/x@y"), "http://h.test/x@y");
  EXPECT_EQ(dl::StripUserInfo("u:p@h.test/x"), "h.test/x");
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"GET / HTTP/1.1\r\nAuthorization: Basic dTpw\r\nHost: h\r\n\r\n",
       "GET / HTTP/1.1\r\nAuthorization: Basic ********\r\nHost: h\r\n\r\n"},
      {"GET / HTTP/1.1\r\nproxy-authorization:Basic cHU6cHA=\r\n\r\n",
       "GET / HTTP/1.1\r\nproxy-authorization:Basic ********\r\n\r\n"},
      {"GET / HTTP/1.1\r\nAuthorization: dTpw\r\n", "GET / HTTP/1.1\r\nAuthorization: ********\r\n"},
      {"PASS pw \r\n", "PASS ******** \r\n"},
      {"pass pw", "pass ********"},
      {"USER pw \r\n", "USER pw \r\n"},
      {"GET /Authorization: HTTP/1.1\r\nX-Authorization: 1\r\n", "GET /Authorization: HTTP/1.1\r\nX-Authorization: 1\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(dl::MaskCredentials(c.text), c.shown) << c.text;
}

TEST(HttpTextTest, Base64) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"user:pass", "dXNlcjpwYXNz"}, {"\xff\xfe", "//4="}};
  for (const auto& [in, out] : cases) EXPECT_EQ(dl::EncodeBase64(in), out);
}

TEST(HttpTextTest, RequestText) {
  const dl::ConnectionSettings s{.User = "u", .Password = "p", .ProxyUser = "pu", .ProxyPassword = "pp",
                                 .UseAuth = 1, .ProxyAuth = 1};
  dl::HttpRequest r;
  r.Url = "http://u:p@h.test/a?b";
  r.Host = "h.test";
  r.Object = "/a?b";
  r.Referer = "http://u:p@h.test/";
  r.UseRange = 1;
  r.RangeStart = 5000000000;
  EXPECT_EQ(dl::CDownloadEngine::BuildRequest(s, r, true),
            "GET http://h.test/a?b HTTP/1.1\r\n"
            "Proxy-Authorization: Basic cHU6cHA=\r\n"
            "Authorization: Basic dTpw\r\n"
            "Host: h.test\r\n"
            "Referer: http://h.test/\r\n"
            "Accept: */*\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
            "Connection: Close\r\n"
            "Range: bytes=5000000000-\r\n"
            "\r\n");
  std::string direct = dl::CDownloadEngine::BuildRequest(s, r, false);
  EXPECT_EQ(direct.substr(0, direct.find("\r\n")), "GET /a?b HTTP/1.1");
  EXPECT_EQ(direct.find("Proxy-Authorization"), std::string::npos);
}

TEST(HttpTextTest, ResponseClassification) {
  const struct {
    const char* header;
    int result;
    std::int64_t length;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n", 0, 5000000000},
      {"HTTP/1.1 200 OK\r\n", 0, 0},
      {"HTTP/1.1 301 Moved\r\nLocation: /x\r\n", 2, 0},
      {"HTTP/1.1 304 Not Modified\r\n", 3, 0},
      {"HTTP/1.1 404 Not Found\r\n", 3, 0},
      {"HTTP/1.1 503 Busy\r\n", 1, 0},
      // A status outside 100..599 is retried as a server error.
      {"HTTP/1.1 600 Odd\r\nContent-Length: 5\r\n", 1, 0},
      {"HTTP/1.1 999 Odd\r\n", 1, 0},
      {"HTTP/1.1 000 Odd\r\n", 1, 0},
      {"HTTP/1.1 099 Odd\r\n", 1, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n", 3, 0},
      {"garbage\r\n", 3, 0},
  };
  for (const auto& c : cases) {
    dl::ResponseInfo info;
    EXPECT_EQ(dl::CDownloadEngine::ParseResponseHeader(c.header, info), c.result) << c.header;
    if (c.result == 0) {
      EXPECT_EQ(info.ContentLength, c.length) << c.header;
    }
  }
}

}  // namespace
