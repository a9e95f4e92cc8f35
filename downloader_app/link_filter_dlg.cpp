#include "downloader_app/link_filter_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

#include "book_engine/settings/home_page.h"
#include "downloader_app/downloader_resources.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "skin/hyper_link.h"
#include "skin/skin_button.h"

namespace dlapp {

using fw::G;
using namespace res;

namespace {

// An automatic three-state box: a click turns ticked into mixed, mixed into clear and clear
// into ticked. Its list follows (every entry ticked only when the box is now ticked); the box
// keeps the state the click gave it (mixed over a list of clear entries too) until an entry
// changes.
class AllBox : public QCheckBox {
 public:
  explicit AllBox(const QString& text) : QCheckBox(text) { setTristate(true); }

 protected:
  void nextCheckState() override {
    switch (checkState()) {
      case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
      case Qt::PartiallyChecked: setCheckState(Qt::Unchecked); break;
      default: setCheckState(Qt::Checked); break;
    }
  }
};

}  // namespace

CLinkFilterDlg::CLinkFilterDlg(QWidget* parent) : fw::CDialog(parent) {
  static const fw::Notify<CLinkFilterDlg> kNotify[] = {
      {IDC_FILTER_ALL_SITES, fw::Event::Clicked, &CLinkFilterDlg::OnAllSites},
      {IDC_FILTER_ALL_EXTENSIONS, fw::Event::Clicked, &CLinkFilterDlg::OnAllExtensions},
  };
  SetNotifications<CLinkFilterDlg>(kNotify);
}

CLinkFilterDlg::~CLinkFilterDlg() = default;

void CLinkFilterDlg::CreateControls() {
  SetWindowText(G(u8"选择连接"));
  PlaceItem(0, new QLabel(fw::Qs(G(u8"站点:"))), 10, 10, 120, 20);
  m_allSites = new AllBox(fw::Qs(G(u8"全部")));
  PlaceItem(IDC_FILTER_ALL_SITES, m_allSites, 10, 32, 200, 20);
  m_siteList = new QListWidget;
  PlaceItem(IDC_FILTER_SITES, m_siteList, 10, 54, 220, 220);
  PlaceItem(0, new QLabel(fw::Qs(G(u8"文件扩展名:"))), 244, 10, 120, 20);
  m_allExtensions = new AllBox(fw::Qs(G(u8"全部")));
  PlaceItem(IDC_FILTER_ALL_EXTENSIONS, m_allExtensions, 244, 32, 200, 20);
  m_extensionList = new QListWidget;
  PlaceItem(IDC_FILTER_EXTENSIONS, m_extensionList, 244, 54, 220, 220);

  PlaceItem(IDC_FILTER_HOME_LINK, NewHomeLink(book::kDefaultHomePageUrl), 10, 290, 96, 20);
  auto* ok = new CSkinButton(G(u8"确定(&O)"));
  ok->setDefault(true);
  PlaceItem(fw::IDOK, ok, 298, 286, 80, 26);
  auto* cancel = new CSkinButton("Cancel");
  cancel->setAutoDefault(false);
  PlaceItem(fw::IDCANCEL, cancel, 384, 286, 80, 26);
  resize(474, 322);

  // Every change of a tick, by the user or by an "all" box, sets the "all" box again.
  connect(m_siteList, &QListWidget::itemChanged, this, [this] { UpdateAllBox(m_siteList, m_allSites); });
  connect(m_extensionList, &QListWidget::itemChanged, this,
          [this] { UpdateAllBox(m_extensionList, m_allExtensions); });
}

void CLinkFilterDlg::Fill(QListWidget* list, const std::vector<std::string>& names, const std::vector<int>& flags,
                          bool extensions) {
  list->clear();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QString text = extensions && names[i].empty() ? QStringLiteral("<No Ext>") : fw::Qs(names[i]);
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(i < flags.size() && flags[i] ? Qt::Checked : Qt::Unchecked);
  }
}

bool CLinkFilterDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  FromCode([&] {
    Fill(m_siteList, m_sites, m_siteFlags, false);
    Fill(m_extensionList, m_extensions, m_extensionFlags, true);
  });
  UpdateAllBox(m_siteList, m_allSites);
  UpdateAllBox(m_extensionList, m_allExtensions);
  return true;
}

void CLinkFilterDlg::UpdateAllBox(QListWidget* list, QCheckBox* box) {
  int ticked = 0;
  for (int i = 0; i < list->count(); ++i) ticked += list->item(i)->checkState() == Qt::Checked;
  const Qt::CheckState state = ticked == 0                 ? Qt::Unchecked
                               : ticked == list->count()   ? Qt::Checked
                                                           : Qt::PartiallyChecked;
  const QSignalBlocker quiet(box);
  box->setCheckState(state);
}

void CLinkFilterDlg::SetAll(QListWidget* list, QCheckBox* box) {
  if (list->count() == 0) {
    UpdateAllBox(list, box);  // nothing to tick: the box stays clear
    return;
  }
  // The entries' changes do not set the box again: it keeps the state of the click.
  const QSignalBlocker quiet(list);
  const Qt::CheckState state = box->checkState() == Qt::Checked ? Qt::Checked : Qt::Unchecked;
  for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(state);
}

void CLinkFilterDlg::OnAllSites() { SetAll(m_siteList, m_allSites); }

void CLinkFilterDlg::OnAllExtensions() { SetAll(m_extensionList, m_allExtensions); }

void CLinkFilterDlg::ReadFlags(const QListWidget* list, std::vector<int>& flags) {
  flags.assign(static_cast<std::size_t>(list->count()), 0);
  for (int i = 0; i < list->count(); ++i) flags[static_cast<std::size_t>(i)] = list->item(i)->checkState() == Qt::Checked;
}

void CLinkFilterDlg::OnOK() {
  ReadFlags(m_siteList, m_siteFlags);
  ReadFlags(m_extensionList, m_extensionFlags);
  EndDialog(fw::IDOK);
}

}  // namespace dlapp
