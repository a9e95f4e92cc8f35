/*
 * Converts between GBK bytes and QString in both directions, with UTF-16 as the middle step.
 */
#include "framework/text.h"

#include "platform/text/codepage.h"

namespace fw {

using plat::text::CodePage;

QString Qs(std::string_view gbk) {
  const std::u16string u = plat::text::Decode(CodePage::Gbk, gbk);
  // The explicit length keeps text after an embedded NUL.
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

std::string Gbk(const QString& text) {
  return plat::text::Encode(
      CodePage::Gbk, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<std::size_t>(text.size())));
}

}  // namespace fw
