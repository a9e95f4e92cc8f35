// The clock whose date and time generated books carry, and its user-locale forms.
// Tests set the clock; everything else reads the system time through it.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace book {

using BookClock = std::function<std::time_t()>;
void SetBookClock(BookClock clock);  // an empty function restores the system clock
std::time_t BookNow();

// "yyyy年MM月dd日" (GBK).
std::string FormatBookDate(std::time_t t);
// "h:mm:ss tt" with the Chinese morning/afternoon designator (GBK).
std::string FormatBookTime(std::time_t t);

}  // namespace book
