#include "downloader_core/page_links.h"

#include <algorithm>

#include "platform/net/url.h"
#include "platform/text/gbk.h"

namespace dlcore {

using plat::text::Find;
using plat::text::FindNoCase;

// Bytes below 0x40 ('<', '>', '=', blanks, quotes, '(', ')', ',', '+') are never the second
// byte of a two-byte character, so they are searched for byte by byte; texts that hold
// letters ("href", "a>", "javascript:") go through the character-stepping search.

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The first hit of needle at or after pos, remembered while later calls ask from positions
// before it: the positions asked for only grow, so each text is searched once in all.
class ForwardSearch {
 public:
  ForwardSearch(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
  std::size_t From(std::size_t pos) {
    if (!searched_ || (hit_ != npos && hit_ < pos)) {
      hit_ = needle_[0] == '<' ? text_.find(needle_, pos) : Find(text_, needle_, pos);
      searched_ = true;
    }
    return hit_;
  }

 private:
  std::string_view text_, needle_;
  std::size_t hit_ = npos;
  bool searched_ = false;
};

std::string WithoutChars(std::string_view s, std::string_view drop) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (drop.find(c) == npos) out.push_back(c);
  return out;
}

std::size_t CharCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i = plat::text::NextChar(s, i)) ++n;
  return n;
}

// The href value as the anchor tag gives it: up to its first blank (or its first LF when it
// has no blank), without quotes, trimmed. Only after the tag's "=" is leading white space the
// tag's own ("href = x"); after a bare "href" the text is no value and its blank ends it.
std::string CleanHref(std::string_view raw, bool afterEquals) {
  if (afterEquals) raw = raw.substr(std::min(raw.size(), raw.find_first_not_of(" \t\r\n")));
  std::size_t end = raw.find(' ');
  if (end == npos) end = raw.find('\n');
  return std::string(plat::text::TrimWhite(WithoutChars(raw.substr(0, end), "\"'")));
}

// "javascript:window.open('c12.htm','w')": the first argument, "c12.htm".
std::string WindowOpenTarget(std::string_view value, std::size_t at) {
  std::string_view t = value.substr(at + std::string_view("window.open").size());
  const std::size_t open = t.find('('), close = t.find(')');
  if (open != npos && close != npos) t = close > open ? t.substr(open + 1, close - open - 1) : std::string_view();
  return WithoutChars(t.substr(0, t.find(',')), "'\"+(");
}

}  // namespace

std::string GetPageTitle(std::string_view page) {
  const std::size_t tag = FindNoCase(page, "<title");
  if (tag == npos) return {};
  const std::size_t gt = page.find('>', tag + 6);
  if (gt == npos) return {};
  const std::size_t end = page.find('<', gt + 1);
  return std::string(page.substr(gt + 1, end == npos ? npos : end - gt - 1));
}

void ExtractLinks(std::string_view page, const std::string& pageUrl, std::vector<PageLink>& links) {
  const std::string lowerCopy = plat::text::ToLowerAscii(page);
  const std::string_view lower = lowerCopy;
  ForwardSearch anchors(lower, "<a"), hrefs(lower, "href"), closers(lower, "a>");
  std::size_t pos = 0;
  for (;;) {
    const std::size_t a = anchors.From(pos);
    if (a == npos) break;
    const std::size_t h = hrefs.From(a);
    if (h == npos) break;
    pos = h + 4;
    const std::size_t gt = page.find('>', pos);
    if (gt == npos) break;  // no tag ends after this one: no further anchor can give a link
    // "href = value": the "=" counts only inside this tag.
    const std::size_t eq = page.find('=', pos);
    const bool afterEquals = eq < gt;
    if (afterEquals) pos = eq + 1;
    std::string value = CleanHref(page.substr(pos, gt - pos), afterEquals);
    pos = gt + 1;

    if (FindNoCase(value, "javascript:") != npos) {
      const bool external = FindNoCase(value, "javascript:window.external.") != npos;
      const std::size_t open = Find(value, "window.open");
      if (open != npos) value = WindowOpenTarget(value, open);
      if (external) continue;
    }
    if (CharCount(value) < 2) continue;
    if (Find(value, "javascript:") == npos) value = plat::net::MakeAbsoluteUrl(pageUrl, value);

    std::size_t end = std::min({closers.From(pos), anchors.From(pos), page.size()});
    if (end - pos > kMaxLinkTitleScan) end = pos + plat::text::CutAtChar(page.substr(pos), kMaxLinkTitleScan).size();
    links.push_back(PageLink{std::move(value), StripHtmlTags(page.substr(pos, end - pos))});
  }
}

std::string StripHtmlTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t lt = text.find('<', i);
    out.append(text.substr(i, lt == npos ? npos : lt - i));
    if (lt == npos) break;
    const std::size_t gt = text.find('>', lt + 1);
    if (gt == npos) break;
    i = gt + 1;
  }
  return WithoutChars(plat::text::TrimWhite(out), "\r\n");
}

std::string GetTagAttribute(const std::string& tag, const std::string& name) {
  const std::string lower = plat::text::ToLowerAscii(tag);
  std::size_t at = lower.find(name);
  if (name.empty() || at == std::string::npos) return {};
  std::size_t eq = tag.find('=', at + name.size());
  if (eq == std::string::npos) return {};
  std::size_t begin = tag.find_first_not_of(" \t\r\n", eq + 1);
  if (begin == std::string::npos) return {};
  std::size_t end = tag.find_first_of("\r\n <>", begin);
  std::string value = tag.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  std::string out;
  for (char c : value) {
    if (c != '"' && c != '\'') out += c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return out;
}

std::vector<std::string> FindScriptSources(const std::string& page, const std::string& pageUrl) {
  static const std::string kOpen = "<script ", kClose = "/script>";
  const std::string lower = plat::text::ToLowerAscii(page);
  std::vector<std::string> sources;
  std::size_t pos = lower.find(kOpen);
  while (pos != std::string::npos) {
    const std::size_t textBegin = pos + kOpen.size();
    const std::size_t close = lower.find(kClose, textBegin);
    const std::size_t textEnd = close == std::string::npos ? page.size() : close;
    const std::string text = page.substr(textBegin, textEnd - textBegin);
    const std::string tag = text.substr(0, text.find('>'));
    const std::string src = GetTagAttribute(tag, "src");
    if (src.size() >= 2) sources.push_back(plat::net::MakeAbsoluteUrl(pageUrl, src));
    if (close == std::string::npos) break;
    pos = lower.find(kOpen, close);
  }
  return sources;
}

}  // namespace dlcore
