/*
 * Shows a link as rich text and opens a stored address when the link is activated by mouse or
 * keyboard. The address is kept apart from the shown text, and the label's link signal leads to
 * Follow, which hands it to the desktop.
 */
#include "skin/hyper_link.h"

#include <QPalette>

#include "framework/desktop.h"
#include "framework/text.h"

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setCursor(Qt::PointingHandCursor);
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(this, &QLabel::linkActivated, this, [this] { Follow(); });
}

void CHyperLink::SetLink(std::string_view textGbk, std::string_view urlGbk) {
  m_url = std::string(urlGbk);
  // Escaping keeps characters such as < in the caption from being read as markup; the href is a
  // fixed word that Follow does not use.
  setText(QStringLiteral("<a href=\"link\">%1</a>").arg(fw::Qs(textGbk).toHtmlEscaped()));
  setToolTip(fw::Qs(urlGbk));
}

void CHyperLink::SetBkColor(const QColor& colour) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colour);
  setPalette(pal);
}

bool CHyperLink::Follow() { return !m_url.empty() && fw::Desktop().OpenUrl(m_url); }

CHyperLink* NewHomeLink(std::string_view homeUrlGbk) {
  auto* link = new CHyperLink;
  link->SetLink("Quilloruzoz", homeUrlGbk);
  link->SetBkColor(QColor(0xE6, 0xE6, 0xE6));
  // The link has no parent yet, so the caller must give it one or delete it.
  return link;
}
