/*
 * Builds the GBK "from" and "to" texts behind the punctuation, quote, letter and digit
 * conversions, and writes a number out in Chinese capital numerals. The tables are made once, on
 * first use, and live in function-local statics; MarkTable and LetterDigitTable only check the
 * mode and hand out pointers into them. A row's position in its vector is its mode, so inserting
 * or reordering rows changes what existing modes mean. NumberToCapitals uses none of these tables:
 * it collects the digits, builds the wording from the ones digit leftwards and writes its result
 * only on success.
 */
#include "book_engine/formatting/fix_convert_helpers.h"

#include <array>
#include <vector>

#include "platform/text/codepage.h"

namespace book {

namespace fix_convert {
namespace {

std::string Gbk(std::u8string_view utf8) {
  return plat::text::Utf8ToGbk(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

// The default '/' is 0x2F, below the range of GBK second bytes (0x40 and up), so a bytewise split
// at it cannot cut a character in two.
TablePair Make(std::u8string_view from, std::u8string_view to, char sep = '/') {
  return TablePair{Gbk(from), Gbk(to), sep};
}

// The n-th piece of the first text belongs to the n-th piece of the second, so both texts of a row
// need the same number of pieces in the same order.
const std::vector<TablePair>& MarkTables() {
  static const std::vector<TablePair> tables = [] {
    // 0xFF occurs in no GBK character, so a text with this separator stays one piece.
    constexpr char kOne = '\xFF';
    std::vector<TablePair> t;
    t.push_back(Make(u8",/;/:/?/!", u8"，/；/：/？/！"));                   // 0
    t.push_back(Make(u8",", u8"，", kOne));                                   // 1
    t.push_back(Make(u8";", u8"；", kOne));                                   // 2
    t.push_back(Make(u8":", u8"：", kOne));                                   // 3
    t.push_back(Make(u8"?", u8"？", kOne));                                   // 4
    t.push_back(Make(u8"!", u8"！", kOne));                                   // 5
    // Both source pieces are the same straight quote, so the source text alone does not tell an
    // opening quote from a closing one.
    t.push_back(Make(u8"\"/\"", u8"“/”"));                                    // 6
    t.push_back(Make(u8"'/'", u8"‘/’"));                                      // 7
    t.push_back(Make(u8"./(/)/[/]/{/}/</>", u8"。/（/）/〔/〕/｛/｝/〈/〉"));  // 8
    t.push_back(Make(u8".", u8"。", kOne));                                   // 9
    t.push_back(Make(u8"(/)", u8"（/）"));                                    // 10
    t.push_back(Make(u8"[/]", u8"〔/〕"));                                    // 11
    t.push_back(Make(u8"{/}", u8"｛/｝"));                                    // 12
    t.push_back(Make(u8"</>", u8"〈/〉"));                                    // 13
    t.push_back(Make(u8"“/”/‘/’/「/」/『/』", u8"”/“/’/‘/」/「/』/『"));    // 14
    t.push_back(Make(u8"“/”", u8"”/“"));                                      // 15
    t.push_back(Make(u8"‘/’", u8"’/‘"));                                      // 16
    t.push_back(Make(u8"「/」", u8"」/「"));                                  // 17
    t.push_back(Make(u8"『/』", u8"』/『"));                                  // 18
    t.push_back(Make(u8"「/」", u8"“/”"));                                    // 19
    t.push_back(Make(u8"『/』", u8"“/”"));                                    // 20
    t.push_back(Make(u8"「/」", u8"‘/’"));                                    // 21
    t.push_back(Make(u8"『/』", u8"‘/’"));                                    // 22
    t.push_back(Make(u8"</>/〈/〉", u8"《/》/《/》"));                        // 23
    return t;
  }();
  return tables;
}

// "a/b/c..." for count characters from first; wide gives the full-width forms (A3 xx).
std::string Run(char first, int count, bool wide) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += '/';
    unsigned char c = static_cast<unsigned char>(first + i);
    if (wide) {
      // A full-width form is A3 followed by the ASCII code plus 0x80: 'A' (41) gives A3 C1 and '0'
      // (30) gives A3 B0.
      s += '\xA3';
      s += static_cast<char>(c + 0x80);
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

const std::vector<TablePair>& LetterTables() {
  static const std::vector<TablePair> tables = [] {
    // Upper case comes before lower case in both strings, so the 52 pieces of half and full line
    // up one to one.
    std::string half = Run('A', 26, false) + "/" + Run('a', 26, false);
    std::string full = Run('A', 26, true) + "/" + Run('a', 26, true);
    std::vector<TablePair> t;
    t.push_back({full, half, '/'});                                        // 1
    t.push_back({half, full, '/'});                                        // 2
    t.push_back({Run('A', 26, false), Run('a', 26, false), '/'});          // 3
    t.push_back({Run('a', 26, false), Run('A', 26, false), '/'});          // 4
    t.push_back({Run('0', 10, true), Run('0', 10, false), '/'});           // 5
    t.push_back({Run('0', 10, false), Run('0', 10, true), '/'});           // 6
    return t;
  }();
  return tables;
}

}  // namespace

const TablePair* MarkTable(int mode) {
  const auto& t = MarkTables();
  // The pointer refers to a static vector that is not changed after it is built, so callers may
  // keep it and must not free it.
  return mode >= 0 && mode < static_cast<int>(t.size()) ? &t[static_cast<size_t>(mode)] : nullptr;
}

const TablePair* LetterDigitTable(int mode) {
  const auto& t = LetterTables();
  // Modes count from 1 here, unlike MarkTable's, so mode 1 is element 0.
  return mode >= 1 && mode <= static_cast<int>(t.size()) ? &t[static_cast<size_t>(mode - 1)] : nullptr;
}

bool NumberToCapitals(std::string_view text, std::string& out) {
  static const std::string kNames = Gbk(u8"零壹贰叁肆伍陆柒捌玖");
  static const std::string kPoint = Gbk(u8"点");
  // Units of the positions above the ones digit: tens (0) to 仟亿 (10).
  static const std::array<std::string, 11> kUnits = {
      Gbk(u8"拾"), Gbk(u8"佰"), Gbk(u8"仟"), Gbk(u8"万"), Gbk(u8"拾万"), Gbk(u8"佰万"),
      Gbk(u8"仟万"), Gbk(u8"亿"), Gbk(u8"拾亿"), Gbk(u8"佰亿"), Gbk(u8"仟亿")};
  // Each name takes two GBK bytes, so '3' reads bytes 6 and 7 of kNames. The argument must be an
  // ASCII digit.
  auto name = [](char digit) { return std::string_view(kNames).substr(static_cast<size_t>(digit - '0') * 2, 2); };

  // 1. Split the text into the integer digits and the fraction text.
  std::string integer, fraction;
  bool inFraction = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // Fraction digits are named one by one without units, zeros included: "12.05" ends in 点零伍.
      if (inFraction) fraction += name(c);
      else integer += c;
    } else if (c == '.') {
      fraction = kPoint;
      inFraction = true;
    } else if (c != ' ' && c != ',') {
      // Blanks and commas are passed over, so "1,234" reads as 1234; any other byte ends the
      // attempt before out is written.
      return false;
    }
  }

  // 2. Leading zeros go; only zeros give 零.
  std::string result;
  std::size_t first = integer.find_first_not_of('0');
  // An empty integer part is not a zero: ".5" gives 点伍, while "0.5" gives 零点伍.
  if (!integer.empty() && first == std::string::npos) {
    out = std::string(name('0')) + fraction;
    return true;
  }
  if (first != std::string::npos) {
    std::string_view digits = std::string_view(integer).substr(first);
    // A number beyond the 仟亿 place cannot be written with these units; rather than drop
    // its leading digits, the text is left as it is.
    if (digits.size() > 12) return false;
    // 3..5. Build from the ones digit leftwards; '0' stands for a written zero.
    std::size_t n = digits.size();
    // The digits stay ASCII until step 6, so that a written zero can still be told from the unit
    // characters. Trace of 1005: "5", then "05", then "1仟05", which reads 壹仟零伍.
    std::string built(1, digits[n - 1]);  // digits and units, held in GBK except the digit bytes
    // zeroFlag means that the next zero met may be written; it drops after one zero and comes back
    // with the next non-zero digit, so a run of zeros gives a single 零.
    bool zeroFlag = true, wanWritten = false, yiWritten = false;
    for (int pos = 0; pos <= 10 && static_cast<std::size_t>(pos) + 1 < n; ++pos) {
      char c = digits[n - 2 - static_cast<std::size_t>(pos)];
      if (c == '0') {
        // Positions 3 and 7 are the 万 and 亿 digits. A zero there writes nothing and also keeps the
        // zeros directly to its left from being written.
        if (pos == 3 || pos == 7) {
          zeroFlag = false;
        } else if (zeroFlag) {
          built.insert(0, 1, '0');
          zeroFlag = false;
        }
        continue;
      }
      std::string_view unit = kUnits[static_cast<size_t>(pos)];
      // 万 is written once per group, by its lowest non-zero digit. 120000 gives 2万 and then 1拾, so
      // 壹拾贰万; in 100000 the 万 digit is zero, so 拾万 stays whole. The test must come before
      // wanWritten is set for the current digit. 亿 works the same way.
      if (pos >= 4 && pos <= 6 && wanWritten) unit.remove_suffix(2);  // without the final 万
      if (pos > 7 && yiWritten) unit.remove_suffix(2);                // without the final 亿
      if (pos >= 3 && pos <= 6) wanWritten = true;
      if (pos >= 7) yiWritten = true;
      built.insert(0, std::string(1, c) + std::string(unit));
      zeroFlag = true;
    }
    // 6. Zeros at the right end go; digits become their names.
    while (!built.empty() && built.back() == '0') built.pop_back();
    for (std::size_t i = 0; i < built.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(built[i]);
      // A byte from 0x80 up starts a two-byte unit character, which is copied whole; its second
      // byte must not be looked at on its own.
      if (b >= 0x80 && i + 1 < built.size()) {
        result.append(built, i, 2);
        ++i;
      } else {
        result += name(built[i]);
      }
    }
  }
  // 7. The fraction text follows.
  out = result + fraction;
  return true;
}

}  // namespace fix_convert

}  // namespace book
