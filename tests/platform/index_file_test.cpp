#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/handoff/index_file.h"
#include "platform/fs/fs.h"
#include "tests/support/test_support.h"

using namespace plat::handoff;

using qt_test::G;
using qt_test::U;

namespace {
std::string Dump(const IndexFile& f) {
  std::string s = "url=" + U(f.LocationUrl) + " name=" + U(f.LocationName);
  for (const auto& l : f.Links) s += " | " + U(l.url) + " -> " + U(l.title);
  return s;
}
}  // namespace

TEST(IndexFile, WriterLayoutAndRoundTrip) {
  IndexFile f;
  f.LocationUrl = "http://book.example/12/index.html";
  f.LocationName = G(u8"长夜::第一卷\r\n目录");
  f.Links = {
      {"http://book.example/12/1.html", G(u8"第1章 风起::云涌")},
      {"http://book.example/12/2.html", G(u8"第2章\r\n夜行")},
      {"http://book.example/12/3.html", ""},  // an empty link text
      {"http://book.example/12/4.html?a=1&b=2", G(u8"誠 之书")},  // 誠 ends with 0x5C
  };
  const std::string want = G(
      u8"[HEADER_BEGIN]\r\n"
      u8"LOCATION_URL=http://book.example/12/index.html\r\n"
      u8"LOCATION_NAME=长夜[=3A]第一卷目录\r\n"
      u8"HREFURL_NUMBER=4\r\n"
      u8"[HEADER_END]\r\n"
      u8"[HREFURL_BEGIN]\r\n"
      u8"http://book.example/12/1.html::第1章 风起[=3A]云涌\r\n"
      u8"http://book.example/12/2.html::第2章夜行\r\n"
      u8"http://book.example/12/3.html::\r\n"
      u8"http://book.example/12/4.html?a=1&b=2::誠 之书\r\n"
      u8"[HREFURL_END]\r\n");
  plat::fs::TempDir dir;
  std::string path = dir.Join("TomeCaskTmp.index");
  ASSERT_TRUE(f.Save(path));
  EXPECT_EQ(U(qt_test::ReadAll(path)), U(want));

  IndexFile r;
  ASSERT_TRUE(r.Load(path));
  EXPECT_EQ(r.LocationUrl, f.LocationUrl);
  // Link titles get "::" back, the page title keeps its escape; CR and LF are gone.
  EXPECT_EQ(U(r.LocationName), "长夜[=3A]第一卷目录");
  std::vector<IndexLink> links = {
      {f.Links[0].url, G(u8"第1章 风起::云涌")},
      {f.Links[1].url, G(u8"第2章夜行")},
      {f.Links[2].url, ""},
      {f.Links[3].url, G(u8"誠 之书")},
  };
  EXPECT_EQ(r.Links, links) << Dump(r);
}

// The one escape of titles: every "::" is written "[=3A]"; the reader turns every "[=3A]"
// of a link title back into "::", a title's own too, and keeps the page title as written.
// Both go by characters: colons or a "[" that are the second byte of a GBK character are
// no "::" and no escape.
TEST(IndexFile, TitlesKeepTheFormatsOneEscape) {
  const struct {
    std::string title, stored, linkTitle;
  } cases[] = {
      {G(u8"卷一::第1章"), G(u8"卷一[=3A]第1章"), G(u8"卷一::第1章")},
      {"a[=3A]b", "a[=3A]b", "a::b"},  // the title's own escape text comes back as "::"
      {":::", "[=3A]:", ":::"},
      {"[::]", "[[=3A]]", "[::]"},
      {"[=3A", "[=3A", "[=3A"},
      {G(u8"誠::"), G(u8"誠[=3A]"), G(u8"誠::")},  // 誠 ends with 0x5C
      {"\x81::", "\x81::", "\x81::"},              // 0x81 ':' is one character
      {"\x81[=3A]", "\x81[=3A]", "\x81[=3A]"},      // 0x81 '[' is one character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeIndexTitle(c.title), c.stored) << U(c.title);
    IndexFile f;
    f.LocationUrl = "http://a/";
    f.LocationName = c.title;
    f.Links = {{"http://a/1.html", c.title}};
    const std::string text = f.ToText();
    EXPECT_NE(text.find("\r\nLOCATION_NAME=" + c.stored + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nhttp://a/1.html::" + c.stored + "\r\n"), std::string::npos) << text;
    IndexFile r;
    ASSERT_TRUE(r.Parse(text));
    EXPECT_EQ(r.LocationName, c.stored) << U(c.title);
    ASSERT_EQ(r.Links.size(), 1u);
    EXPECT_EQ(r.Links[0].title, c.linkTitle) << U(c.title);
  }
}

// Page texts never rewrite the list: a marker inside the page title or a link text reads
// back as text (its "[" written full-width), and a link whose URL the format cannot hold is
// left out and counted while every other link keeps its place.
TEST(IndexFile, PageTextsCannotRewriteTheList) {
  IndexFile f;
  f.LocationUrl = "http://book.example/?q=[HREFURL_BEGIN]&location_name=x";
  f.LocationName = G(u8"书[HREFURL_BEGIN]名[HEADER_END]");
  f.Links = {
      {"http://book.example/1.html", G(u8"第1章[HREFURL_END]")},
      {"http://[::1]/2.html", G(u8"IPv6")},                      // "::" in the URL
      {"http://book.example/3.html", G(u8"[FIXTEXT_BEGIN]第3章")},
      {"http://book.example/[HREFURL_END]", "marker"},            // a marker in the URL
      {std::string("http://book.example/5") + '\0' + "x", "nul"},  // NUL
      {"http://book.example/6\r\n[HEADER_BEGIN]", "break"},     // a line break
      {" http://book.example/7.html", "blank"},                   // trimmed away
      {"http://book.example/8\x81", "half"},                     // ends in half a character
      {"http://book.example/9:", "colon"},                        // ":::" would split early
      {"http://book.example/9.html", G(u8"第9章 [HEADER_BEGIN]") + std::string(1, '\0') + G(u8"尾")},
  };
  std::size_t leftOut = 99;
  const std::string text = f.ToText(&leftOut);
  EXPECT_EQ(leftOut, 7u);
  EXPECT_NE(text.find("HREFURL_NUMBER=3\r\n"), std::string::npos) << text;

  IndexFile r;
  ASSERT_TRUE(r.Parse(text));
  EXPECT_EQ(r.LocationUrl, "http://book.example/?q=%5BHREFURL_BEGIN]&location_name%3Dx");
  EXPECT_EQ(U(r.LocationName), "书［HREFURL_BEGIN]名［HEADER_END]");
  std::vector<IndexLink> links = {
      {"http://book.example/1.html", G(u8"第1章［HREFURL_END]")},
      {"http://book.example/3.html", G(u8"［FIXTEXT_BEGIN]第3章")},
      {"http://book.example/9.html", G(u8"第9章 ［HEADER_BEGIN]尾")},
  };
  EXPECT_EQ(r.Links, links) << Dump(r);
}

TEST(IndexFile, ReaderCases) {
  struct Case {
    const char* what;
    std::string text;
    std::string want;  // Dump of the result, UTF-8
  } cases[] = {
      {"lower-case keys are keys",
       "[HEADER_BEGIN]\r\nlocation_url= http://a/ \r\nLocation_Name=T\r\n[HEADER_END]\r\n", "url=http://a/ name=T"},
      {"lower-case markers are not markers",
       "[header_begin]\r\nLOCATION_URL=http://a/\r\n[header_end]\r\n[hrefurl_begin]\r\nu::t\r\n[hrefurl_end]\r\n",
       "url= name="},
      {"a line without :: is URL and title",
       "[HREFURL_BEGIN]\r\nhttp://a/1.html\r\nhttp://a/2.html::two\r\n[HREFURL_END]\r\n",
       "url= name= | http://a/1.html -> http://a/1.html | http://a/2.html -> two"},
      {"a URL with :: is cut at the first",
       "[HREFURL_BEGIN]\r\nhttp://[::1]/x::t\r\n[HREFURL_END]", "url= name= | http://[ -> 1]/x::t"},
      {"no header section", "[HREFURL_BEGIN]\r\nu::t\r\n[HREFURL_END]\r\nLOCATION_URL=http://a/\r\n",
       "url= name= | u -> t"},
      {"no links section", "[HEADER_BEGIN]\r\nLOCATION_URL=http://a/\r\n[HEADER_END]\r\n[HREFURL_BEGIN]\r\nu::t\r\n",
       "url=http://a/ name="},
      {"the lines count, not HREFURL_NUMBER",
       "[HEADER_BEGIN]\r\nHREFURL_NUMBER=7\r\n[HEADER_END]\r\n[HREFURL_BEGIN]\r\na::1\r\nb::2\r\n[HREFURL_END]\r\n",
       "url= name= | a -> 1 | b -> 2"},
      {"the page title keeps its escape, a link title's is turned back",
       "[HEADER_BEGIN]\r\nLOCATION_NAME=A[=3A]B\r\n[HEADER_END]\r\n[HREFURL_BEGIN]\r\nu::A[=3A]B\r\n[HREFURL_END]",
       "url= name=A[=3A]B | u -> A::B"},
      {"sections in any order, blank lines dropped, LF line ends",
       "junk\n[HREFURL_BEGIN]\n\na::1  \n\r\n   \nb::[=3A][=3A]\n[HREFURL_END]\n[HEADER_BEGIN]\nLOCATION_NAME=N\n[HEADER_END]",
       "url= name=N | a -> 1 | b -> ::::"},
      {"empty text", "", "url= name="},
      {"end marker before begin marker", "[HREFURL_END]\r\n[HREFURL_BEGIN]\r\na::b\r\n", "url= name="},
  };
  for (const auto& c : cases) {
    IndexFile f;
    f.Links = {{"old", "old"}};
    ASSERT_TRUE(f.Parse(c.text)) << c.what;
    EXPECT_EQ(Dump(f), c.want) << c.what;
  }
}

TEST(IndexFile, DamagedAndHugeInputsFailCleanly) {
  IndexFile f;
  f.LocationUrl = "kept";
  f.Links = {{"u", "t"}};
  const IndexFile before = f;
  auto unchanged = [&] {
    EXPECT_EQ(Dump(f), Dump(before));
  };
  // A line longer than the limit.
  std::string longLine = "[HREFURL_BEGIN]\r\nhttp://a/::" + std::string(kMaxIndexLineBytes, 'x') + "\r\n[HREFURL_END]";
  plat::Status parsed = f.Parse(longLine);
  EXPECT_FALSE(parsed);
  EXPECT_EQ(parsed.Error(), G(u8"有一行过长。"));
  unchanged();
  // Just within the limit is fine.
  ASSERT_TRUE(IndexFile().Parse("a::" + std::string(kMaxIndexLineBytes - 3, 'x')));
  // More links than the limit.
  std::string many = "[HREFURL_BEGIN]\n";
  for (std::size_t i = 0; i <= kMaxIndexLines; ++i) many += "u\n";
  many += "[HREFURL_END]";
  parsed = f.Parse(many);
  EXPECT_FALSE(parsed);
  EXPECT_EQ(parsed.Error(), G(u8"行数过多。"));
  unchanged();
  // Binary garbage is no index file, but no failure either: no sections, no links.
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  IndexFile g;
  EXPECT_TRUE(g.Parse(garbage));
  // A file larger than the limit is not read at all; a missing file fails.
  plat::fs::TempDir dir;
  std::string big = dir.Join("big.index");
  qt_test::WriteAll(big, "[HEADER_BEGIN]");
  ASSERT_EQ(::truncate(plat::fs::OsPath(big).c_str(), static_cast<off_t>(kMaxIndexFileBytes + 1)), 0);
  plat::Status loaded = f.Load(big);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(loaded.Error(), G(u8"文件过大。"));
  loaded = f.Load(dir.Join("missing.index"));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(loaded.Error(), G(u8"文件不存在。"));
  unchanged();
}

TEST(IndexFile, SectionsAndLinesForTheTextProjectForm) {
  const std::string text = G(
      u8"[HEADER_BEGIN]\r\nBOOK_NAME= 长夜 \r\nbook_author=某人\r\n[HEADER_END]\r\n"
      u8"[FIXTEXT_BEGIN]\r\nFIXTEXT=1\r\nFIX=101::1::2::a::b::c:: ::3\r\n\r\n[FIXTEXT_END]\r\n"
      u8"[HREFURL_BEGIN]\r\n第1章::http://a/1::1.txt\r\n[HREFURL_END]\r\n");
  IndexSections s;
  ASSERT_TRUE(s.Parse(text));
  EXPECT_EQ(U(s.HeaderValue("BOOK_NAME=")), "长夜");
  EXPECT_EQ(U(s.HeaderValue("BOOK_AUTHOR=")), "某人");
  EXPECT_EQ(s.HeaderValue("PRODUCERS="), "");
  std::vector<std::string> fix, links;
  ASSERT_TRUE(SplitIndexLines(s.fixText, fix));
  ASSERT_EQ(fix.size(), 2u);
  EXPECT_EQ(fix[1], "FIX=101::1::2::a::b::c:: ::3");
  ASSERT_TRUE(SplitIndexLines(s.links, links));
  EXPECT_EQ(links, std::vector<std::string>{G(u8"第1章::http://a/1::1.txt")});
  std::string many(2 * (kMaxIndexLines + 1), '\n');
  for (std::size_t i = 0; i < many.size(); i += 2) many[i] = 'x';
  std::vector<std::string> out = {"kept"};
  EXPECT_FALSE(SplitIndexLines(many, out));
  EXPECT_EQ(out, std::vector<std::string>{"kept"});
}

// The file is read as text: a zero byte ends it, wherever it stands.
TEST(IndexFile, AZeroByteEndsTheFile) {
  using namespace std::string_literals;
  const std::string head = "[HEADER_BEGIN]\r\nLOCATION_URL=http://a/\r\n[HEADER_END]\r\n"s;
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  } cases[] = {
      {"after the end marker", head + "[HREFURL_BEGIN]\r\nu::t\r\n[HREFURL_END]\r\n\0garbage"s,
       "url=http://a/ name= | u -> t"},
      {"inside the link section: it loses its end marker",
       head + "[HREFURL_BEGIN]\r\nu::t\r\n\0v::w\r\n[HREFURL_END]\r\n"s, "url=http://a/ name="},
      {"at the start", "\0"s + head, "url= name="},
  };
  plat::fs::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Join("x.index");
    qt_test::WriteAll(path, c.text);
    IndexFile f;
    ASSERT_TRUE(f.Load(path)) << c.what;
    EXPECT_EQ(Dump(f), c.want) << c.what;
    std::string text;
    ASSERT_TRUE(ReadIndexFileText(path, text)) << c.what;
    EXPECT_EQ(text.find('\0'), std::string::npos) << c.what;
  }
}
