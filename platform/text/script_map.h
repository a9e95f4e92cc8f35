// Simplified/traditional Chinese mapping of GBK text, character by character.
//
// The table (script_map_data.inc, made by tools/gen_script_map.py) pairs two-byte GBK codes
// taken from OpenCC's character dictionaries, first candidate only. A character without a
// pair, every single byte and every malformed byte are kept as they are, so the mapped text
// always has the length of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::text {

enum class Script { Simplified, Traditional };

// The GBK code (lead << 8 | trail) of the character in the target script; the code itself
// when the table has no pair for it.
std::uint16_t MapScriptCode(Script target, std::uint16_t code);

// Maps n bytes of GBK text from in to out (n bytes; in and out may be the same buffer).
void MapScript(Script target, const char* in, std::size_t n, char* out);
std::string MapScript(Script target, std::string_view gbk);

}  // namespace plat::text
