// The link-list writer against its reader: page texts of any bytes (the page address, its
// title, then link addresses and texts, split at 0xFF, which GBK never uses) are written
// and read back. Every link the writer keeps comes back with its address unchanged and in
// its place, and the links it leaves out are the ones it counts; the page title and every
// link text that the list carries as they are come back byte for byte, "::" and "[=3A]"
// among them.
#include <cstdlib>

#include "platform/handoff/index_file.h"
#include "fuzz/fuzz_support.h"

namespace {

// A text the list carries as it is: no line break or NUL, no section marker, and no white
// space at its end (nor, for the page title, a header value, at its start): the list drops
// or breaks these, as its format says.
bool Carried(const std::string& t, bool headerValue) {
  if (t.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
  for (const char* m : {plat::handoff::kIndexHeaderBegin, plat::handoff::kIndexHeaderEnd, plat::handoff::kIndexLinksBegin, plat::handoff::kIndexLinksEnd,
                        plat::handoff::kIndexFixTextBegin, plat::handoff::kIndexFixTextEnd})
    if (t.find(m) != std::string::npos) return false;
  auto white = [](char c) { return c == ' ' || c == '\t'; };
  return t.empty() || (!white(t.back()) && !(headerValue && white(t.front())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  std::vector<std::string> fields;
  std::string field;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field.push_back(static_cast<char>(data[i]));
    }
  }
  fields.push_back(std::move(field));

  plat::handoff::IndexFile written;
  written.LocationUrl = fields[0];
  if (fields.size() > 1) written.LocationName = fields[1];
  for (std::size_t i = 2; i < fields.size(); i += 2)
    written.Links.push_back({fields[i], i + 1 < fields.size() ? fields[i + 1] : std::string()});

  std::size_t leftOut = 0;
  const std::string text = written.ToText(&leftOut);
  plat::handoff::IndexFile read;
  if (!read.Parse(text)) std::abort();  // the writer's own text is always readable
  std::vector<plat::handoff::IndexLink> kept;
  for (const auto& l : written.Links)
    if (plat::handoff::IsWritableIndexUrl(l.url)) kept.push_back(l);
  if (kept.size() + leftOut != written.Links.size() || read.Links.size() != kept.size()) std::abort();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (read.Links[i].url != kept[i].url) std::abort();
    if (Carried(kept[i].title, false) && read.Links[i].title != kept[i].title) std::abort();
  }
  if (Carried(written.LocationName, true) && read.LocationName != written.LocationName) std::abort();
  return 0;
}
