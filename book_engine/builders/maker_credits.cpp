/*
 * Builds the credit texts once, on the first call, and gives callers a reference to that one
 * constant object, with the Chinese texts converted to GBK.
 */
#include "book_engine/builders/maker_credits.h"

#include "book_engine/settings/home_page.h"
#include "platform/text/codepage.h"

namespace book {

const MakerCredits& GetMakerCredits() {
  static const MakerCredits credits = [] {
    auto g = [](const char* utf8) { return plat::text::Utf8ToGbk(utf8); };
    MakerCredits c;
    c.CreditLine = g("本书由 QuilloJar 电子书制作工具生成");
    c.Email = "quillo@localhost";
    c.HomePageUrl = kDefaultHomePageUrl;
    c.HomeHost = kDefaultHomeHost;
    c.Location = g("Quillo 工作室 中国 2026");
    c.ProductName = "QuilloJar";
    c.AuthorNick = g("Quillo 团队");
    c.HomeTown = g("中国");
    // The file name is appended directly, so the home page address must end in a slash.
    c.LogoImageUrl = std::string(kDefaultHomePageUrl) + "logo.gif";
    c.BannerMovieUrl = std::string(kDefaultHomePageUrl) + "logo.swf";
    return c;
  }();
  return credits;
}

}  // namespace book
