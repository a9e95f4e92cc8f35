/*
 * Takes HTTP header text apart and prepares text for requests and for display. Field lookups share
 * one line scanner, and each caller trims or converts the view it returns. Numbers and dates are
 * parsed strictly: text that doesn't fit gives an empty optional or -1 instead of a partial
 * result. The date forms are reduced to plain numbers that one function checks and converts to
 * UTC. The functions keep no state between calls, so they can be called in any order.
 */
#include "download_engine/http_text.h"

#include <cstring>


namespace dl {
namespace {

// Changes A to Z alone and does not depend on the locale, unlike tolower; other bytes pass through
// as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Finds the field lines from the one after `from` on: the value after the colon, and in
// *at where its line starts.
std::optional<std::string_view> FindField(std::string_view header, std::string_view name, std::size_t from = 0,
                                          std::size_t* at = nullptr) {
  // Callers may pass "name:" or "name"; the colon is compared separately below.
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  // Starting at the next CR LF skips the line that `from` lies in: the status line for 0, or the
  // field found last when its start is passed.
  std::size_t pos = header.find("\r\n", from);
  while (pos != std::string_view::npos) {
    std::size_t start = pos + 2;
    std::size_t end = header.find("\r\n", start);
    std::string_view line = header.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The length test comes first so that the index is valid. Requiring the colon right after the
    // name keeps "content" from matching "Content-Length: 5".
    if (line.size() > name.size() && line[name.size()] == ':' && EqualNoCase(line.substr(0, name.size()), name)) {
      if (at) *at = start;
      return line.substr(name.size() + 1);
    }
    // The CR LF that ends this line also introduces the next one, so it is searched from again
    // rather than skipped.
    pos = end;
  }
  return std::nullopt;
}

// Reads 1 to 2 digits at text[pos..] exactly n long.
bool ReadNumber(std::string_view text, std::size_t pos, std::size_t n, int& out) {
  // On failure out keeps its old value. The date parsers also read four-digit years with this,
  // which fit an int easily.
  if (pos + n > text.size()) return false;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsDigit(text[pos + i])) return false;
    v = v * 10 + (text[pos + i] - '0');
  }
  out = v;
  return true;
}

// An unknown name gives 0, which MakeUtc refuses as a month below 1.
int MonthOf(std::string_view name) {
  static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
  for (int i = 0; i < 12; ++i) {
    if (EqualNoCase(name, kMonths[i])) return i + 1;
  }
  return 0;
}

// The ranges are checked here because timegm would accept 31 April and quietly turn it into 1 May.
// A leap second, written as 60, is refused.
std::optional<std::time_t> MakeUtc(int year, int month, int day, int h, int m, int s) {
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || h > 23 || m > 59 || s > 59) {
    return std::nullopt;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month was checked above, so the table index is valid. February gets its 29th day in 2000
  // and 2024, but not in 2100.
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  std::time_t r = timegm(&t);
  // With years from 1970 on, -1 can't be a real result, so it means failure alone.
  if (r == static_cast<std::time_t>(-1)) return std::nullopt;
  return r;
}

// Needs at least "08:49:37"; what follows, such as " GMT", is ignored.
bool ReadClock(std::string_view t, int& h, int& m, int& s) {
  return t.size() >= 8 && t[2] == ':' && t[5] == ':' && ReadNumber(t, 0, 2, h) && ReadNumber(t, 3, 2, m) &&
         ReadNumber(t, 6, 2, s);
}

}  // namespace

int GetStatusCode(std::string_view header) {
  std::size_t eol = header.find("\r\n");
  std::string_view line = header.substr(0, eol);
  // "HTTP/d.d SP ddd" then the end of the line or a blank.
  if (line.size() < 12 || line.substr(0, 5) != "HTTP/" || !IsDigit(line[5]) || line[6] != '.' ||
      !IsDigit(line[7]) || line[8] != ' ' || !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11])) {
    return -1;
  }
  // Refuses a longer number such as "HTTP/1.1 2000", which would otherwise read as 200.
  if (line.size() > 12 && line[12] != ' ') return -1;
  return (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
}

// Empty also means a field that is present without a value; HasHeaderField tells that from an
// absent one.
std::string GetHeaderValue(std::string_view header, std::string_view name) {
  auto v = FindField(header, name);
  return v ? std::string(Trim(*v)) : std::string();
}

bool HasHeaderField(std::string_view header, std::string_view name) { return FindField(header, name).has_value(); }

std::vector<std::string> GetHeaderValues(std::string_view header, std::string_view name) {
  std::vector<std::string> values;
  std::size_t at = 0;
  // Each search continues from the start of the line found last; from 0 it would find the first
  // field again and not end.
  for (auto v = FindField(header, name, 0, &at); v; v = FindField(header, name, at, &at))
    values.emplace_back(Trim(*v));
  return values;
}

std::optional<std::int64_t> ParseLength(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    int d = c - '0';
    // Tests before multiplying, as signed overflow is undefined. With v at 922337203685477580 a 7
    // still fits and gives INT64_MAX, while an 8 is refused.
    if (v > (INT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  value = Trim(value);
  if (value.size() < 6 || !EqualNoCase(value.substr(0, 6), "bytes ")) return std::nullopt;
  value.remove_prefix(6);
  std::size_t dash = value.find('-');
  std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  auto first = ParseLength(value.substr(0, dash));
  auto last = ParseLength(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange r{*first, *last, -1};
  std::string_view total = Trim(value.substr(slash + 1));
  if (total != "*") {
    auto t = ParseLength(total);
    // Positions count from 0, so the total must be greater than the last one: "0-499/500" passes,
    // "0-499/499" does not.
    if (!t || *t <= *last) return std::nullopt;
    r.Total = *t;
  }
  return r;
}

bool IsChunkedCoding(std::string_view value) {
  // The last coding decides how the body ends: "gzip, chunked" counts, "chunked, gzip" does not.
  std::size_t comma = value.rfind(',');
  std::string_view last = Trim(comma == std::string_view::npos ? value : value.substr(comma + 1));
  return EqualNoCase(last, "chunked");
}

// A comma separates the two RFC forms from asctime, and the separators at fixed places then tell
// those two apart. The weekday and the zone text are not checked.
std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  text = Trim(text);
  if (text.size() > 64) return std::nullopt;
  int day = 0, year = 0, h = 0, m = 0, s = 0;
  std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    std::string_view rest = Trim(text.substr(comma + 1));
    if (rest.size() >= 20 && rest[2] == ' ' && rest[6] == ' ' && rest[11] == ' ') {
      // RFC 1123: "06 Nov 1994 08:49:37 GMT"
      if (!ReadNumber(rest, 0, 2, day) || !ReadNumber(rest, 7, 4, year) ||
          !ReadClock(rest.substr(12), h, m, s)) {
        return std::nullopt;
      }
      return MakeUtc(year, MonthOf(rest.substr(3, 3)), day, h, m, s);
    }
    if (rest.size() >= 18 && rest[2] == '-' && rest[6] == '-' && rest[9] == ' ') {
      // RFC 850: "06-Nov-94 08:49:37 GMT"
      if (!ReadNumber(rest, 0, 2, day) || !ReadNumber(rest, 7, 2, year) || !ReadClock(rest.substr(10), h, m, s)) {
        return std::nullopt;
      }
      // Two digits are read as 1970 to 2069: 94 becomes 1994 and 69 becomes 2069.
      year += year < 70 ? 2000 : 1900;
      return MakeUtc(year, MonthOf(rest.substr(3, 3)), day, h, m, s);
    }
    return std::nullopt;
  }
  // asctime: "Sun Nov  6 08:49:37 1994"
  if (text.size() != 24 || text[3] != ' ' || text[7] != ' ' || text[10] != ' ' || text[19] != ' ') {
    return std::nullopt;
  }
  std::string dayText(text.substr(8, 2));
  // asctime pads a one-digit day with a blank, which ReadNumber would refuse: " 6" becomes "06".
  if (dayText[0] == ' ') dayText[0] = '0';
  if (!ReadNumber(dayText, 0, 2, day) || !ReadClock(text.substr(11, 8), h, m, s) || !ReadNumber(text, 20, 4, year)) {
    return std::nullopt;
  }
  return MakeUtc(year, MonthOf(text.substr(4, 3)), day, h, m, s);
}

std::string StripUserInfo(std::string_view url) {
  std::size_t sep = url.find("://");
  std::size_t start = sep == std::string_view::npos ? 0 : sep + 3;
  std::size_t end = url.find_first_of("/?#\\", start);
  if (end == std::string_view::npos) end = url.size();
  // The last '@' counts, so a password that itself contains one is removed whole.
  std::size_t at = url.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, start));
  out += url.substr(start + at + 1);
  return out;
}

std::string MaskCredentials(std::string_view text) {
  static constexpr std::string_view kMask = "********";
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Splitting at LF alone handles CR LF lines, bare LF lines and a last line without an ending.
    std::size_t eol = text.find('\n', pos);
    std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    std::string_view line = text.substr(pos, next - pos);
    std::size_t bodyEnd = line.size();
    while (bodyEnd > 0 && (line[bodyEnd - 1] == '\r' || line[bodyEnd - 1] == '\n')) --bodyEnd;
    std::string_view ending = line.substr(bodyEnd);
    std::size_t keep = std::string_view::npos;  // bytes of the line shown as they are
    for (std::string_view name : {std::string_view("authorization:"), std::string_view("proxy-authorization:")}) {
      if (line.size() >= name.size() && EqualNoCase(line.substr(0, name.size()), name)) {
        keep = name.size();
        // The scheme name stays readable: "Basic ********".
        std::size_t v = line.find_first_not_of(" \t", keep);
        // Without a blank after the first word there is no scheme to show, and everything behind
        // the field name is masked.
        if (v != std::string_view::npos && v < bodyEnd) {
          std::size_t blank = line.find(' ', v);
          if (blank != std::string_view::npos && blank < bodyEnd) keep = blank;
        }
      }
    }
    // Keeps the four letters of PASS; the blank and the mask are added below. The mask has a fixed
    // length, so it does not reveal that of the password.
    if (keep == std::string_view::npos && line.size() >= 5 && EqualNoCase(line.substr(0, 5), "pass ")) keep = 4;
    if (keep == std::string_view::npos) {
      out += line;
    } else {
      out += line.substr(0, keep);
      out += ' ';
      out += kMask;
      // An FTP command keeps its blank before CR LF.
      if (bodyEnd > 0 && line[bodyEnd - 1] == ' ' && keep == 4) out += ' ';
      out += ending;
    }
    pos = next;
  }
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for every three bytes begun: 5 bytes give 7 / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte such as 0xFF would widen to a negative number
    // and set bits belonging to its neighbours.
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left and are filled up with zero bits: "M" gives "TQ==" and "Ma" gives
  // "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace dl
