// Converters between ANSI (GBK) texts, UTF-16 byte strings (two bytes per unit, big- or
// little-endian as named) and UTF-8 as the book files use them. Each takes the bytes and
// returns a new byte string; none fails on content.
#pragma once

#include <string>
#include <string_view>

namespace book {

std::string AnsiToUtf16BE(std::string_view ansi);
std::string AnsiToUtf16LE(std::string_view ansi);
// AnsiToUtf16LE of the text as a text-mode read gives it (each CR LF taken as LF), in one
// pass; the result begins with `room` zero bytes left for the caller's header.
std::string TextModeToUtf16LE(std::string_view ansi, std::size_t room = 0);
std::string Utf16BEToAnsi(std::string_view utf16);
std::string Utf16LEToAnsi(std::string_view utf16);
// Per unit, in one to three bytes (a surrogate unit takes three bytes of its own).
std::string Utf16BEToUtf8(std::string_view utf16);
// Per lead byte: <= 0x7F one byte, 0xC0..0xDF two bytes, any other three bytes; the
// following bytes are taken as continuation bytes whatever they hold, and a sequence cut
// short by the end of the input reads the missing bytes as zero bits.
std::string Utf8ToUtf16BE(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace book
