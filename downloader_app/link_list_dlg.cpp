/*
 * Splits links into host and extension, finds the commonest of each, and shows the links in a list
 * where the rows matching both start ticked. Links are added before the modal run; OnInitDialog
 * then tallies hosts and extensions, sizes the model's ticks and applies the filter, in that
 * order. While the dialog runs, the user's ticks live in the model, and OnOK copies them to the
 * entries, where GetCheckedLinks reads them. The filter dialog edits copies of the flags, and
 * accepting it ticks the rows anew.
 */
#include "downloader_app/link_list_dlg.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTreeView>
#include <algorithm>
#include <unordered_map>

#include "book_engine/settings/home_page.h"
#include "downloader_app/downloader_resources.h"
#include "downloader_app/link_filter_dlg.h"
#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "platform/net/url.h"
#include "platform/text/gbk.h"
#include "skin/hyper_link.h"
#include "skin/skin_button.h"

namespace dlapp {

using fw::G;
using namespace res;

// ---- links ----

LinkParts SplitLink(const std::string& url) {
  using namespace plat::text;
  LinkParts parts;
  const std::string link = ToLowerAscii(ReplaceAll(url, "\\", "/"));
  // Only an address with a scheme names a server: a script call or a relative link has none.
  plat::net::UrlParts split;
  // Links that fail here keep both parts empty, so together they form one entry "" in the site
  // list and in the extension list.
  if (Find(link, "://") == std::string::npos || !plat::net::ParseUrl(link, split)) return parts;
  parts.Host = ToLowerAscii(split.Server);

  std::string path = split.Object, query;
  // The query has to come off before the last slash and dot are looked for, since it may hold
  // both. "/read.asp?file=a/b.txt" splits into "/read.asp" and "?file=a/b.txt", and ends as
  // "asp?file=".
  if (const std::size_t q = FindByte(path, '?'); q != std::string::npos) {
    query = path.substr(q);
    path.resize(q);
  }
  const std::size_t slash = FindLastByte(path, '/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string ext;
  // A name without a dot leaves ext empty, so "/read?id=7" gives "?id=".
  if (const std::size_t dot = FindLastByte(name, '.'); dot != std::string::npos) ext = name.substr(dot + 1);
  ext += query;
  // The value after the first "=" is dropped because it tends to differ from chapter to chapter:
  // "asp?id=3" and "asp?id=4" must fall under the same extension to be counted together.
  if (const std::size_t eq = FindByte(ext, '='); eq != std::string::npos) ext.resize(eq + 1);
  if (const std::size_t hash = FindByte(ext, '#'); hash != std::string::npos) ext.resize(hash);
  parts.Extension = ext;
  return parts;
}

std::string GetLinkHost(const std::string& url) { return SplitLink(url).Host; }
std::string GetLinkExtension(const std::string& url) { return SplitLink(url).Extension; }

namespace {

// The area inside the skin's margins, which CreateControls adds to get the window size. The
// rightmost button ends at 530 + 80 = 610, 10 short of this width.
constexpr int kLinkListClientWidth = 620;
constexpr int kLinkListClientHeight = 440;


// The small picture every row shows: a page with a link.
QIcon RowIcon() {
  QPixmap pm(16, 16);
  // A new pixmap has undefined content, so it is cleared before anything is drawn.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0x60, 0x60, 0x60));
  p.setBrush(Qt::white);
  p.drawRect(2, 1, 10, 13);
  p.setPen(QColor(0x30, 0x60, 0xC0));
  for (int y = 4; y <= 10; y += 3) p.drawLine(4, y, 10, y);
  p.setBrush(QColor(0x30, 0x60, 0xC0));
  p.drawEllipse(QPoint(12, 12), 3, 3);
  return QIcon(pm);
}

// Distinct values in first-seen order with their counts; each value found through a hash.
class Tally {
 public:
  // Both vectors must be empty at this point: Add takes the list's size as the next index and uses
  // that index for the counts as well.
  Tally(std::vector<std::string>& list, std::vector<int>& counts) : list_(list), counts_(counts) {}
  // The index of value in the list, appended with count 1 when new, else its count raised.
  int Add(const std::string& value) {
    // try_emplace stores the position a new value is about to get and leaves a known value's
    // position alone. Adding a, b, a returns 0, 1, 0 and leaves the list {a, b} with the counts
    // {2, 1}.
    const auto [it, added] = index_.try_emplace(value, static_cast<int>(list_.size()));
    if (added) {
      list_.push_back(value);
      counts_.push_back(1);
    } else {
      ++counts_[it->second];
    }
    return it->second;
  }

 private:
  std::vector<std::string>& list_;
  std::vector<int>& counts_;
  std::unordered_map<std::string, int> index_;
};

// Flags with only the most frequent entry set (the earlier one on a tie).
std::vector<int> MostFrequent(const std::vector<int>& counts) {
  std::vector<int> flags(counts.size(), 0);
  // max_element returns the first of equal maxima, so the counts {3, 5, 5} give the flags {0, 1,
  // 0}. Without entries it returns end(), which must not be written through.
  if (!counts.empty()) flags[std::max_element(counts.begin(), counts.end()) - counts.begin()] = 1;
  return flags;
}

}  // namespace

// The rows of the list: the dialog's entries, read as they are drawn, and one tick each.
class LinkListModel : public QAbstractTableModel {
 public:
  LinkListModel(const std::vector<LinkEntry>& entries, QObject* parent)
      : QAbstractTableModel(parent), entries_(entries), icon_(RowIcon()) {}

  // After the entries changed: every row unticked.
  void Reset() {
    // The row count comes from ticks_, so resizing it has to happen between the begin and end
    // calls; the view then drops what it knew of the old rows.
    beginResetModel();
    ticks_.assign(entries_.size(), 0);
    endResetModel();
  }
  bool Ticked(int row) const { return row >= 0 && row < static_cast<int>(ticks_.size()) && ticks_[row]; }
  void SetTicked(int row, bool ticked) {
    // An unchanged tick sends no signal, and a row outside the list is ignored.
    if (row < 0 || row >= static_cast<int>(ticks_.size()) || ticks_[row] == ticked) return;
    ticks_[row] = ticked;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
  }
  // Sets every row's tick from tick(row), telling the view once.
  template <typename F>
  void SetAll(F tick) {
    for (std::size_t i = 0; i < ticks_.size(); ++i) ticks_[i] = tick(i) ? 1 : 0;
    // One signal covers the whole range, so a large list costs one update instead of one per row.
    // An empty list has no valid index to report.
    if (!ticks_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    // The count follows ticks_, not entries_: links added after Reset stay out of the view until
    // the next Reset. A valid parent has no children, which keeps the tree view flat.
    return parent.isValid() ? 0 : static_cast<int>(ticks_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& at, int role) const override {
    if (!at.isValid() || at.row() >= rowCount()) return {};
    const LinkEntry& e = entries_[static_cast<std::size_t>(at.row())];
    switch (role) {
      case Qt::DisplayRole: return fw::Qs(at.column() == 0 ? e.Title : e.Url);
      case Qt::DecorationRole: return at.column() == 0 ? QVariant(icon_) : QVariant();
      case Qt::CheckStateRole: return at.column() == 0 ? QVariant(ticks_[at.row()] ? Qt::Checked : Qt::Unchecked) : QVariant();
      default: return {};
    }
  }
  bool setData(const QModelIndex& at, const QVariant& value, int role) override {
    if (!at.isValid() || at.column() != 0 || role != Qt::CheckStateRole) return false;
    // Ends in SetTicked, so a click by the user and a call from the dialog take the same path and
    // send the same signal.
    SetTicked(at.row(), value.toInt() == Qt::Checked);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& at) const override {
    if (!at.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return at.column() == 0 ? f | Qt::ItemIsUserCheckable : f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? fw::Qs(G(u8"标题名称")) : QStringLiteral("URL");
  }

 private:
  const std::vector<LinkEntry>& entries_;
  // One value per row, 0 or 1 and nothing else, because SetTicked compares it directly with a
  // bool.
  std::vector<char> ticks_;
  QIcon icon_;
};

CLinkListDlg::CLinkListDlg(QWidget* parent) : CSkinDialog(parent) {
  static const fw::Command<CLinkListDlg> kCommands[] = {
      {IDC_LINKS_OPTIONS, &CLinkListDlg::OnOptions},     {IDC_LINKS_TOGGLE, &CLinkListDlg::OnToggleSelected},
      {IDC_LINKS_FILTER, &CLinkListDlg::OnChooseFilter}, {IDC_LINKS_SELECT_ALL, &CLinkListDlg::OnSelectAll},
      {IDC_LINKS_CLEAR, &CLinkListDlg::OnClearAll},
  };
  SetCommands<CLinkListDlg>(kCommands);
}

CLinkListDlg::~CLinkListDlg() = default;

int CLinkListDlg::AddLink(const std::string& url, const std::string& title) {
  // Ticked stays 0 until OnOK fills it in from the model.
  m_entries.push_back({title, url, 0});
  return static_cast<int>(m_entries.size());
}

std::string CLinkListDlg::GetCheckedLinks(std::vector<std::string>& urls, std::vector<std::string>& titles) const {
  // Appends to the caller's vectors without clearing them; urls and titles grow in step, so equal
  // positions belong to the same link.
  for (const LinkEntry& e : m_entries) {
    if (e.Ticked != 1) continue;
    urls.push_back(e.Url);
    titles.push_back(e.Title);
  }
  return m_strBookName;
}

void CLinkListDlg::CreateControls() {
  SetWindowText(G(u8"下载HTML页面"));
  const int ox = kClientMargins.left(), oy = kClientMargins.top();

  PlaceClientItem(0, new QLabel(fw::Qs(G(u8"当前URL:"))), 10, 10, 64, 20);
  auto* location = new QLineEdit;
  location->setReadOnly(true);
  PlaceClientItem(IDC_LINKS_LOCATION_URL, location, 76, 9, 426, 22);
  PlaceClientItem(IDC_LINKS_HOME_LINK, NewHomeLink(book::kDefaultHomePageUrl), 514, 10, 96, 20);
  PlaceClientItem(0, new QLabel(fw::Qs(G(u8"标题名:"))), 10, 40, 64, 20);
  PlaceClientItem(IDC_LINKS_BOOK_NAME, new QLineEdit, 76, 39, 426, 22);

  auto* note = new QLabel(fw::Qs(G(u8"注意:只有标志的URL才会添加到任务列表中;另外使用鼠标右键可弹出菜单进行更好的控制")));
  note->setWordWrap(true);
  PlaceClientItem(0, note, 10, 68, 600, 36);

  m_list = new QTreeView;
  // The view does not take ownership of a model set on it; the list as parent is what deletes it.
  m_model = new LinkListModel(m_entries, m_list);
  m_list->setModel(m_model);
  m_list->setRootIsDecorated(false);
  m_list->setItemsExpandable(false);
  m_list->setUniformRowHeights(true);  // the view never measures every row
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->header()->setStretchLastSection(false);
  // Widths can be set only now, since the columns exist once the model is attached.
  m_list->setColumnWidth(0, 250);
  m_list->setColumnWidth(1, 250);
  PlaceClientItem(IDC_LINKS_LIST, m_list, 10, 106, 600, 286);
  m_list->setContextMenuPolicy(Qt::NoContextMenu);  // the list has no context menu

  const int by = 404;
  PlaceClientButton(IDC_LINKS_OPTIONS, G(u8"选项"), 10, by, 60);
  PlaceClientButton(IDC_LINKS_TOGGLE, G(u8"选/不选"), 76, by, 72);
  PlaceClientButton(IDC_LINKS_FILTER, G(u8"选择持定"), 154, by, 80);
  PlaceClientButton(IDC_LINKS_ARRANGE, G(u8"排列"), 240, by, 60)->hide();
  PlaceClientButton(IDC_LINKS_SELECT_ALL, G(u8"全选"), 240, by, 60);
  PlaceClientButton(IDC_LINKS_CLEAR, G(u8"清除"), 306, by, 60);
  auto* ok = PlaceClientButton(fw::IDOK, G(u8"确定(&O)"), 444, by, 80);
  ok->setDefault(true);
  PlaceClientButton(fw::IDCANCEL, G(u8"退出"), 530, by, 80);

  resize(ox + kLinkListClientWidth + kClientMargins.right(), oy + kLinkListClientHeight + kClientMargins.bottom());
}

void CLinkListDlg::DoDataExchange(fw::DataExchange& dx) {
  dx.Text(IDC_LINKS_BOOK_NAME, m_strBookName);
  dx.Text(IDC_LINKS_LOCATION_URL, m_strLocationUrl);
}

void CLinkListDlg::BuildFilterLists() {
  m_sites.clear();
  m_extensions.clear();
  entrySite_.clear();
  entryExtension_.clear();
  std::vector<int> siteCounts, extensionCounts;
  // The lists were cleared above because a tally must start from empty ones.
  Tally sites(m_sites, siteCounts), extensions(m_extensions, extensionCounts);
  entrySite_.reserve(m_entries.size());
  entryExtension_.reserve(m_entries.size());
  // Both index vectors run parallel to m_entries. The hosts a, b, a give m_sites {a, b},
  // entrySite_ {0, 1, 0} and, with the counts {2, 1}, m_siteFlags {1, 0}.
  for (const LinkEntry& e : m_entries) {
    const LinkParts parts = SplitLink(e.Url);
    entrySite_.push_back(sites.Add(parts.Host));
    entryExtension_.push_back(extensions.Add(parts.Extension));
  }
  m_siteFlags = MostFrequent(siteCounts);
  m_extensionFlags = MostFrequent(extensionCounts);
}

bool CLinkListDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  BuildFilterLists();
  // Reset gives the model its rows; before it there are no ticks for ApplyFilter to set.
  FromCode([&] { m_model->Reset(); });
  ApplyFilter();
  return true;
}

bool CLinkListDlg::IsRowTicked(int row) const { return m_model && m_model->Ticked(row); }

void CLinkListDlg::SetRowTicked(int row, bool ticked) {
  if (m_model) m_model->SetTicked(row, ticked);
}

void CLinkListDlg::ApplyFilter() {
  // ApplyFilter is public, and the model exists only once the controls have been created.
  if (!m_model) return;
  const std::string whole = G(u8"全文阅读"), volume = G(u8"分卷阅读");
  m_model->SetAll([&](std::size_t i) {
    // Entries added after BuildFilterLists have no site or extension index yet, so their rows are
    // never ticked here.
    if (i >= m_entries.size() || i >= entrySite_.size()) return false;
    const std::string& title = m_entries[i].Title;
    // Titles containing either phrase lead to the whole book or a volume on one page, not to a
    // chapter, and stay clear whatever their site and extension. Each row's tick is set afresh, so
    // ticks edited by hand are lost.
    return plat::text::Find(title, whole) == std::string::npos && plat::text::Find(title, volume) == std::string::npos &&
           m_siteFlags[entrySite_[i]] && m_extensionFlags[entryExtension_[i]];
  });
}

void CLinkListDlg::OnSelectAll() {
  m_model->SetAll([](std::size_t) { return true; });
}

void CLinkListDlg::OnClearAll() {
  m_model->SetAll([](std::size_t) { return false; });
}

void CLinkListDlg::OnToggleSelected() {
  std::vector<int> rows;
  for (const QModelIndex& at : m_list->selectionModel()->selectedRows()) rows.push_back(at.row());
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  // The topmost selected row decides for the whole selection, whatever order the rows were
  // selected in. With row 2 clear and row 5 ticked, both end ticked; a second call clears both.
  const bool tick = !IsRowTicked(rows.front());
  for (int row : rows) SetRowTicked(row, tick);
}

void CLinkListDlg::OnChooseFilter() {
  CLinkFilterDlg filter(this);
  filter.m_sites = m_sites;
  filter.m_siteFlags = m_siteFlags;
  filter.m_extensions = m_extensions;
  filter.m_extensionFlags = m_extensionFlags;
  // The filter worked on copies, so leaving it in any way but OK changes neither flags nor ticks.
  if (filter.DoModal() != fw::IDOK) return;
  // The flags come back in the order the names were given, so the indexes in entrySite_ and
  // entryExtension_ still fit them.
  m_siteFlags = filter.m_siteFlags;
  m_extensionFlags = filter.m_extensionFlags;
  ApplyFilter();
}

void CLinkListDlg::OnOK() {
  // When the exchange fails the dialog stays open and the entries keep their old ticks.
  if (!UpdateData(true)) return;
  for (std::size_t i = 0; i < m_entries.size(); ++i) m_entries[i].Ticked = IsRowTicked(static_cast<int>(i)) ? 1 : 0;
  EndDialog(fw::IDOK);
}

}  // namespace dlapp
