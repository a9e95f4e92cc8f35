/*
 * Defines the one global string that starts as the default address.
 */
#include "book_engine/settings/home_page.h"

namespace book {

std::string g_HomePageUrl = kDefaultHomePageUrl;

}  // namespace book
