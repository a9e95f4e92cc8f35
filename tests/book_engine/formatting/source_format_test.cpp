#include <gtest/gtest.h>

#include "tests/book_engine/formatting/conv_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using conv_test::Apply;
using conv_test::Rule;
using qt_test::G;
using qt_test::U;

namespace {

std::string Format(std::string_view text) {
  auto o = Apply(Rule(185), text);
  EXPECT_EQ(o.changed, 1);
  return o.text;
}

}  // namespace

TEST(SourceFormatRule, BracesAndIndentation) {
  struct Case { std::string in, out; } cases[] = {
      {"if(a){b;}", "if(a)\r\n{\r\n\tb;\r\n}"},
      {"if(a){\r\nb;\r\n}", "if(a)\r\n{\r\n\tb;\r\n}"},
      {"f(){if(x){y;}z;}", "f()\r\n{\r\n\tif(x)\r\n\t{\r\n\t\ty;\r\n\t}\r\n\tz;\r\n}"},
      // Blanks at both ends of every line go first.
      {"  a;  \r\n\t{ b; }  ", "a;\r\n{\r\n\tb; \r\n}"},
      // Braces inside strings and comments change nothing.
      {"x=\"{\";", "x=\"{\";"},
      {"x='}';", "x='}';"},
      {"/* { */x;", "/* { */x;"},
      {"a; // {\r\nb;", "a; // {\r\nb;"},
      {"s=\"a\\\"{\";", "s=\"a\\\"{\";"},  // an escaped quote does not end the string
      // A statement over two lines gets one more tab; a line opening a block does not.
      {"x = a +\r\nb;", "x = a +\r\n\tb;"},
      {"if(a)\r\n{\r\nb;\r\n}", "if(a)\r\n{\r\n\tb;\r\n}"},
      {"x(1, // c\r\n2);", "x(1, // c\r\n\t2);"},
      // "*/" outside a comment is plain code.
      {"a */ b;\r\nc;", "a */ b;\r\nc;"},
      // The first line is never indented, even when it begins with "}".
      {"}\r\nx;", "}\r\nx;"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.in), c.out) << c.in;
}

TEST(SourceFormatRule, LoneBreaksTerminateAndBecomeCrLf) {
  struct Case { std::string in, out; } cases[] = {
      {"a;\nb;", "a;\r\nb;"},
      {"a;\rb;", "a;\r\nb;"},
      {"f(){\nx;\n}\n", "f()\r\n{\r\n\tx;\r\n}\r\n"},
      {"a +\nb;\r", "a +\r\n\tb;\r\n"},
      {"\n\r\n\r", "\r\n\r\n\r\n"},
      {"/* x\n", "/* x\n"},  // a comment is copied as it stands
      {"\"unterminated\n{", "\"unterminated\r\n{"},  // the last pass rewrites every break
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.in), c.out) << qt_test::ToHex(c.in);
}

TEST(SourceFormatRule, SecondBytesAreNotCode) {
  // 誠 ends in 0x5C ('\\'): it escapes nothing, so the string ends at the quote after it.
  std::string in = "s=\"" + G(u8"誠") + "\";{x;}";
  EXPECT_EQ(U(Format(in)), U("s=\"" + G(u8"誠") + "\";\r\n{\r\n\tx;\r\n}"));
  // 81 7B ends in '{': a line ending in it still continues on the next line.
  EXPECT_EQ(Format("a = \x81\x7B\r\nb;"), "a = \x81\x7B\r\n\tb;");
}

TEST(SourceFormatRule, UnbalancedBracesEnd) {
  EXPECT_EQ(Format("}}x;{"), "}\r\n}\r\nx;\r\n{");
  EXPECT_EQ(Format("{{{"), "{\r\n\t{\r\n\t\t{");
}

TEST(SourceFormatRule, IndentDepthIsCapped) {
  // Each "{" opens a line indented by its depth, up to kMaxCodeIndent tabs: 30 KB of "{"
  // once grew to 450 MB. The output now grows with the input, not its square.
  std::string in(30000, '{');
  std::string out = Format(in);
  EXPECT_EQ(out.substr(0, 12), "{\r\n\t{\r\n\t\t{\r\n");
  std::string deep = "\r\n" + std::string(kMaxCodeIndent, '\t') + "{";
  EXPECT_EQ(out.substr(out.size() - deep.size()), deep);
  EXPECT_EQ(out.size(), 30000u + 2u * 29999u + (kMaxCodeIndent * (kMaxCodeIndent + 1u)) / 2u +
                            (29999u - kMaxCodeIndent) * kMaxCodeIndent);
}
