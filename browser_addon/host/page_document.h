// A page as a script sees its document, over IDispatch: "title", "URL" and "links", a
// collection with "length" and "item"(index) whose elements have "tagName", "href" and
// "innerText". The host builds it from a native message for GetDocument.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"

namespace qujarget::host {

struct PageAnchor {
  std::u16string href, text;
  std::u16string tagName = u"A";  // the messages carry anchors only; tests also make others
};

plat::com::ComPtr<plat::com::IDispatch> MakePageDocument(std::u16string title, std::u16string url,
                                                         std::vector<PageAnchor> anchors);

}  // namespace qujarget::host
