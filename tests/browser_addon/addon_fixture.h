// The add-on's test home and the page most of its tests hand over.
#pragma once

#include <string>
#include <vector>

#include "browser_addon/host/page_document.h"
#include "tests/support/handoff_recorder.h"

namespace addon_test {

// The add-on's test home (see qt_test::HandoffRecorderHome).
class AddonHome : public qt_test::HandoffRecorderHome {
 public:
  std::size_t HandoffFolders() const { return FoldersLeft("quillo-handoff"); }
};

// The page most tests hand over, and the exact link list it gives.
inline std::vector<qujarget::host::PageAnchor> SamplePageAnchors() {
  return {
      {u"http://host/book/c1.htm", u"第1章::开始"},
      {u"http://host/book/map.htm", u"area", u"AREA"},  // not an anchor: skipped
      {u"http://host/book/c2.htm", u""},                  // no text: written as its href
      {u"http://host/book/" + std::u16string(3000, u'x') + u".htm", u"long"},
      {u"http://host/book/€𝄞.htm", u"two\r\nlines"},     // the G clef has no GBK form
      {u"http://host/a::b.htm", u"colons in the href"},  // the list cannot hold "::": left out
  };
}

inline std::string SamplePageList() {
  using qt_test::G;
  return "[HEADER_BEGIN]\r\n"
         "LOCATION_URL=http://host/book/index.htm\r\n"
         "LOCATION_NAME=" + G(u8"书名[=3A]卷一") + "\r\n"
         "HREFURL_NUMBER=4\r\n"
         "[HEADER_END]\r\n"
         "[HREFURL_BEGIN]\r\n"
         "http://host/book/c1.htm::" + G(u8"第1章[=3A]开始") + "\r\n"
         "http://host/book/c2.htm::http://host/book/c2.htm\r\n"
         "http://host/book/" + std::string(3000, 'x') + ".htm::long\r\n"
         "http://host/book/\x80%F0%9D%84%9E.htm::twolines\r\n"
         "[HREFURL_END]\r\n";
}

inline std::u16string SamplePageTitle() { return u"书名::\r\n卷一"; }

}  // namespace addon_test
