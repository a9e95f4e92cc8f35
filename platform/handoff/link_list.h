// The link list that the page download and the browser add-on hand to the downloader: an
// IndexFile built within bounds, written as a hand-off file (plat::handoff: a private folder,
// created exclusively, its exact path passed on) named "TomeCaskTmp.index".
#pragma once

#include <cstddef>
#include <string>

#include "platform/handoff/index_file.h"

namespace plat::handoff {

inline constexpr char kLinkListName[] = "TomeCaskTmp.index";
// Bounds of a written list, well inside what the index file's reader takes.
inline constexpr std::size_t kMaxLinkListLinks = 100000;
inline constexpr std::size_t kMaxLinkListBytes = 32u << 20;
inline constexpr std::size_t kMaxLinkUrlBytes = 16u << 10;    // a longer URL is dropped: cut, it would be wrong
inline constexpr std::size_t kMaxLinkTitleBytes = 4u << 10;   // a longer title is cut at a character

class LinkListWriter {
 public:
  LinkListWriter(const std::string& pageUrl, const std::string& pageTitle);

  // Adds a link (GBK texts as the list stores them: the URL unchanged, the title escaped on
  // writing). False, with nothing added, when the URL is empty or too long, cannot be
  // written in the list's format (counted in LeftOut) or the list is full.
  bool Add(const std::string& url, const std::string& title);
  std::size_t Count() const { return list_.Links.size(); }
  // How many links were left out because the list's format cannot hold their URL.
  std::size_t LeftOut() const { return leftOut_; }
  bool Full() const { return full_; }
  const IndexFile& List() const { return list_; }

  // Writes the list as a new hand-off file; its exact GBK path, or empty with the reason in
  // Error() (GBK, the user's words).
  std::string WriteHandoff();
  const std::string& Error() const { return error_; }

 private:
  IndexFile list_;
  std::size_t bytes_ = 0;
  std::size_t leftOut_ = 0;
  bool full_ = false;
  std::string error_;
};

}  // namespace plat::handoff
