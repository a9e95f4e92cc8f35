/*
 * Turns a JSON text into a tree of Json values and quotes strings for JSON output. Parser is a
 * recursive-descent reader with one cursor, i_, that only moves forward: Value looks at the next
 * character and picks the method for it, and Object and Array call Value again for what they
 * contain. A false from any value ends the whole parse, and Document then reports the byte offset
 * reached.
 */
#include "browser_addon/host/json.h"

#include <cstdlib>

#include "platform/text/codepage.h"

namespace qujarget::host {

// names and values run in parallel, so an index into one fits the other. With a duplicate key the
// first one wins. The pointer leads into this object's values and must not outlive them.
const Json* Json::Get(std::string_view key) const {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) return &values[i];
  return nullptr;
}

const std::string* Json::GetString(std::string_view key) const {
  const Json* v = Get(key);
  return v && v->kind == Kind::String ? &v->text : nullptr;
}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  std::optional<Json> Document(std::string* error) {
    Json v;
    Space();
    // Anything but white space after the first value is an error too, so "{} x" is refused.
    if (!Value(v, 0) || (Space(), i_ != t_.size())) {
      if (error) *error = "消息不是有效的 JSON (第 " + std::to_string(i_) + " 字节处有错)。";
      return std::nullopt;
    }
    return v;
  }

 private:
  void Space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r' || t_[i_] == '\n')) ++i_;
  }
  // Skips white space first, so callers need not do so before a punctuation mark.
  bool Eat(char c) {
    Space();
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  bool Value(Json& v, int depth) {
    Space();
    // The depth limit bounds the recursion, so deeply nested input fails instead of exhausting the
    // stack.
    if (i_ >= t_.size() || depth > kMaxJsonDepth) return false;
    switch (t_[i_]) {
      case '{': return Object(v, depth);
      case '[': return Array(v, depth);
      case '"': v.kind = Json::Kind::String; return String(v.text);
      case 't': v.kind = Json::Kind::Bool; v.boolean = true; return Word("true");
      case 'f': v.kind = Json::Kind::Bool; return Word("false");
      case 'n': return Word("null");
      default: return Number(v);
    }
  }

  bool Object(Json& v, int depth) {
    v.kind = Json::Kind::Object;
    ++i_;
    if (Eat('}')) return true;
    // The empty object was dealt with above, so a comma must be followed by another key, and
    // {"a":1,} fails.
    do {
      Space();
      std::string key;
      if (i_ >= t_.size() || t_[i_] != '"' || !String(key) || !Eat(':')) return false;
      Json member;
      if (!Value(member, depth + 1)) return false;
      v.names.push_back(std::move(key));
      v.values.push_back(std::move(member));
    } while (Eat(','));
    return Eat('}');
  }

  bool Array(Json& v, int depth) {
    v.kind = Json::Kind::Array;
    ++i_;
    if (Eat(']')) return true;
    do {
      Json item;
      if (!Value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
    } while (Eat(','));
    return Eat(']');
  }

  bool Number(Json& v) {
    const std::size_t start = i_;
    if (i_ < t_.size() && t_[i_] == '-') ++i_;
    auto digits = [&] {
      const std::size_t from = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      return i_ > from;
    };
    // A leading zero stands alone: in "01" the number ends after the "0", and the caller then
    // fails on the "1".
    if (i_ < t_.size() && t_[i_] == '0') ++i_;
    else if (!digits()) return false;
    if (i_ < t_.size() && t_[i_] == '.' && (++i_, !digits())) return false;
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      if (!digits()) return false;
    }
    v.kind = Json::Kind::Number;
    // strtod needs a terminated string, which a piece of a string_view is not.
    v.number = std::strtod(std::string(t_.substr(start, i_ - start)).c_str(), nullptr);
    return true;
  }

  bool Hex4(unsigned& out) {
    if (t_.size() - i_ < 4) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t_[i_++];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= c - '0';
      else if (c >= 'a' && c <= 'f') out |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') out |= c - 'A' + 10;
      else return false;
    }
    return true;
  }

  // Expects the cursor on the opening quote and leaves it after the closing one; a text that ends
  // earlier gives false.
  bool String(std::string& out) {
    ++i_;  // the opening quote
    std::u16string units;  // escapes collect here, so that surrogate pairs join
    auto flush = [&] {
      if (!units.empty()) out += plat::text::Utf16ToUtf8(units);
      units.clear();
    };
    while (i_ < t_.size()) {
      const char c = t_[i_++];
      if (c == '"') {
        flush();
        return true;
      }
      // JSON requires control characters to be escaped. The cast keeps bytes from 0x80 up from
      // counting as negative and being refused.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        flush();
        out.push_back(c);
        continue;
      }
      if (i_ >= t_.size()) return false;
      const char e = t_[i_++];
      unsigned u = 0;
      switch (e) {
        case '"': case '\\': case '/': flush(); out.push_back(e); break;
        case 'b': flush(); out.push_back('\b'); break;
        case 'f': flush(); out.push_back('\f'); break;
        case 'n': flush(); out.push_back('\n'); break;
        case 'r': flush(); out.push_back('\r'); break;
        case 't': flush(); out.push_back('\t'); break;
        case 'u':
          if (!Hex4(u)) return false;
          units.push_back(static_cast<char16_t>(u));
          break;
        default: return false;
      }
    }
    return false;
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<Json> ParseJson(std::string_view text, std::string* error) { return Parser(text).Document(error); }

std::string JsonQuote(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

}  // namespace qujarget::host
