// The downloader's link-list index file: its sections, lines and links, and the text
// written back from what was read.
#include "book_engine/project_files/index_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  book::IndexSections sections;
  if (sections.Parse(text)) {
    std::vector<std::string> lines;
    (void)book::SplitIndexLines(sections.links, lines);
    sections.HeaderValue(book::kIndexLocationUrl);
  }
  book::IndexFile index;
  if (index.Parse(text)) {
    book::IndexFile again;
    (void)again.Parse(index.ToText());
  }
  book::IndexFile loaded;
  (void)book::HoldsLinkListSection(text);
  (void)loaded.Load(fuzz::InputFile("links.index", data, size));
  return 0;
}
