/*
 * Composes the contents of a jar and its JAD as strings in memory and writes no files itself. What
 * differs between the reader modules comes from one static table, whose rows steer the index,
 * manifest and JAD builders. Text entries and the text index go out as UTF-16LE phone text, while
 * the blob index, manifest and JAD are UTF-8. The index builders need the finished entry list and
 * the JAD the final jar size, so a jar's chapters come first, then its index, then its JAD.
 */
#include "book_engine/builders/jar/jar_formats.h"

#include <cstdio>

#include "book_engine/builders/book_clock.h"
#include "book_engine/builders/maker_credits.h"
#include "book_engine/text/encodings.h"
#include "book_engine/text/text_utils.h"
#include "platform/text/codepage.h"

namespace book {

namespace {

using plat::text::G;

// Parentheses matter here: with braces the string would hold the two characters 28 and '-' instead
// of 28 dashes.
const std::string kRule(28, '-');
const std::string kReaderLine = "QuilloBookReader v1.0";

}  // namespace

// Built on the first call and kept until the program ends, so pointers to its rows stay valid. A
// row's position must equal its PhoneType, because JarModuleForPhoneType uses the type as the
// index.
const std::vector<JarModuleInfo>& JarModules() {
  static const std::vector<JarModuleInfo> modules = {
      {0, "CJarVornModule", G("NOKIA 诺基亚专用(Vorn模块)"), 29001, "index.txt", JarIndexForm::Text, 1,
       "Zudadav.MEMIDlet", "1.0.0", "", "", true, false, false},
      {1, "CJarEBookModule", G("所有机型(EBOOK模块)"), 29003, "index", JarIndexForm::BlobWithZero, 0, "QuilloBook",
       "1.0", "/icon.png", "icon.png", false, true, false},
      {2, "CJarJavaBookModule", G("所有机型(JAVABOOK模块)"), 29013, "index", JarIndexForm::Blob, 0,
       "javabook.JavaBook", "1.0.0", "/icon.png", "icon.png", false, false, false},
      {3, "CJarTarnbookModule", G("所有机型(TARNBOOK模块)"), 29014, "index", JarIndexForm::BlobWithZero, 0,
       "DizeVuve", "1.0.0", "/icon.png", "/icon.png", false, false, true},
  };
  return modules;
}

const JarModuleInfo* JarModuleForPhoneType(int phoneType) {
  const auto& m = JarModules();
  if (phoneType >= 0 && phoneType <= 3) return &m[static_cast<std::size_t>(phoneType)];
  // Negative types fall back to the first row too, like those above 17.
  if (phoneType > 17 || phoneType < 0) return &m[0];
  return nullptr;
}

// A negative count becomes 0 so that no sign takes a digit's place. The width is a minimum: 4
// gives 0000000004, but a value from 10000000000 up gives more than ten digits.
std::string LengthDigits(long long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%010lld", n < 0 ? 0LL : n);
  return buf;
}

namespace {

// The header is written into the room the conversion leaves before the text.
std::string WithPhoneHeader(std::string out, std::size_t room, int textMode) {
  out[0] = '\xFF';
  out[1] = '\xFE';
  if (textMode != 1) return out;
  const std::string digits = LengthDigits(static_cast<long long>(out.size() - room));
  // Reached only when the length needs more than ten digits: the header no longer fits the
  // reserved room, so the whole string is rebuilt around it.
  if (2 + digits.size() + 4 != room) return "\xFF\xFE" + digits + std::string("\x0D\x00\x0A\x00", 4) + out.substr(room);
  out.replace(2, digits.size(), digits);
  out.replace(room - 4, 4, "\x0D\x00\x0A\x00", 4);
  return out;
}

// In mode 1 the room is 16 bytes: 2 for the byte-order mark, 10 for the digits, 4 for CR LF in
// UTF-16LE.
std::size_t PhoneHeaderRoom(int textMode) { return textMode == 1 ? 2 + 10 + 4 : 2; }

}  // namespace

std::string EncodePhoneText(std::string_view gbk, int textMode) {
  std::string body = AnsiToUtf16LE(gbk);
  std::string out = "\xFF\xFE";
  if (textMode == 1) {
    // The length counts the bytes of the UTF-16LE text alone, without mark and header. "AB" gives
    // 0000000004 in an entry of 20 bytes.
    out += LengthDigits(static_cast<long long>(body.size()));
    // The digits are single bytes but this line break is UTF-16LE; the explicit 4 keeps its zero
    // bytes, which would otherwise end the literal.
    out.append("\x0D\x00\x0A\x00", 4);
  }
  out += body;
  return out;
}

std::string EncodeTextModePhoneText(std::string_view raw, int textMode) {
  // Without this return an empty chapter would still yield a mark and header, as EncodePhoneText
  // does for empty text.
  if (raw.empty()) return {};
  const std::size_t room = PhoneHeaderRoom(textMode);
  return WithPhoneHeader(TextModeToUtf16LE(raw, room), room, textMode);
}

std::string JarVendorText() { return "Corvane (" + GetMakerCredits().HomeHost + ")"; }

std::string JarCreditsBlock() {
  const MakerCredits& c = GetMakerCredits();
  return kRule + kCrLf + c.CreditLine + kCrLf + "Email: " + c.Email + kCrLf + "Home: " + c.HomeHost + kCrLf + "  " +
         c.Location + kCrLf + kRule + kCrLf;
}

std::string JarAboutTextGbk(const CBookSettings& s) {
  const MakerCredits& c = GetMakerCredits();
  // Read once, so that the date and the time printed below belong to the same moment.
  std::time_t now = BookNow();
  const std::string full2 = "\xA1\xA1\xA1\xA1";  // two full-width blanks

  std::string out;
  out += kRule + kCrLf;
  out += kReaderLine + kCrLf;
  out += c.CreditLine + kCrLf + "Email: " + c.Email + kCrLf + "Home:" + c.HomeHost + kCrLf;
  out += "  " + c.Location + kCrLf + kRule + kCrLf;
  out += G("本电子书相关信息:") + kCrLf;
  out += G("标题:") + s.BookTitle + kCrLf;
  out += G("来源:") + s.BookWhereForm + kCrLf;
  out += G("作者:") + s.BookAuthor + kCrLf;
  out += G("下载:") + s.LocationUrl + kCrLf;
  out += G("发布:") + s.Producers + " " + s.ProducersEmail + kCrLf;
  out += G("时间:") + FormatBookDate(now) + " " + FormatBookTime(now) + kCrLf + kCrLf;
  out += G("相关声明：") + kCrLf;
  out += full2 + G("本电子书由发布者使用") + c.ProductName +
         G("制作，作品的版权归原作者所有，与发布者及制作软件无关；原作者如有异议，请与发布者联系。") + kCrLf;
  out += full2 + G("发布者的联系方式见上面的本电子书相关信息。") + kCrLf;
  out += full2 + c.ProductName + " " + c.AuthorNick + kCrLf;
  out += full2 + c.HomeHost + kCrLf;
  out += c.HomeTown;
  return out;
}

std::string BuildJarIndexText(const std::vector<JarEntry>& entries) {
  // The entry count comes first, then two lines per entry, title and absolute path in the jar.
  // Sizes are left out. An empty list gives just "0".
  std::string text = std::to_string(entries.size()) + kCrLf;
  for (const auto& e : entries) text += e.Title + kCrLf + "/" + e.Name + kCrLf;
  return EncodePhoneText(text, 1);
}

std::string WriteUtf(std::string_view utf8) {
  std::size_t n = utf8.size();
  if (n > 65535) {
    n = 65535;
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;  // back to a lead byte
  }
  std::string out;
  out.push_back(static_cast<char>(n >> 8));
  out.push_back(static_cast<char>(n & 0xFF));
  out.append(utf8.substr(0, n));
  return out;
}

std::string BuildJarIndexBlob(const JarModuleInfo& module, const std::string& bookName,
                              const std::vector<JarEntry>& entries) {
  const MakerCredits& c = GetMakerCredits();
  std::string out;
  if (module.IndexForm == JarIndexForm::BlobWithZero) out += WriteUtf("0");
  out += WriteUtf(AnsiToUtf8(bookName));
  out += WriteUtf(std::to_string(entries.size()));
  // The modules with a blob index use text mode 0, where only the two-byte mark precedes the text,
  // so Size - 2 is the length of the text itself: 1002 stored bytes are listed as 1000.
  for (const auto& e : entries)
    out += WriteUtf(AnsiToUtf8(e.Name + "," + std::to_string(e.Size - 2) + "," + e.Title));
  std::string credits = kRule + kReaderLine + " ";
  if (!module.ShortCredits) credits += c.CreditLine + " " + "Email: " + c.Email + " " + "Home: " + c.HomeHost + "  ";
  credits += "  " + c.Location + " " + kRule + " ";
  out += WriteUtf(AnsiToUtf8(credits));
  return out;
}

std::string BuildJarManifest(const JarModuleInfo& m, const std::string& bookName) {
  std::string name = AnsiToUtf8(bookName);
  std::string v = JarVendorText();
  std::string out;
  out += "Manifest-Version: 1.0\r\n";
  out += "MicroEdition-Configuration: CLDC-1.0\r\n";
  out += "MIDlet-Name: " + name + kCrLf;
  out += "Created-By: " + v + kCrLf;
  out += "MIDlet-Vendor: " + v + kCrLf;
  if (m.IconLine) out += "MIDlet-Icon: /icon.png\r\n";
  // An empty icon still keeps its place between the commas, as MIDlet-1 has the fixed form name,
  // icon, class.
  out += "MIDlet-1: " + name + ", " + m.ManifestIcon + ", " + m.MainClass + kCrLf;
  out += std::string("MIDlet-Version: ") + m.Version + kCrLf;
  out += "MicroEdition-Profile: MIDP-1.0\r\n";
  if (m.ManifestEmptyLine) out += kCrLf;
  return out;
}

std::string BuildJadText(const JarModuleInfo& m, const std::string& bookName, const std::string& jarFileName,
                         long long jarSize) {
  std::string name = AnsiToUtf8(bookName);
  // MIDP requires name, version and vendor to be the same here as in the manifest, or the phone
  // refuses the jar; change them in both builders together.
  std::vector<std::string> lines = {
      "MIDlet-Name: " + name,
      std::string("MIDlet-Version: ") + m.Version,
      "MIDlet-Vendor: " + JarVendorText(),
      "MicroEdition-Profile: MIDP-1.0",
      "MicroEdition-Configuration: CLDC-1.0",
      "MIDlet-Jar-URL: " + AnsiToUtf8(jarFileName),
      "MIDlet-Jar-Size: " + std::to_string(jarSize),
  };
  if (m.IconLine) lines.push_back("MIDlet-Icon: /icon.png");
  lines.push_back("MIDlet-1: " + name + ", " + m.JadIcon + ", " + m.MainClass);
  std::string out;
  // The line break goes between lines only, so the JAD ends without one, unlike the manifest.
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? kCrLf : "") + lines[i];
  return out;
}

}  // namespace book
