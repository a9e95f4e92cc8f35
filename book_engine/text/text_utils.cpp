/*
 * Cleans names, repeats characters, splits at "::" and reads numbers, leaving the splitting and
 * parsing to the platform helpers.
 */
#include "book_engine/text/text_utils.h"

#include "platform/profile/profile.h"
#include "platform/text/gbk.h"

namespace book {

using namespace plat::text;

std::string MakeSafeFileName(const std::string& name) {
  std::string out(name);
  // Stepping by character spares second bytes that equal '\\' or '|'. Each replacement is one byte
  // for one, so i stays valid.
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
  // Pads but never cuts: "a::b" with a minimum of 4 gives "a", "b" and two empty pieces.
  if (pieces.size() < minPieces) pieces.resize(minPieces);
  return pieces;
}

int ParseLeadingInt(const std::string& text) { return plat::profile::ParseDecimal(text); }

}  // namespace book
