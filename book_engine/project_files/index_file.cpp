/*
 * Turns the text form of a link index into an IndexFile and back. Reading runs from the file
 * through a size-limited text to its marked sections, then to single lines, then to links; saving
 * builds the whole text and writes it in one call. Size, line-length and line-count limits are
 * checked before a section is split. Parsing collects its results in locals and assigns the
 * object's fields last, so a rejected text leaves them as they were.
 */
#include "book_engine/project_files/index_file.h"

#include <algorithm>

#include "book_engine/text/text_utils.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk.h"

namespace book {

using plat::text::Find;
using plat::text::ReplaceAll;

namespace {
void SetErr(std::string* err, std::string message) {
  if (err) *err = std::move(message);
}

// True when no line of text is longer than kMaxIndexLineBytes.
bool LinesWithinLimit(std::string_view text) {
  // A '\r' before the '\n' counts toward the length.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start > kMaxIndexLineBytes) return false;
    start = end + 1;
  }
  return true;
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) --n;
  return std::string(s.substr(0, n));
}

// Breaks are dropped, not replaced: "a\r\nb" becomes "ab".
std::string WithoutLineBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}
}  // namespace

bool ReadIndexFileText(std::string_view path, std::string& text, std::string* err) {
  std::string data, why;
  if (!plat::fs::ReadFile(path, data, kMaxIndexFileBytes, &why)) {
    SetErr(err, why.empty() ? "cannot read the index file" : why);
    return false;
  }
  // Without a zero byte find returns npos, the largest size_t, so min keeps the full size.
  data.resize(std::min(data.size(), data.find('\0')));  // a zero byte ends the text
  text = std::move(data);
  return true;
}

bool IndexSections::Parse(const std::string& text, std::string* err) {
  // The text need not come from ReadIndexFileText, so its size is checked here too.
  if (text.size() > kMaxIndexFileBytes) {
    SetErr(err, "index text too large");
    return false;
  }
  if (!LinesWithinLimit(text)) {
    SetErr(err, "index text has a line longer than " + std::to_string(kMaxIndexLineBytes) + " bytes");
    return false;
  }
  header = GetTextBetween(text, kIndexHeaderBegin, kIndexHeaderEnd);
  links = GetTextBetween(text, kIndexLinksBegin, kIndexLinksEnd);
  fixText = GetTextBetween(text, kIndexFixTextBegin, kIndexFixTextEnd);
  return true;
}

std::string IndexSections::HeaderValue(const std::string& key) const { return GetKeyValue(header, key); }

bool SplitIndexLines(const std::string& section, std::vector<std::string>& lines, std::string* err) {
  // Count first, so that a section of too many lines allocates nothing.
  std::size_t count = 0;
  for (std::size_t start = 0; start < section.size();) {
    std::size_t end = section.find('\n', start);
    if (end == std::string::npos) end = section.size();
    // Empty lines are not counted: "a\n\nb" gives 2. A line holding just '\r' does count.
    if (end > start && ++count > kMaxIndexLines) {
      SetErr(err, "index section has more than " + std::to_string(kMaxIndexLines) + " lines");
      return false;
    }
    start = end + 1;
  }
  std::vector<std::string> out;
  out.reserve(count);
  SplitString(section, "\n", out, false);
  lines = std::move(out);
  return true;
}

std::string EscapeIndexTitle(std::string_view title) {
  // Breaks must go first: ":\n:" closes up to "::", which an earlier escape would have missed.
  return ReplaceAll(WithoutLineBreaks(title), "::", kIndexColonsEscape);
}

std::string IndexFile::ToText() const {
  std::string t;
  auto line = [&t](std::string_view s) {
    t += s;
    t += "\r\n";
  };
  line(kIndexHeaderBegin);
  // A URL with a line break would end its line early and could stand for another key.
  line(kIndexLocationUrl + WithoutLineBreaks(LocationUrl));
  line(kIndexLocationName + EscapeIndexTitle(LocationName));
  // Parse ignores this number and takes as many links as it finds lines.
  line(kIndexLinkCount + std::to_string(Links.size()));
  line(kIndexHeaderEnd);
  line(kIndexLinksBegin);
  for (const auto& l : Links) line(WithoutLineBreaks(l.url) + "::" + EscapeIndexTitle(l.title));
  line(kIndexLinksEnd);
  return t;
}

bool IndexFile::Save(std::string_view path, std::string* err) const {
  return plat::fs::WriteFileAtomic(path, ToText(), err);
}

bool IndexFile::Parse(const std::string& text, std::string* err) {
  IndexSections s;
  std::vector<std::string> lines;
  if (!s.Parse(text, err) || !SplitIndexLines(s.links, lines, err)) return false;
  std::vector<IndexLink> links;
  links.reserve(lines.size());
  for (const auto& line : lines) {
    std::size_t at = Find(line, "::");
    IndexLink l;
    if (at == std::string::npos) {
      l.url = TrimRight(line);
      if (l.url.empty()) continue;  // a line of white space only
      l.title = l.url;
    } else {
      l.url = line.substr(0, at);
      // TrimRight also removes the '\r' that splitting at '\n' leaves. Escaped colons are restored
      // after the split, so those of a title cannot pass for the separator.
      l.title = ReplaceAll(TrimRight(std::string_view(line).substr(at + 2)), kIndexColonsEscape, "::");
    }
    links.push_back(std::move(l));
  }
  // Nothing below can reject the text, so the old values are replaced together.
  LocationUrl = s.HeaderValue(kIndexLocationUrl);
  LocationName = s.HeaderValue(kIndexLocationName);
  Links = std::move(links);
  return true;
}

bool IndexFile::Load(std::string_view path, std::string* err) {
  std::string text;
  return ReadIndexFileText(path, text, err) && Parse(text, err);
}

}  // namespace book
