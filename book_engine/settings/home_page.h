// The maker's web home page: one address for every place that names it (the about pages
// of the books, the maker credits of JAR books, the main window's home-page command).
#pragma once

namespace book {

inline constexpr const char* kDefaultHomePageUrl = "http://localhost/";
inline constexpr const char* kDefaultHomeHost = "localhost";  // the host of kDefaultHomePageUrl

}  // namespace book
