/*
 * Checks the two conversions between HTML and plain text, rule 186 one way and rule 187 the other.
 * Both run through the same engine helper as single rules, and the expected texts are exact down
 * to blanks and line breaks.
 */
#include <gtest/gtest.h>

#include "tests/book_engine/formatting/fix_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using fix_test::Apply;
using fix_test::R;
using qt_test::G;

// Line breaks in the source are dropped outside pre blocks; those in the result come from tags
// such as p, br, hr and tr. Decoded entities can form a tag that is then removed too: a&lt;b&gt;c
// turns into a<b>c and ends as ac.
TEST(HtmlToText, Cases) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"page", "<html><head><title>T</title></head><body><P>one</P><P>two</P></body></html>",
       "\r\none\r\n\r\ntwo\r\n"},
      {"escaped tag removed after unescaping", "a&lt;b&gt;c", "ac"},
      {"double escape", "x&amp;lt;y", "x<;y"},
      {"no tags: line breaks go", "a\r\nb\nc", "abc"},
      {"attributes", "<p class=x>a<br />b<hr size=1>c", "\r\na\r\nb\r\nc"},
      {"style and script", "<STYLE type=x>p{}</style>a<script>var x='<p>';</SCRIPT>b", "ab"},
      {"entities", "&nbsp;&quot;&pound;&yen;&#8220;&#8221;&#8212;&sect;&plusmn;&deg;",
       " \"" + G(u8"￡￥“”—§±°")},
      {"bare entities", "&amp &lt x", "& < x"},
      {"table cells", "<tr><td>a</td><td>b</td>", "\r\na b "},
      {"trims blanks and tabs", "  a \t\r\n\tb  ", "ab"},
      {"tag without end", "a<b", "a<b"},
      {"Chinese text kept", G(u8"<p>第一章 門</p>"), G(u8"\r\n第一章 門\r\n")},
  };
  for (const auto& c : cases) {
    auto o = Apply({R(186)}, c.in);
    EXPECT_EQ(o.text, c.out) << c.name << ": " << qt_test::ToHex(o.text);
  }
}

TEST(HtmlToText, PreformattedBlocks) {
  // Inside pre, the line break and the leading blanks stay, where other text would lose both.
  auto o = Apply({R(186)}, "<p>x</p><pre>  a\r\n  b</pre>y");
  EXPECT_EQ(o.text, "\r\nx\r\n  a\r\n  by");
  // Two blocks: both become copies of the first.
  o = Apply({R(186)}, "<pre>1\r\n2</pre>-<PRE>3</PRE>");
  EXPECT_EQ(o.text, "1\r\n2-1\r\n2");
}

TEST(TextToHtml, BuiltInHead) {
  auto o = Apply({R(187)}, "a\r\nb");
  EXPECT_EQ(o.changed, 1);
  const std::string& t = o.text;
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the page.
  EXPECT_EQ(t.rfind("<HTML><HEAD><TITLE>Quillo ruzoz - </TITLE>\r\n", 0), 0u);
  EXPECT_NE(t.find("<META http-equiv=Content-Type content=\"text/html; CHARSET=gb2312\">\r\n"), std::string::npos);
  EXPECT_NE(t.find(G(u8"P {\tTEXT-INDENT: 2em; FONT-FAMILY: \"宋体\"}\r\n")), std::string::npos);
  EXPECT_NE(t.find("A:hover {\tBACKGROUND-COLOR: #ffcccc; TEXT-DECORATION: underline}\r\n</style>\r\n"),
            std::string::npos);
  const std::string tail =
      "<BODY text=#000000 bgColor=#ffffed>\r\n<br>a\r\n<br>b</td></tr></table>\r\n\r\n</body>\r\n</html>\r\n";
  // With a shorter text the unsigned subtraction below would wrap around and substr would throw.
  ASSERT_GE(t.size(), tail.size());
  EXPECT_EQ(t.substr(t.size() - tail.size()), tail);
}

TEST(TextToHtml, HeadModeAndEscapes) {
  // The last argument 1 makes the rule use the given strings for the head and the end. A tab
  // becomes four &nbsp;, and the final line break opens one more, empty line with its own <br>.
  auto o = Apply({R(187, 0, 0, "<head>", "<table><tr><td>", "END", '/', 1)}, "a\t\"<b>&\r\n");
  EXPECT_EQ(o.text,
            "<head><table><tr><td><br>a&nbsp;&nbsp;&nbsp;&nbsp;&quot;&lt;b&gt;&amp;\r\n<br>"
            "</td></tr></table>\r\nEND\r\n</body>\r\n</html>\r\n");
}
