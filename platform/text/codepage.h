// Table codecs for the Windows ANSI code pages 936 (GBK) and 950 (BIG5).
//
// The tables are built once, on first use, from glibc iconv (CP936 with GB18030 filling
// the codes Windows maps that CP936 lacks; CP950 for BIG5), with the user-defined GBK
// areas mapped to the private-use area as Windows does. Unmappable input becomes '?'
// (U+003F); nothing throws and nothing is cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::text {

enum class CodePage { Gbk = 936, Big5 = 950 };

// One character: code is a single byte (< 0x80, or 0x80 for the euro sign in 936) or
// (lead << 8) | trail. Returns the UTF-16 unit, or 0 when the code has no mapping.
char16_t CodeToUnit(CodePage cp, std::uint16_t code);
// The whole mapping at once, for converters that walk long texts: 65,536 units indexed by
// code, each what CodeToUnit gives for it.
const char16_t* CodeToUnitTable(CodePage cp);
// One UTF-16 unit to its code (as above), or 0 when the code page lacks it.
std::uint16_t UnitToCode(CodePage cp, char16_t unit);

// Whole texts. Decoding walks by character (a lead byte takes the next byte with it);
// an unmapped character, or a lead byte at the very end, gives '?'.
std::u16string Decode(CodePage cp, std::string_view bytes);
// Encoding: units without a form in the code page (surrogates included) give '?'.
std::string Encode(CodePage cp, std::u16string_view units);

// UTF-8 (standard, with surrogate pairs) <-> UTF-16, for the operating system and file
// formats that ask for UTF-8. Malformed UTF-8 gives U+FFFD per bad byte.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view u16);

// GBK <-> UTF-8 for the operating system: characters GBK lacks become '?'.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// The one helper for GBK texts written as UTF-8 literals in the source, for the texts the
// programs show and write and for tests: G(u8"第1章") or G("退出(&E)").
std::string G(std::u8string_view utf8);
std::string G(std::string_view utf8);

}  // namespace plat::text
