#include <gtest/gtest.h>

#include "downloader_core/page_links.h"
#include "tests/support/test_support.h"

using namespace dlcore;

using qt_test::G;

namespace dlcore {
void PrintTo(const PageLink& l, std::ostream* os) { *os << "{" << l.url << ", " << l.title << "}"; }
}  // namespace dlcore

namespace {
const std::string kBase = "http://host/book/index.htm";

std::vector<PageLink> Links(std::string_view page, const std::string& base = kBase) {
  std::vector<PageLink> out;
  ExtractLinks(page, base, out);
  return out;
}
}  // namespace

TEST(PageLinks, AnchorTable) {
  struct Case {
    std::string page;
    std::vector<PageLink> links;
  } cases[] = {
      {"<a href=chapter1.htm>Chapter 1</a>", {{"http://host/book/chapter1.htm", "Chapter 1"}}},
      {"<a href=\"chapter1.htm\">Chapter 1</a>", {{"http://host/book/chapter1.htm", "Chapter 1"}}},
      {"<a href='chapter1.htm'>Chapter 1</a>", {{"http://host/book/chapter1.htm", "Chapter 1"}}},
      {"<A HREF = \"chapter1.htm\">Chapter 1</A>", {{"http://host/book/chapter1.htm", "Chapter 1"}}},
      {"<a href=\"/top.htm\" target=_blank>Top</a>", {{"http://host/top.htm", "Top"}}},
      {"<a href=\"http://other/x.htm\">X</a>", {{"http://other/x.htm", "X"}}},
      // Script addresses.
      {"<a href=\"javascript:window.open('c12.htm')\">C12</a>", {{"http://host/book/c12.htm", "C12"}}},
      {"<a href=\"javascript:window.open('c12.htm','w')\">C12</a>", {{"http://host/book/c12.htm", "C12"}}},
      {"<a href=\"javascript:window.open('c12.htm', 'w', 'x')\">C12</a>", {{"http://host/book/c12.htm", "C12"}}},
      {"<a href=\"javascript:window.external.AddFavorite('x')\">Fav</a>", {}},
      {"<a href=\"JavaScript:Window.External.AddFavorite('x')\">Fav</a>", {}},
      {"<a href=\"javascript:gotopage(45)\">Page 45</a>", {{"javascript:gotopage(45)", "Page 45"}}},
      // The value ends at its first blank; values of fewer than two characters are dropped.
      {"<a href=\"my chapter.htm\">Mine</a>", {{"http://host/book/my", "Mine"}}},
      {"<a href=\"#\">Top</a><a href=\"\">None</a><a href=x>X</a>", {}},
      {"<a href=\"" + G(u8"书") + "\">Book</a>", {}},  // one character
      {"<a href=\"" + G(u8"书名") + "\">Book</a>", {{"http://host/book/" + G(u8"书名"), "Book"}}},
      // Blanks around "=" are the tag's, not the value's.
      {"<a href=\n  \"c1.htm\">One</a>", {{"http://host/book/c1.htm", "One"}}},
      // Titles: tags removed, line breaks removed, an image alone gives an empty title.
      {"<a href=c1.htm>Chapter\r\n1</a>", {{"http://host/book/c1.htm", "Chapter1"}}},
      {"<a href=c1.htm><img src=c1.png></a>", {{"http://host/book/c1.htm", ""}}},
      {"<a href=c1.htm> <b>Bold</b> text </a>", {{"http://host/book/c1.htm", "Bold text"}}},
      // 'area' starts with "a" too; a document order list keeps duplicates.
      {"<area href=map.htm><a href=c1.htm>One</a><a href=c1.htm>One</a>",
       {{"http://host/book/map.htm", ""}, {"http://host/book/c1.htm", "One"}, {"http://host/book/c1.htm", "One"}}},
      // The last anchor without an href ends the extraction; the links before it stay.
      {"<a href=c1.htm>One</a><a name=end>End</a>", {{"http://host/book/c1.htm", "One"}}},
      // An "=" after the tag's end is not the tag's.
      {"<a href>Bare</a> x=1", {}},
      // Without an "=" in the tag the text after "href" is no value: its blank ends it.
      {"<a name=x>no href here</a>", {}},
      {"<a name=x>see href\nnext</a>", {}},
      {"<a title=\"x\" href=\"c1.htm\">One</a><a name=y>href c2.htm</a>", {{"http://host/book/c1.htm", "One"}}},
      // An unclosed anchor's title ends where the next anchor begins.
      {"<a href=c1.htm>One<a href=c2.htm>Two</a>",
       {{"http://host/book/c1.htm", "One"}, {"http://host/book/c2.htm", "Two"}}},
      {"<a href=c1.htm>Rest of the page", {{"http://host/book/c1.htm", "Rest of the page"}}},
      {"<a href=\"c1.htm\"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Links(c.page), c.links) << c.page;
}

// "a", "h", "r", "e", "f" and ">" pieces of markup hidden in the second bytes of two-byte
// characters are no markup: 0xB0 0x61 is one character whose second byte is 'a'.
TEST(PageLinks, MarkupNeverMatchesSecondBytes) {
  const std::string lead = "\xB0";
  // "<" + lead + "a" is a "<" followed by one two-byte character, not "<a".
  EXPECT_TRUE(Links("<" + lead + "a href=c1.htm>X</a>").empty());
  // The "href" inside "\xB0h" + "ref" is not an href.
  EXPECT_TRUE(Links("<a \xB0href=c1.htm>X</a>").empty());
  // A title's "a>" inside a character does not end the title.
  auto links = Links("<a href=c1.htm>" + lead + "a>Z</a>");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].title, lead + "a>Z");
  // A lone lead byte at the very end.
  EXPECT_EQ(Links("<a href=c1.htm>One</a>\xB0").size(), 1u);
}

TEST(PageLinks, UnclosedTitleIsBounded) {
  const std::string rest(kMaxLinkTitleScan * 2, 'x');
  auto links = Links("<a href=c1.htm>" + rest);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].title.size(), kMaxLinkTitleScan);
  // The bound never splits a two-byte character.
  std::string wide;
  for (std::size_t i = 0; i < kMaxLinkTitleScan; ++i) wide += G(u8"书");
  links = Links("<a href=c1.htm>x" + wide);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].title.size(), kMaxLinkTitleScan - 1);
}

TEST(PageLinks, TitleTable) {
  struct Case {
    std::string page, title;
  } cases[] = {
      {"<html><body>No title</body></html>", ""},
      {"<TITLE>My Book</TITLE>", "My Book"},
      {"<head><title lang=zh> " + G(u8"我的书") + " </title>", " " + G(u8"我的书") + " "},
      {"<title>Open to the end", "Open to the end"},
      {"<title", ""},
      {"<title>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPageTitle(c.page), c.title) << c.page;
}

TEST(PageLinks, StripHtmlTagsTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"  <b>bold</b> and <i>italic</i>  ", "bold and italic"},
      {"two\r\nlines", "twolines"},
      {"cut <here", "cut"},
      {"<img src=x.png>", ""},
      {"a > b", "a > b"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripHtmlTags(c.in), c.out) << c.in;
}

TEST(PageLinks, ScriptSourcesInPageOrderMadeAbsolute) {
  const struct {
    const char* page;
    std::vector<std::string> sources;
  } cases[] = {
      {"<script src=/content/1/12.txt></script>", {"http://b.test/content/1/12.txt"}},
      {"<SCRIPT src='/content/1/12.txt'></SCRIPT>", {"http://b.test/content/1/12.txt"}},
      {"<script src=\"/content/1/12.txt\" type=x></script>", {"http://b.test/content/1/12.txt"}},
      {"<script src=\"/a b.js\"></script>", {"http://b.test/a"}},  // a blank ends the value
      {"<script type=x>var a;</script><script src=x.js>", {"http://b.test/dir/x.js"}},
      {"<script src=1></script><script src=  ab.txt ></script>", {"http://b.test/dir/ab.txt"}},
      {"<script>no blank</script>", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindScriptSources(c.page, "http://b.test/dir/page.htm"), c.sources) << c.page;
  }
  EXPECT_EQ(GetTagAttribute("img SRC = 'a.png'", "src"), "a.png");
  EXPECT_EQ(GetTagAttribute("img alt=x", "src"), "");
  EXPECT_EQ(GetTagAttribute("img src", "src"), "");
}
