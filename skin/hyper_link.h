// A hyperlink static: an underlined text on its own background that opens an address through
// the desktop seam when clicked (only http and https addresses are opened). The dialogs of both
// programs use it for their home-page and help links.
#pragma once

#include <QColor>
#include <QLabel>
#include <string>
#include <string_view>

class CHyperLink : public QLabel {
 public:
  explicit CHyperLink(QWidget* parent = nullptr);

  // The shown text (GBK) and the address (GBK) it opens; an empty address opens nothing.
  void SetLink(std::string_view textGbk, std::string_view urlGbk);
  void SetBkColor(const QColor& colour);
  const std::string& Url() const { return m_url; }

  // Opens the address as a click does; false when nothing was opened.
  bool Follow();

 private:
  std::string m_url;
};

// The programs' "Quilloruzoz" link to the home page on its light grey background; the caller
// gives the home page's address (GBK).
CHyperLink* NewHomeLink(std::string_view homeUrlGbk);
