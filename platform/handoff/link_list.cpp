/*
 * Collects a page's links within fixed bounds and hands them over as one file. Add estimates each
 * line's written size before storing it, and WriteHandoff turns the stored list into text and
 * passes it to Write.
 */
#include "platform/handoff/link_list.h"

#include "platform/handoff/handoff.h"
#include "platform/text/gbk.h"

namespace plat::handoff {

LinkListWriter::LinkListWriter(const std::string& pageUrl, const std::string& pageTitle) {
  list_.LocationUrl = std::string(plat::text::CutAtChar(pageUrl, kMaxLinkUrlBytes));
  list_.LocationName = std::string(plat::text::CutAtChar(pageTitle, kMaxLinkTitleBytes));
  bytes_ = 256 + list_.LocationUrl.size() + list_.LocationName.size() * 2;
}

bool LinkListWriter::Add(const std::string& url, const std::string& title) {
  if (url.empty() || url.size() > kMaxLinkUrlBytes) return false;
  if (!IsWritableIndexUrl(url)) {
    ++leftOut_;
    return false;
  }
  std::string cut(plat::text::CutAtChar(title, kMaxLinkTitleBytes));
  // "::" becomes "[=3A]" on writing: a title can grow to 5/2 of its size (a broken
  // marker's "[" only to 15/14).
  const std::size_t lineBytes = url.size() + cut.size() * 5 / 2 + 4;
  // A 100-byte URL with a 40-byte title counts 100 + 100 + 4 = 204, the 4 being "::" and CR LF.
  // Once one link does not fit, full_ stays set and shorter ones are refused too.
  if (full_ || list_.Links.size() >= kMaxLinkListLinks || bytes_ + lineBytes > kMaxLinkListBytes) {
    full_ = true;
    return false;
  }
  bytes_ += lineBytes;
  list_.Links.push_back(IndexLink{url, std::move(cut)});
  return true;
}

std::string LinkListWriter::WriteHandoff() {
  error_.clear();
  return plat::handoff::Write(kLinkListName, list_.ToText(), &error_);
}

}  // namespace plat::handoff
