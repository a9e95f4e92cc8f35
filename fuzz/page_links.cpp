// The page title, link and script-source extraction over a fetched page's bytes; the first line of the
// input is the page's address.
#include "downloader_core/page_links.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = input.find('\n');
  const std::string url(input.substr(0, nl == std::string_view::npos ? 0 : nl));
  const std::string_view page = nl == std::string_view::npos ? input : input.substr(nl + 1);
  dlcore::GetPageTitle(page);
  std::vector<dlcore::PageLink> links;
  dlcore::ExtractLinks(page, url, links);
  for (const auto& l : links)
    if (l.title.size() > dlcore::kMaxLinkTitleScan) std::abort();
  dlcore::StripHtmlTags(page);
  dlcore::FindScriptSources(std::string(page), url);
  return 0;
}
