/*
 * Converts GBK text between simplified and traditional characters through two tables of 65536
 * codes, built from flat pair lists on first use and kept for later calls. The buffer version of
 * MapScript walks the text and looks up its two-byte codes; the string version allocates the same
 * length and calls it.
 */
#include "platform/text/script_map.h"

#include <memory>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/text/script_map_data.inc"

namespace plat::text {
namespace {

// A direct lookup table over all 65536 codes: identity except for the listed pairs.
std::vector<std::uint16_t> BuildLookup(const std::uint16_t* flat, std::size_t count) {
  std::vector<std::uint16_t> t(0x10000);
  for (std::size_t c = 0; c < t.size(); ++c) t[c] = static_cast<std::uint16_t>(c);
  // A code is followed by its replacement in the flat list; a code listed twice keeps the last
  // pair, and an odd value at the end is skipped.
  for (std::size_t i = 0; i + 1 < count; i += 2) t[flat[i]] = flat[i + 1];
  return t;
}

const std::vector<std::uint16_t>& Lookup(Script target) {
  // Both tables are built on the first call, whichever target it asks for; static initialisation
  // runs once even when several threads arrive together.
  static const auto toSimp = BuildLookup(script_map_data::kTraditionalToSimplified,
                                         std::size(script_map_data::kTraditionalToSimplified));
  static const auto toTrad = BuildLookup(script_map_data::kSimplifiedToTraditional,
                                         std::size(script_map_data::kSimplifiedToTraditional));
  return target == Script::Simplified ? toSimp : toTrad;
}

}  // namespace

std::uint16_t MapScriptCode(Script target, std::uint16_t code) { return Lookup(target)[code]; }

void MapScript(Script target, const char* in, std::size_t n, char* out) {
  const auto& t = Lookup(target);
  std::size_t i = 0;
  while (i < n) {
    auto lead = static_cast<unsigned char>(in[i]);
    if (IsLeadByte(lead) && i + 1 < n) {
      auto trail = static_cast<unsigned char>(in[i + 1]);
      // Both bytes are read before either is written, which lets in and out be the same buffer.
      std::uint16_t to = t[(lead << 8) | trail];
      out[i] = static_cast<char>(to >> 8);
      out[i + 1] = static_cast<char>(to & 0xFF);
      i += 2;
    } else {
      out[i] = in[i];
      ++i;
    }
  }
}

std::string MapScript(Script target, std::string_view gbk) {
  std::string out(gbk.size(), '\0');
  MapScript(target, gbk.data(), gbk.size(), out.data());
  return out;
}

}  // namespace plat::text
