// printf-style formatting into a std::string of the whole length: the formats are GBK texts
// (a GBK character never holds a '%' byte), std::string arguments stand for "%s" as they
// are, and nothing is cut short.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

namespace plat::text {

namespace format_detail {
template <typename T>
auto Arg(const T& value) {
  if constexpr (std::is_same_v<T, std::string>)
    return value.c_str();
  else
    return value;
}
}  // namespace format_detail

template <typename... A>
std::string Format(const std::string& format, const A&... args) {
  const int n = std::snprintf(nullptr, 0, format.c_str(), format_detail::Arg(args)...);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), format_detail::Arg(args)...);
  out.pop_back();
  return out;
}

}  // namespace plat::text
