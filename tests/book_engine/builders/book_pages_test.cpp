/*
 * Checks the HTML page builders by searching the strings they return for fragments, so the tests
 * pin the details that matter and leave the rest of the markup free to change. The pages are built
 * in memory from settings and chapter lists made in each test.
 */
#include <gtest/gtest.h>

#include "book_engine/builders/book_clock.h"
#include "book_engine/builders/book_pages.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;

namespace {
// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}
}  // namespace

// The number holds blue in its high byte and red in its low byte, the reverse of the HTML order:
// 0xC87800 is blue C8, green 78, red 00, giving #0078C8.
TEST(BookPages, HtmlColours) {
  struct Case { int color; const char* want; } cases[] = {
      {0x0000FF, "#FF0000"}, {0, "#000000"}, {0xEDFFFF, "#FFFFED"}, {0xC87800, "#0078C8"}};
  for (const auto& c : cases) EXPECT_EQ(FormatHtmlColor(c.color), c.want);
}

TEST(BookPages, HeadCarriesStyleParameters) {
  PageStyle style{"13pt", "#112233", "#445566"};
  std::string head = BuildPageHead(G(u8"书"), style);
  EXPECT_EQ(head.find("<HTML><HEAD><TITLE>Quillo ruzoz - " + G(u8"书") + "</TITLE>"), 0u);
  EXPECT_NE(head.find("CHARSET=gb2312"), std::string::npos);
  EXPECT_EQ(Count(head, "FONT-SIZE: 13pt"), 4u);  // BODY, P, TABLE and TD take the size
  EXPECT_NE(head.find("<BODY text=#112233 bgColor=#445566>"), std::string::npos);
  EXPECT_LT(head.find("</HEAD>"), head.find("<style>"));
}

TEST(BookPages, ContentsPageRowsOfThree) {
  CBookSettings s;
  s.BookTitle = "B";
  ChapterList chapters(4);
  for (int i = 0; i < 4; ++i) chapters[i].Title = "T" + std::to_string(i + 1);
  chapters[1].FileType = 10;  // every chapter of the list gets a cell
  std::string page = BuildChmIndexPage(s, chapters, PageStyle{});
  EXPECT_EQ(Count(page, "<tr>\r\n"), 2u);
  // Two rows of three make six cells; four chapters leave two, each filled with a non-breaking
  // space.
  EXPECT_EQ(Count(page, "&nbsp;"), 2u);
  EXPECT_NE(page.find("<a href=\"004.htm\">T4</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"002.htm\">T2</a>"), std::string::npos);
  // The closing tags take 14 characters and the line break 2, hence 16.
  EXPECT_EQ(page.substr(page.size() - 16), "</BODY></HTML>\r\n");
}

TEST(BookPages, AboutPageFillsTheDownloadAddress) {
  // The clock is global to the builders, so the last line resets it. The checks are EXPECT, not
  // ASSERT, so a failed one still reaches that reset.
  SetBookClock([] { return std::time_t(0); });
  CBookSettings s;
  s.LocationUrl = "http://example.test/book/";
  s.Producers = "<b>me</b>";  // inserted as it is
  std::string page = BuildAboutPage(s, PageStyle{});
  EXPECT_EQ(page.find("%DOWNLOAD_URL%"), std::string::npos);
  EXPECT_NE(page.find("<a href=http://example.test/book/>http://example.test/book/</a>"), std::string::npos);
  EXPECT_NE(page.find("<b>me</b>   <a href=mailto:"), std::string::npos);
  // With no address the link stays in the page, with an empty target and text.
  s.LocationUrl.clear();
  EXPECT_NE(BuildAboutPage(s, PageStyle{}).find("<a href=></a>"), std::string::npos);
  SetBookClock({});
}

// The footer and the links line point at the home page of the credits they are given.
TEST(BookPages, FooterAndTopLinksFollowTheCreditsHomePage) {
  MakerCredits credits = GetMakerCredits();
  credits.HomePageUrl = "http://home.example/";
  std::string footer = BuildPageFooter(credits), links = BuildTopLinks(credits);
  CBookSettings s;
  std::string index = BuildChmIndexPage(s, {}, PageStyle{}, credits), about = BuildAboutPage(s, PageStyle{}, credits);
  EXPECT_NE(footer.find("<a href=http://home.example/>"), std::string::npos) << footer;
  EXPECT_EQ(links.find("<div align=center><Table width=95% align=center border=0><tr><td><p align=left>"
                       "<a href=http://home.example/>Quillo ruzoz</a>"),
            0u)
      << links;
  // The index page must contain the whole links line and the about page the whole footer, exactly
  // as built from the same credits.
  EXPECT_NE(index.find(links), std::string::npos);
  EXPECT_NE(about.find(footer), std::string::npos);
}
