#include "downloader_app/link_list_dlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTreeWidget>
#include <algorithm>

#include "book_engine/text/url.h"
#include "downloader_app/dialog_controls.h"
#include "downloader_app/link_filter_dlg.h"
#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/ui/skin_button.h"
#include "platform/text/gbk.h"

using fw::G;
using namespace link_list_ids;

// ---- links ----

LinkParts SplitLink(const std::string& url) {
  using namespace plat::text;
  LinkParts parts;
  const std::string link = ToLowerAscii(ReplaceAll(url, "\\", "/"));
  // Only an address with a scheme names a server: a script call or a relative link has none.
  book::UrlParts split;
  if (Find(link, "://") == std::string::npos || !book::ParseUrl(link, split)) return parts;
  parts.Host = ToLowerAscii(split.Server);

  std::string path = split.Object, query;
  if (const std::size_t q = FindByte(path, '?'); q != std::string::npos) {
    query = path.substr(q);
    path.resize(q);
  }
  const std::size_t slash = FindLastByte(path, '/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string ext;
  if (const std::size_t dot = FindLastByte(name, '.'); dot != std::string::npos) ext = name.substr(dot + 1);
  ext += query;
  if (const std::size_t eq = FindByte(ext, '='); eq != std::string::npos) ext.resize(eq + 1);
  if (const std::size_t hash = FindByte(ext, '#'); hash != std::string::npos) ext.resize(hash);
  parts.Extension = ext;
  return parts;
}

std::string GetLinkHost(const std::string& url) { return SplitLink(url).Host; }
std::string GetLinkExtension(const std::string& url) { return SplitLink(url).Extension; }

namespace {

constexpr int kClientWidth = 620;
constexpr int kClientHeight = 440;



// The small picture every row shows: a page with a link.
QIcon RowIcon() {
  QPixmap pm(16, 16);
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

// The index of value in list, appended with count 1 when new, else its count raised.
int Tally(std::vector<std::string>& list, std::vector<int>& counts, const std::string& value) {
  const auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) {
    const int i = static_cast<int>(it - list.begin());
    ++counts[i];
    return i;
  }
  list.push_back(value);
  counts.push_back(1);
  return static_cast<int>(list.size()) - 1;
}

// Flags with only the most frequent entry set (the earlier one on a tie).
std::vector<int> MostFrequent(const std::vector<int>& counts) {
  std::vector<int> flags(counts.size(), 0);
  if (!counts.empty()) flags[std::max_element(counts.begin(), counts.end()) - counts.begin()] = 1;
  return flags;
}

}  // namespace

CLinkListDlg::CLinkListDlg(QWidget* parent) : CSkinDialog(parent) {
  static const fw::Command<CLinkListDlg> kCommands[] = {
      {kOptions, &CLinkListDlg::OnOptions},     {kToggle, &CLinkListDlg::OnToggleSelected},
      {kFilter, &CLinkListDlg::OnChooseFilter}, {kSelectAll, &CLinkListDlg::OnSelectAll},
      {kClear, &CLinkListDlg::OnClearAll},
  };
  SetCommands<CLinkListDlg>(kCommands);
}

CLinkListDlg::~CLinkListDlg() = default;

int CLinkListDlg::AddLink(const std::string& url, const std::string& title) {
  m_entries.push_back({title, url, 0});
  return static_cast<int>(m_entries.size());
}

std::string CLinkListDlg::GetCheckedLinks(std::vector<std::string>& urls, std::vector<std::string>& titles) const {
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
  auto place = [&](int id, auto* w, int x, int y, int width, int height) {
    return PlaceControl(*this, id, w, ox + x, oy + y, width, height);
  };
  auto button = [&](int id, const char8_t* text, int x, int y, int width) {
    auto* b = new CSkinButton(G(text));
    b->setAutoDefault(false);
    place(id, b, x, y, width, 26);
    return b;
  };

  place(0, new QLabel(fw::Qs(G(u8"当前URL:"))), 10, 10, 64, 20);
  auto* location = new QLineEdit;
  location->setReadOnly(true);
  place(kLocationUrl, location, 76, 9, 426, 22);
  place(kHomeLink, NewHomeLink(), 514, 10, 96, 20);
  place(0, new QLabel(fw::Qs(G(u8"标题名:"))), 10, 40, 64, 20);
  place(kBookName, new QLineEdit, 76, 39, 426, 22);

  auto* note = new QLabel(fw::Qs(G(u8"注意:只有标志的URL才会添加到任务列表中;另外使用鼠标右键可弹出菜单进行更好的控制")));
  note->setWordWrap(true);
  place(0, note, 10, 68, 600, 36);

  m_list = new QTreeWidget;
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setColumnCount(2);
  m_list->setHeaderLabels({fw::Qs(G(u8"标题名称")), QStringLiteral("URL")});
  m_list->header()->setStretchLastSection(false);
  m_list->setColumnWidth(0, 250);
  m_list->setColumnWidth(1, 250);
  place(kList, m_list, 10, 106, 600, 286);
  m_list->setContextMenuPolicy(Qt::NoContextMenu);  // the list has no context menu

  const int by = 404;
  button(kOptions, u8"选项", 10, by, 60);
  button(kToggle, u8"选/不选", 76, by, 72);
  button(kFilter, u8"选择持定", 154, by, 80);
  button(kArrange, u8"排列", 240, by, 60)->hide();
  button(kSelectAll, u8"全选", 240, by, 60);
  button(kClear, u8"清除", 306, by, 60);
  auto* ok = button(fw::IDOK, u8"确定(&O)", 444, by, 80);
  ok->setDefault(true);
  button(fw::IDCANCEL, u8"退出", 530, by, 80);

  resize(ox + kClientWidth + kClientMargins.right(), oy + kClientHeight + kClientMargins.bottom());
}

void CLinkListDlg::DoDataExchange(fw::DataExchange& dx) {
  dx.Text(kBookName, m_strBookName);
  dx.Text(kLocationUrl, m_strLocationUrl);
}

void CLinkListDlg::BuildFilterLists() {
  m_sites.clear();
  m_extensions.clear();
  entrySite_.clear();
  entryExtension_.clear();
  std::vector<int> siteCounts, extensionCounts;
  for (const LinkEntry& e : m_entries) {
    const LinkParts parts = SplitLink(e.Url);
    entrySite_.push_back(Tally(m_sites, siteCounts, parts.Host));
    entryExtension_.push_back(Tally(m_extensions, extensionCounts, parts.Extension));
  }
  m_siteFlags = MostFrequent(siteCounts);
  m_extensionFlags = MostFrequent(extensionCounts);
}

bool CLinkListDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  BuildFilterLists();
  const QIcon icon = RowIcon();
  FromCode([&] {
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<int>(m_entries.size()));
    for (const LinkEntry& e : m_entries) {
      auto* row = new QTreeWidgetItem({fw::Qs(e.Title), fw::Qs(e.Url)});
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      row->setCheckState(0, Qt::Unchecked);
      row->setIcon(0, icon);
      rows.append(row);
    }
    m_list->addTopLevelItems(rows);
  });
  ApplyFilter();
  return true;
}

bool CLinkListDlg::IsRowTicked(int row) const {
  const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
  return item && item->checkState(0) == Qt::Checked;
}

void CLinkListDlg::SetRowTicked(int row, bool ticked) {
  if (QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr)
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void CLinkListDlg::ApplyFilter() {
  const std::string whole = G(u8"全文阅读"), volume = G(u8"分卷阅读");
  for (std::size_t i = 0; i < m_entries.size() && i < entrySite_.size(); ++i) {
    const std::string& title = m_entries[i].Title;
    const bool tick = plat::text::Find(title, whole) == std::string::npos &&
                      plat::text::Find(title, volume) == std::string::npos && m_siteFlags[entrySite_[i]] &&
                      m_extensionFlags[entryExtension_[i]];
    SetRowTicked(static_cast<int>(i), tick);
  }
}

void CLinkListDlg::OnSelectAll() {
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) SetRowTicked(i, true);
}

void CLinkListDlg::OnClearAll() {
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) SetRowTicked(i, false);
}

void CLinkListDlg::OnToggleSelected() {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : m_list->selectedItems()) rows.push_back(m_list->indexOfTopLevelItem(item));
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  const bool tick = !IsRowTicked(rows.front());
  for (int row : rows) SetRowTicked(row, tick);
}

void CLinkListDlg::OnChooseFilter() {
  CLinkFilterDlg filter(this);
  filter.m_sites = m_sites;
  filter.m_siteFlags = m_siteFlags;
  filter.m_extensions = m_extensions;
  filter.m_extensionFlags = m_extensionFlags;
  if (filter.DoModal() != fw::IDOK) return;
  m_siteFlags = filter.m_siteFlags;
  m_extensionFlags = filter.m_extensionFlags;
  ApplyFilter();
}

void CLinkListDlg::OnOK() {
  if (!UpdateData(true)) return;
  for (std::size_t i = 0; i < m_entries.size(); ++i) m_entries[i].Ticked = IsRowTicked(static_cast<int>(i)) ? 1 : 0;
  EndDialog(fw::IDOK);
}
