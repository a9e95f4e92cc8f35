// The two help pages that ship beside the programs: GBK text that says so, Chinese, and
// every picture they show is there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "tests/support/test_support.h"

using qt_test::G;

namespace {

TEST(HelpPagesTest, GbkPagesWithTheirPictures) {
  // The folder from the environment (the test's main sets it), not from a literal: GCC 12
  // misjudged the copy of a literal of some lengths (some checkout paths) into the sum.
  const std::string dir = std::string(std::getenv("QUILLO_SOURCE_DIR")) + "/resources/help/";
  for (const char8_t* name : {u8"使用说明.htm", u8"QuilloGet使用说明.htm"}) {
    const std::string page = G(name);
    SCOPED_TRACE(qt_test::U(page));
    const std::string bytes = qt_test::ReadAll(dir + page);
    // GBK through and through: the text goes to UTF-8 and back unchanged, and says its charset.
    const std::string utf8 = plat::text::GbkToUtf8(bytes);
    EXPECT_EQ(plat::text::Utf8ToGbk(utf8), bytes);
    EXPECT_NE(bytes.find("charset=gbk"), std::string::npos);
    EXPECT_NE(utf8.find("使用说明"), std::string::npos);
    // Every picture the page shows is beside it (a plain scan: GCC 12 under the sanitizers
    // warns inside <regex>'s own code).
    int pictures = 0;
    const std::string img = "<img src=\"";
    for (std::size_t at = bytes.find(img); at != std::string::npos; at = bytes.find(img, at), ++pictures) {
      at += img.size();
      const std::string picture = bytes.substr(at, bytes.find('"', at) - at);
      EXPECT_TRUE(plat::fs::IsRegularFile(dir + picture)) << picture;
    }
    EXPECT_GE(pictures, 3);
  }
}

}  // namespace
