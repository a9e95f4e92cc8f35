// The HTML pages of the generated books (GBK, charset gb2312): the page head with its style
// sheet, the banner, the book information table, the footer, the contents and about pages.
#pragma once

#include <string>

#include "book_engine/builders/maker_credits.h"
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
// The pages name the maker from `credits` (its home page, logo and texts); a test hands in others.
std::string BuildPageBanner(const MakerCredits& credits = GetMakerCredits());
std::string BuildBookInfoTable(const CBookSettings& settings);
std::string BuildPageFooter(const MakerCredits& credits = GetMakerCredits());
// The links line at the top of the contents and chapter pages.
std::string BuildTopLinks(const MakerCredits& credits = GetMakerCredits());
std::string BuildChmIndexPage(const CBookSettings& settings, const ChapterList& chapters, const PageStyle& style,
                              const MakerCredits& credits = GetMakerCredits());
std::string BuildAboutPage(const CBookSettings& settings, const PageStyle& style,
                           const MakerCredits& credits = GetMakerCredits());

}  // namespace book
