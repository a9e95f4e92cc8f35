#include "book_engine/text/text_utils.h"

#include "platform/profile/profile.h"
#include "platform/text/gbk.h"

namespace book {

using namespace plat::text;

std::string GetKeyValue(const std::string& text, const std::string& key) {
  std::size_t at = FindNoCase(text, key);
  if (at == std::string::npos) return {};
  std::size_t start = at + key.size();
  std::size_t end = text.find('\n', start);
  std::string_view value = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
  return std::string(TrimWhite(value));
}

std::string GetTextBetween(const std::string& text, const std::string& begin, const std::string& end) {
  std::size_t b = Find(text, begin);
  if (b == std::string::npos) return {};
  std::size_t e = Find(text, end, b);
  if (e == std::string::npos) return {};
  std::size_t start = b + begin.size();
  if (e < start) return {};
  return std::string(TrimWhite(std::string_view(text).substr(start, e - start)));
}

int SplitString(const std::string& text, const std::string& sep, std::vector<std::string>& list, bool keepEmpty) {
  if (sep.empty()) {
    if (!text.empty() || keepEmpty) list.push_back(text);
    return static_cast<int>(list.size());
  }
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = Find(text, sep, pos);
    if (hit == std::string::npos) break;
    if (hit > pos || keepEmpty) list.emplace_back(text, pos, hit - pos);
    pos = hit + sep.size();
  }
  if (pos < text.size() || keepEmpty) list.emplace_back(text, pos);
  return static_cast<int>(list.size());
}

std::string MakeSafeFileName(const std::string& name) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); i = NextChar(out, i)) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == '|' || c == ':' || c == ';' || c == '"' || c == '>' ||
        c == '<' || c == '?' || c == '*')
      out[i] = '_';
  }
  if (out.find_first_not_of(". ") == std::string::npos) return "_";
  return out;
}

std::string RepeatChar(char c, int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string(); }

std::vector<std::string> SplitColons(const std::string& text, std::size_t minPieces) {
  std::vector<std::string> pieces;
  SplitString(text, "::", pieces, true);
  if (pieces.size() < minPieces) pieces.resize(minPieces);
  return pieces;
}

int ParseLeadingInt(const std::string& text) { return plat::profile::ParseDecimal(text); }

}  // namespace book
