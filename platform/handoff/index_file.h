// The sectioned index file: the link list that carries a web page's links to the
// downloader, and the section and key access that the text project form shares.
//
//   [HEADER_BEGIN]
//   LOCATION_URL=<page URL>
//   LOCATION_NAME=<page title>
//   HREFURL_NUMBER=<link count>
//   [HEADER_END]
//   [HREFURL_BEGIN]
//   <URL>::<title>          one line per link
//   [HREFURL_END]
//
// A section is the trimmed text between the first begin marker (exact, upper case) and the
// next end marker; a missing marker gives an empty section. Keys are found ignoring case
// and take the rest of their line, trimmed. Lines end with CR LF. In titles CR, LF and NUL
// are removed, the "[" of a section marker is written as the full-width "［" (so that a page
// text never opens or closes a section) and "::" is written "[=3A]"; the reader turns every
// "[=3A]" of a link title back into "::" (a title's own "[=3A]" too) and keeps the page
// title as stored. A link whose URL the reader would not give back unchanged (one holding
// "::", a line break, NUL or a section marker, starting with a blank, ending in ':' or in
// half a character) cannot be written in this format and is left out.
//
// Every reader is bounded: a file larger than kMaxIndexFileBytes, a line longer than
// kMaxIndexLineBytes or a section of more than kMaxIndexLines lines is refused as damaged,
// with the caller's data unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status/status.h"

namespace plat::handoff {

inline constexpr std::uint64_t kMaxIndexFileBytes = 64ull << 20;
inline constexpr std::size_t kMaxIndexLineBytes = 256u << 10;
inline constexpr std::size_t kMaxIndexLines = 200000;

inline constexpr char kIndexHeaderBegin[] = "[HEADER_BEGIN]";
inline constexpr char kIndexHeaderEnd[] = "[HEADER_END]";
inline constexpr char kIndexLinksBegin[] = "[HREFURL_BEGIN]";
inline constexpr char kIndexLinksEnd[] = "[HREFURL_END]";
inline constexpr char kIndexFixTextBegin[] = "[FIXTEXT_BEGIN]";
inline constexpr char kIndexFixTextEnd[] = "[FIXTEXT_END]";
inline constexpr char kIndexLocationUrl[] = "LOCATION_URL=";
inline constexpr char kIndexLocationName[] = "LOCATION_NAME=";
inline constexpr char kIndexLinkCount[] = "HREFURL_NUMBER=";
// The escape of "::" in titles.
inline constexpr char kIndexColonsEscape[] = "[=3A]";

// Every call that can fail returns a Status whose Error() says why (GBK, the user's words).

// Reads a whole index file (GBK path) as text, which ends at its first zero byte; a failure
// (text unchanged) when it cannot be read or is larger than kMaxIndexFileBytes.
plat::Status ReadIndexFileText(std::string_view path, std::string& text);

// True when text holds the begin marker of the header or of the link section; a text with
// neither is no link list (random bytes, zeros), which the reader would take for an empty one.
bool HoldsLinkListSection(std::string_view text);

// The three sections of an index text.
struct IndexSections {
  std::string header, links, fixText;

  // Takes the sections from text; a failure (sections unchanged) when the text breaks a limit.
  plat::Status Parse(const std::string& text);
  // A header key's value (key with its "="), empty when missing.
  std::string HeaderValue(const std::string& key) const;
};

// The non-empty lines of a section, split at "\n" (a CR before it stays); a failure (lines
// unchanged) when there are more than kMaxIndexLines.
plat::Status SplitIndexLines(const std::string& section, std::vector<std::string>& lines);

struct IndexLink {
  std::string url;    // GBK
  std::string title;  // GBK
  bool operator==(const IndexLink&) const = default;
};

// The link list.
struct IndexFile {
  std::string LocationUrl;
  // As stored: "::" in the page title stays "[=3A]" (the downloader shows it so).
  std::string LocationName;
  std::vector<IndexLink> Links;

  // The file's text in the layout above (CR LF line ends); *leftOut, when given, is set to
  // the number of links that cannot be written (see IsWritableIndexUrl).
  std::string ToText(std::size_t* leftOut = nullptr) const;
  // Writes the text to path (GBK), replacing the file atomically.
  plat::Status Save(std::string_view path, std::size_t* leftOut = nullptr) const;

  // Reads a link list text: LOCATION_URL and LOCATION_NAME from the header; each link line
  // split at its first "::" into URL (unchanged) and title (trailing white space removed,
  // "[=3A]" turned back into "::"); a line without "::" is URL and title (trailing white
  // space removed); empty lines dropped. Missing sections give empty values and no links.
  // A failure, with this object unchanged, when the text breaks a limit.
  plat::Status Parse(const std::string& text);
  plat::Status Load(std::string_view path);
};

// A title as the link list stores it: CR, LF and NUL removed, section markers broken,
// "::" written "[=3A]".
std::string EscapeIndexTitle(std::string_view title);
// True when a link line written with this URL reads back with the URL unchanged.
bool IsWritableIndexUrl(std::string_view url);

}  // namespace plat::handoff
