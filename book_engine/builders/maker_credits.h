// The maker's credit texts that generated books carry (GBK). They are configuration: one
// place holds their values.
#pragma once

#include <string>

namespace book {

struct MakerCredits {
  std::string CreditLine;    // who made the software
  std::string Email;         // the maker's contact address
  std::string HomePageUrl;   // the maker's home page
  std::string HomeHost;      // host of the maker's home page
  std::string Location;      // home town, country and year
  std::string ProductName;   // product name of the maker's software
  std::string AuthorNick;    // the author's nickname
  std::string HomeTown;      // home town alone
  std::string LogoImageUrl;  // banner images of the book pages
  std::string BannerMovieUrl;
};

const MakerCredits& GetMakerCredits();

}  // namespace book
