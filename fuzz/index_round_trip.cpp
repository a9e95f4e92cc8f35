// The link-list writer against its reader: page texts of any bytes (the page address, its
// title, then link addresses and texts, split at 0xFF, which GBK never uses) are written
// and read back, and what the format promises holds. Every link the writer keeps comes
// back with its address unchanged and in its place, and the links it leaves out are the
// ones it counts. Of the texts that the list carries as they are, a link text comes back
// byte for byte ("::" written "[=3A]" and turned back), and the page title comes back with
// every "::" still written "[=3A]".
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/handoff/index_file.h"
#include "platform/text/gbk.h"

namespace {

using namespace plat::handoff;

// A text the list carries as it is: no line break or NUL, no section marker, no white space
// at its end (nor, for the page title, a header value, at its start), and no "[=3A]" of its
// own, which the reader turns into "::": the format drops, breaks or changes these.
bool Carried(const std::string& t, bool headerValue) {
  if (t.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
  for (const char* m : {kIndexHeaderBegin, kIndexHeaderEnd, kIndexLinksBegin, kIndexLinksEnd, kIndexFixTextBegin,
                        kIndexFixTextEnd, kIndexColonsEscape})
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

  IndexFile written;
  written.LocationUrl = fields[0];
  if (fields.size() > 1) written.LocationName = fields[1];
  for (std::size_t i = 2; i < fields.size(); i += 2)
    written.Links.push_back({fields[i], i + 1 < fields.size() ? fields[i + 1] : std::string()});

  std::size_t leftOut = 0;
  const std::string text = written.ToText(&leftOut);
  IndexFile read;
  if (!read.Parse(text)) std::abort();  // the writer's own text is always readable
  std::vector<IndexLink> kept;
  for (const auto& l : written.Links)
    if (IsWritableIndexUrl(l.url)) kept.push_back(l);
  if (kept.size() + leftOut != written.Links.size() || read.Links.size() != kept.size()) std::abort();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (read.Links[i].url != kept[i].url) std::abort();
    if (Carried(kept[i].title, false) && read.Links[i].title != kept[i].title) std::abort();
  }
  // The page title is not turned back: no "::" is left in it, and each "[=3A]" stands for one.
  if (Carried(written.LocationName, true)) {
    if (plat::text::Find(read.LocationName, "::") != std::string::npos) std::abort();
    if (plat::text::ReplaceAll(read.LocationName, kIndexColonsEscape, "::") != written.LocationName) std::abort();
  }
  return 0;
}
