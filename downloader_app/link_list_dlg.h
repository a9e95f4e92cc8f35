// The link list dialog: every link of an index file with a tick box; the likely chapter
// links (the most frequent site with the most frequent extension) come ticked, and the
// user edits the ticks and the book name.
//
// The list is a view over the entries (a model that reads them as rows are drawn), so that
// showing, ticking and filtering take time and memory in proportion to the links: a list
// of 200,000 links opens within a second.
#pragma once

#include <string>
#include <vector>

#include "skin/skin_dialog.h"

class CSkinButton;
class QTreeView;

namespace dlapp {

class LinkListModel;

// One link, in the order added.
struct LinkEntry {
  std::string Title;
  std::string Url;
  int Ticked = 0;  // the row's tick when OK was pressed
};

// What SplitLink takes from a URL (GBK, lower case).
struct LinkParts {
  std::string Host;       // empty when the URL does not parse (a script or relative link)
  std::string Extension;  // see SplitLink
};

// The host and the "extension" of a link: the file-name extension of its path without the
// dot, followed by its query cut right after the first "=" ("x.asp?id=3" gives "asp?id="),
// cut before any "#". Case and backslashes do not count.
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

  // The rows' ticks now.
  bool IsRowTicked(int row) const;
  void SetRowTicked(int row, bool ticked);
  QTreeView* List() const { return m_list; }

  // Ticks exactly the rows whose site and extension are chosen and whose title is not a
  // "read everything" link.
  void ApplyFilter();

  // Handlers.
  void OnToggleSelected();
  void OnChooseFilter();
  void OnSelectAll();
  void OnClearAll();
  void OnOptions() {}

  std::string m_strLocationUrl;  // set before the modal run
  std::string m_strBookName;     // set before the modal run, edited by the user
  std::vector<LinkEntry> m_entries;
  // Distinct hosts and extensions of the entries in first-seen order, each with its flag.
  std::vector<std::string> m_sites;
  std::vector<int> m_siteFlags;
  std::vector<std::string> m_extensions;
  std::vector<int> m_extensionFlags;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange& dx) override;
  void OnOK() override;

 private:
  void BuildFilterLists();

  QTreeView* m_list = nullptr;
  LinkListModel* m_model = nullptr;  // owned by the list
  // The index of each entry's site and extension in the lists above.
  std::vector<int> entrySite_, entryExtension_;
};

}  // namespace dlapp
