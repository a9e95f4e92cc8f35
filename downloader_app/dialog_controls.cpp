/*
 * Builds the home page link without a parent; PlaceControl can put it into a dialog.
 */
#include "downloader_app/dialog_controls.h"

#include "book_engine/text/folder_utils.h"
#include "maker_app/ui/hyper_link.h"

CHyperLink* NewHomeLink() {
  auto* link = new CHyperLink;
  link->SetLink("Quilloruzoz", book::g_HomePageUrl);
  link->SetBkColor(QColor(0xE6, 0xE6, 0xE6));
  return link;
}
