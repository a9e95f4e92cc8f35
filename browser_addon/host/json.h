// A small strict JSON reader and writer for the native messages (RFC 8259; texts in UTF-8,
// "\u" escapes decoded, a lone surrogate read as U+FFFD). Nesting is bounded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qujarget::host {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;                                 // String, UTF-8
  std::vector<Json> items;                          // Array
  // Object: names and values in order (two lists: a pair cannot hold the incomplete Json).
  std::vector<std::string> names;
  std::vector<Json> values;

  // The member's value (the first of duplicates), or null.
  const Json* Get(std::string_view key) const;
  // The member when it is a string.
  const std::string* GetString(std::string_view key) const;
};

inline constexpr int kMaxJsonDepth = 32;

// The value of the whole text (white space around it allowed); nullopt with *error set (the
// user's words, UTF-8) when the text is not one well-formed JSON value.
std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr);

// A JSON string literal of UTF-8 text (control characters escaped).
std::string JsonQuote(std::string_view utf8);

}  // namespace qujarget::host
