/*
 * Shows one project's settings on tabbed pages and puts the result back into settings on OK. The
 * constructor makes the page objects, OnInitDialog loads them and hands them to the tab control,
 * and OnReset loads and fills them again. The pages get a copy corrected by ForPages, so settings
 * itself stays as passed in until OnOK replaces it with what was read from the pages.
 */
#include "maker_app/project_settings_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "book_engine/settings/home_page.h"
#include "framework/colors.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/project_settings_pages.h"
#include "resources/maker/maker_resources.h"
#include "skin/color_picker.h"
#include "skin/hyper_link.h"
#include "skin/page_tab_ctrl.h"
#include "skin/skin_button.h"

namespace maker {

using fw::G;

namespace {

// The page objects in the order of their templates (基本, 目录, 整理, JAR, CHM, PDF, TXT) with
// the template numbers; the tabs follow the Page order.
struct PageInfo {
  const char8_t* title;
  unsigned templateId;
};
// Must follow the Page order, because OnInitDialog uses one index for both this table and pages_;
// that is why 5023 stands before 5022.
constexpr PageInfo kPages[] = {{u8"基本", 5021}, {u8"整理", 5023}, {u8"目录", 5022}, {u8"JAR书", 5024},
                               {u8"CHM书", 5025}, {u8"PDF书", 5026}, {u8"TXT书", 5027}};

std::string DisplayLines(std::string text) {
  std::string out;
  // Drops a CR only in front of an LF, so "a\r\nb" becomes "a\nb" and a lone CR stays.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

}  // namespace

CProjectSettingsDlg::CProjectSettingsDlg(const book::CBookSettings& s, std::string projectName, int initialPage,
                                         QWidget* parent)
    : CSkinDialog(parent), settings(s), projectName_(std::move(projectName)), initialPage_(initialPage) {
  // LoadPages and OnReset call through every slot without a null test, so a new Page value needs
  // its object here.
  pages_[kBookInfo] = std::make_unique<CBookInfoTab>();
  pages_[kScheme] = std::make_unique<CSchemeTab>();
  pages_[kSaveDir] = std::make_unique<CSaveDirTab>();
  pages_[kJar] = std::make_unique<CJarTab>();
  pages_[kChm] = std::make_unique<CChmTab>();
  pages_[kPdf] = std::make_unique<CPdfTab>();
  pages_[kTxt] = std::make_unique<CTxtTab>();
  static const fw::Command<CProjectSettingsDlg> commands[] = {
      {res::IDC_SETTINGS_RESET, &CProjectSettingsDlg::OnReset},
  };
  SetCommands<CProjectSettingsDlg>(commands);
}

// Defined here because the header only declares CSettingsPage, and destroying the unique_ptr
// members needs the complete type.
CProjectSettingsDlg::~CProjectSettingsDlg() = default;

CSettingsPage* CProjectSettingsDlg::GetPage(Page page) const { return pages_[page].get(); }

book::CBookSettings CProjectSettingsDlg::ForPages(const book::CBookSettings& s) {
  book::CBookSettings out = s;
  // The cast turns a negative value into a huge one, so one test catches both ends: -1 becomes
  // 4294967295 and gives 0, while 17 is kept.
  if (static_cast<unsigned>(out.PhoneType) > 17) out.PhoneType = 0;
  if (out.TextHight < 6 || out.TextHight > 16) out.TextHight = 10;
  return out;
}

void CProjectSettingsDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"工程设置")));
  setFixedSize(600, 424);
  auto* link = new CHyperLink;
  link->SetLink(G(u8"Quillo电子书制作"), book::kDefaultHomePageUrl);
  link->SetBkColor(fw::Bgr(0xE6E6E6));
  PlaceItem(res::IDC_SETTINGS_HOME_LINK, link, 14, 30, 176, 22);
  PlaceItem(0, new QLabel(fw::Qs(G(u8"当前工程名:"))), 14, 58, 176, 20);
  auto* name = new QLineEdit;
  name->setReadOnly(true);
  PlaceItem(res::IDC_SETTINGS_PROJECT_NAME, name, 14, 78, 176, 22);
  PlaceItem(0, new QLabel(fw::Qs(G(u8"原始下载URL:"))), 14, 106, 176, 20);
  PlaceItem(0, new QLabel(fw::Qs(G(u8"作品简介:(请输入本作品说明)"))), 14, 126, 186, 20);
  // The introduction is edited in its own dialog; this box only shows it.
  auto* info = new QPlainTextEdit;
  info->setReadOnly(true);
  PlaceItem(res::IDC_SETTINGS_INFO, info, 14, 148, 176, 226);

  tabs_ = new CPageTabCtrl;
  PlaceItem(res::IDC_SETTINGS_TABS, tabs_, 200, 30, 386, 344);

  auto button = [&](int id, const char8_t* text, int x) {
    auto* b = new CSkinButton(G(text));
    b->setAutoDefault(false);
    PlaceItem(id, b, x, 384, 88, 28);
  };
  button(fw::IDOK, u8"确定(&O)", 302);
  button(res::IDC_SETTINGS_RESET, u8"Reset(&R)", 398);
  button(fw::IDCANCEL, u8"取消(&C)", 494);
}

bool CProjectSettingsDlg::OnInitDialog() {
  const std::string info = G(u8"工程文件名:") + settings.ProjectPath + G(u8"\r\n书名:") + settings.BookTitle +
                           G(u8"\r\n来源:") + settings.LocationUrl + "\r\n\r\n" + G(u8"简介:\r\n") + settings.Intro;
  CSkinDialog::OnInitDialog();
  SetDlgItemText(res::IDC_SETTINGS_PROJECT_NAME, projectName_);
  SetDlgItemText(res::IDC_SETTINGS_INFO, DisplayLines(info));
  const QIcon icon(res::ProgramIcon());
  setWindowIcon(icon);
  LoadPages();
  // Handed over here rather than in the constructor, because the caller sets Library after
  // constructing the dialog.
  static_cast<CSchemeTab*>(pages_[kScheme].get())->Library = Library;
  // Pages already in the tab control are kept, so the same objects are not added a second time.
  if (tabs_->GetPageCount() == 0) {
    for (int i = 0; i < kPageCount; ++i) tabs_->AddPage(G(kPages[i].title), pages_[i].get(), kPages[i].templateId);
    tabs_->CreatePages();
  }
  if (initialPage_ != 0) tabs_->SetActivePage(initialPage_);
  return true;
}

void CProjectSettingsDlg::LoadPages() {
  const book::CBookSettings shown = ForPages(settings);
  for (auto& page : pages_) page->Load(shown);
}

void CProjectSettingsDlg::OnReset() {
  // Goes back to the values the dialog was opened with, not to program defaults, as editing the
  // pages does not touch settings.
  LoadPages();
  for (auto& page : pages_) page->Fill();
}

void CProjectSettingsDlg::OnOK() {
  // Read into a copy: settings changes only when every page was read.
  book::CBookSettings out = settings;
  for (Page p : {kBookInfo, kSaveDir, kScheme, kJar, kChm, kTxt}) {
    if (!pages_[p]->Read(out)) {
      // The check was reported; show the page with the failed control focused and stay open.
      tabs_->SetActivePage(p);
      // The page is brought up first because a control on a hidden page cannot take the focus yet.
      if (QWidget* failed = pages_[p]->FailedControl()) failed->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  settings = std::move(out);
  EndDialog(fw::IDOK);
}

}  // namespace maker
