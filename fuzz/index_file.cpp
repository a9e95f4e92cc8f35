// The downloader's link-list index file: its sections, lines and links, and the text
// written back from what was read.
#include "platform/handoff/index_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  plat::handoff::IndexSections sections;
  if (sections.Parse(text)) {
    std::vector<std::string> lines;
    (void)plat::handoff::SplitIndexLines(sections.links, lines);
    sections.HeaderValue(plat::handoff::kIndexLocationUrl);
  }
  plat::handoff::IndexFile index;
  if (index.Parse(text)) {
    plat::handoff::IndexFile again;
    (void)again.Parse(index.ToText());
  }
  plat::handoff::IndexFile loaded;
  (void)plat::handoff::HoldsLinkListSection(text);
  (void)loaded.Load(fuzz::InputFile("links.index", data, size));
  return 0;
}
