// The HTML pages of the generated books (GBK, charset gb2312): the page head with its style
// sheet, the banner, the book information table, the footer, the contents and about pages.
#pragma once

#include <string>

#include "book_engine/records/book_settings.h"

namespace book {

// Font size and colours of a book's pages, as the calling builder sets them.
struct PageStyle {
  std::string FontSize = "10pt";   // text of the FONT-SIZE declarations
  std::string TextColor = "#000000";
  std::string BackColor = "#FFFFED";
};

// "#RRGGBB" of a colour with red in the lowest byte.
std::string FormatHtmlColor(int color);
std::string BuildPageHead(const std::string& title, const PageStyle& style);
std::string BuildPageBanner();
std::string BuildBookInfoTable(const CBookSettings& settings);
std::string BuildPageFooter();
// The links line at the top of the contents and chapter pages.
std::string BuildTopLinks();
std::string BuildChmIndexPage(const CBookSettings& settings, const ChapterList& chapters, const PageStyle& style);
std::string BuildAboutPage(const CBookSettings& settings, const PageStyle& style);

}  // namespace book
