// The maker's web home page: one setting for every place that names it (the about pages
// of the books, the maker credits of JAR books, the main window's home-page command).
#pragma once

#include <string>

namespace book {

inline constexpr const char* kDefaultHomePageUrl = "http://localhost/";
inline constexpr const char* kDefaultHomeHost = "localhost";  // the host of kDefaultHomePageUrl

// The address in use: kDefaultHomePageUrl unless a program sets another at start-up.
extern std::string g_HomePageUrl;

}  // namespace book
