/*
 * Holds one replaceable time source behind a mutex and turns a time value into local-time GBK
 * text. The two formatters never read that source, so a caller can take the time once and pass it
 * to both.
 */
#include "book_engine/builders/book_clock.h"

#include <cstdio>
#include <mutex>

#include "platform/text/codepage.h"

namespace book {

namespace {
std::mutex g_mutex;
BookClock g_clock;
}  // namespace

void SetBookClock(BookClock clock) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_clock = std::move(clock);
}

std::time_t BookNow() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The clock runs with the lock held, so it must not call BookNow or SetBookClock itself.
  return g_clock ? g_clock() : std::time(nullptr);
}

std::string FormatBookDate(std::time_t t) {
  static const std::string y = plat::text::Utf8ToGbk("年"), m = plat::text::Utf8ToGbk("月"),
                           d = plat::text::Utf8ToGbk("日");
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%s%02d%s%02d%s", tm.tm_year + 1900, y.c_str(), tm.tm_mon + 1, m.c_str(),
                tm.tm_mday, d.c_str());
  return buf;
}

std::string FormatBookTime(std::time_t t) {
  static const std::string am = plat::text::Utf8ToGbk("上午"), pm = plat::text::Utf8ToGbk("下午");
  std::tm tm{};
  localtime_r(&t, &tm);
  // Hours 0 and 12 both show as 12: 00:05:09 becomes 12:05:09 with the morning word, 13:05:09
  // becomes 1:05:09 with the afternoon word.
  int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", hour12, tm.tm_min, tm.tm_sec, (tm.tm_hour < 12 ? am : pm).c_str());
  return buf;
}

}  // namespace book
