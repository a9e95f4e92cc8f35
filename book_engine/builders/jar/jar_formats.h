// The texts a JAR phone book carries: phone text entries, the about entry, the credits
// block, the two index forms, the manifest and the JAD descriptor of each reader module.
// Inputs are GBK; outputs are the bytes stored in the jar.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "book_engine/records/book_settings.h"

namespace book {

// One text entry of an open jar.
struct JarEntry {
  std::string Title;  // shown by the reader
  int Size = 0;       // bytes stored, byte-order mark and header included
  int Spare = 0;
  std::string Name;   // "%d.txt"
};

enum class JarIndexForm { Text, BlobWithZero, Blob };

// The four reader modules, selected by the project's PhoneType.
struct JarModuleInfo {
  int PhoneType;
  const char* ClassName;    // CJarVornModule ...
  std::string Label;        // GBK label in the project settings
  int ResourceId;           // template archive number
  const char* IndexName;    // "index.txt" or "index"
  JarIndexForm IndexForm;
  int TextMode;             // PhoneUnicodeText header form
  const char* MainClass;
  const char* Version;
  const char* ManifestIcon; // icon field of MIDlet-1 in the manifest
  const char* JadIcon;      // ... and in the JAD
  bool IconLine;            // "MIDlet-Icon: /icon.png" lines (Vorn)
  bool ManifestEmptyLine;   // one more, empty line at the end of the manifest (EBOOK)
  bool ShortCredits;        // the blob's short credits string (Tarnbook)
};

// The module of a phone type: 0 and anything above 17 is Vorn; 4..17 select none (null).
const JarModuleInfo* JarModuleForPhoneType(int phoneType);
const std::vector<JarModuleInfo>& JarModules();

// FF FE, the ten-digit length header in text mode 1, then the text as UTF-16LE.
std::string EncodePhoneText(std::string_view gbk, int textMode);
// EncodePhoneText of the text as a text-mode read gives it (every CR LF as LF), in one pass;
// no bytes at all for an empty text (a chapter file without a line).
std::string EncodeTextModePhoneText(std::string_view raw, int textMode);
// Ten ASCII digits, zero-padded on the left.
std::string LengthDigits(long long n);
// The six GBK lines (each ending in CR LF) appended to every formatted chapter.
std::string JarCreditsBlock();
// The about entry's text (GBK), before its conversion to phone text.
std::string JarAboutTextGbk(const CBookSettings& settings);
// "Corvane (host)".
std::string JarVendorText();

std::string BuildJarIndexText(const std::vector<JarEntry>& entries);  // phone text, mode 1
std::string BuildJarIndexBlob(const JarModuleInfo& module, const std::string& bookName,
                              const std::vector<JarEntry>& entries);
std::string BuildJarManifest(const JarModuleInfo& module, const std::string& bookName);
std::string BuildJadText(const JarModuleInfo& module, const std::string& bookName,
                         const std::string& jarFileName, long long jarSize);

// A string in DataOutputStream.writeUTF form (two length bytes, big-endian, then UTF-8);
// a text longer than 65535 bytes is cut at a UTF-8 character boundary.
std::string WriteUtf(std::string_view utf8);

}  // namespace book
