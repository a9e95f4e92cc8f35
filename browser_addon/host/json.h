// A small strict JSON reader and writer for the native messages (RFC 8259; texts in UTF-8,
// "\u" escapes decoded, a lone surrogate read as U+FFFD). Nesting is bounded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qujarget::host {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;                                 // String, UTF-8
  std::vector<Json> items;                          // Array
  std::vector<std::pair<std::string, Json>> members;  // Object, in order

  // The member's value (the first of duplicates), or null.
  const Json* Get(std::string_view key) const;
  // The member when it is a string.
  const std::string* GetString(std::string_view key) const;
};

inline constexpr int kMaxJsonDepth = 32;

// The value of the whole text (white space around it allowed); nullopt with *error set when
// the text is not one well-formed JSON value.
std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr);

// A JSON string literal of UTF-8 text (control characters escaped).
std::string JsonQuote(std::string_view utf8);

}  // namespace qujarget::host
