// The title, the links and the script sources of a fetched web page, found by small text
// scanners rather than an HTML parser. They work on the page's bytes (GBK or whatever the
// page uses; only ASCII markup is looked for, and never at the second byte of a two-byte
// character) and never fail: a page they cannot make sense of gives an empty title or fewer
// links or sources.
//
// Every scan moves forward through the page, so a page of n bytes costs O(n). An anchor's
// title ends at the first "a>" after the anchor (before the "a>" of "</a>"), at the next
// "<a" (the start of the next anchor the scanner would take), or after kMaxLinkTitleScan
// bytes, whichever comes first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dlcore {

inline constexpr std::size_t kMaxLinkTitleScan = 64u << 10;

struct PageLink {
  std::string url;    // absolute, unless a script address ("javascript:...")
  std::string title;  // tags removed, trimmed, without line breaks
  bool operator==(const PageLink&) const = default;
};

// The text between "<title...>" and the next "<" (to the end when none follows), as it
// stands; empty when the page has no "<title" or no ">" after it.
std::string GetPageTitle(std::string_view page);

// Appends the page's links in the order of its anchors, duplicates included; relative
// addresses are made absolute against pageUrl. Script addresses that open a window
// ("javascript:window.open('c1.htm',...)") give their page; those calling
// "window.external" are dropped; other script addresses are kept as they are.
void ExtractLinks(std::string_view page, const std::string& pageUrl, std::vector<PageLink>& links);

// The absolute source URLs of the page's script elements ("<script " up to the next
// "/script>", letter case ignored), in page order; sources shorter than two bytes are left out.
std::vector<std::string> FindScriptSources(const std::string& page, const std::string& pageUrl);
// A tag's attribute value (name in lower case), quotes removed; empty when missing.
std::string GetTagAttribute(const std::string& tag, const std::string& name);

// The text without its tags ("<" up to the next ">"; a "<" without ">" after it ends the
// text), trimmed, with every CR and LF removed.
std::string StripHtmlTags(std::string_view text);

}  // namespace dlcore
