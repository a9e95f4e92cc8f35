// The link list dialog: every link of an index file with a tick box; the likely chapter
// links (the most frequent site with the most frequent extension) come ticked, and the
// user edits the ticks and the book name.
#pragma once

#include <string>
#include <vector>

#include "maker_app/ui/skin_dialog.h"

// One link, in the order added.
struct LinkEntry {
  std::string Title;
  std::string Url;
  int Ticked = 0;  // the row's tick when OK was pressed
};

// What SplitLink takes from a URL.
struct LinkParts {
  std::string Host;       // lower case; empty when the URL does not parse
  std::string Extension;  // lower case, see SplitLink
};

// The host and the "extension" of a link: the file-name extension of its path, then its
// query cut right after the first "=" (so "x.asp?id=3" gives "asp?id="), never a "#" part.
LinkParts SplitLink(const std::string& url);
std::string GetLinkHost(const std::string& url);
std::string GetLinkExtension(const std::string& url);

class CLinkListDlg : public CSkinDialog {
 public:
  explicit CLinkListDlg(QWidget* parent = nullptr);
  ~CLinkListDlg() override;

  // Before the modal run: appends a link; returns the number of links.
  int AddLink(const std::string& url, const std::string& title);
  // After OK: the book name as the user left it; urls and titles of the ticked links in
  // list order.
  std::string GetCheckedLinks(std::vector<std::string>& urls, std::vector<std::string>& titles) const;

  std::string m_strLocationUrl;  // set before the modal run
  std::string m_strBookName;     // set before the modal run, edited by the user
  std::vector<LinkEntry> m_entries;

 protected:
  void CreateControls() override;
};
