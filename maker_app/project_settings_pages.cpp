/*
 * Moves book settings between a settings record, each page's own fields and the controls on the
 * page. Every page but the PDF one lists its fields in a constant table, which drives loading and,
 * for plain texts and check boxes, the exchange with the controls; radios, lists and colours are
 * handled by the page's own code. The base class builds the frame and the controls, then fills
 * them when the dialog starts or when Fill is called. Some pages update their fields on each click
 * and others only in Read, so the record is current only after a Read that returned true.
 */
#include "maker_app/project_settings_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <span>
#include <type_traits>
#include <variant>

#include "book_engine/settings/settings_store.h"
#include "framework/colors.h"
#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "maker_app/input_value_dlg.h"
#include "maker_app/scheme_editor_dlg.h"
#include "maker_app/scheme_import_dlg.h"
#include "maker_app/scheme_rule_list.h"
#include "platform/profile/profile.h"
#include "resources/maker/maker_resources.h"
#include "skin/color_edit.h"
#include "skin/color_picker.h"
#include "skin/skin_button.h"

namespace maker {

using book::CBookSettings;
using fw::G;

namespace {
// The coordinates in the pages are set by hand against this size. The frame runs from x 4 to 376
// and from y 2 to 292, and a group box at x 14 with width 352 ends at 366, inside it.
constexpr int kPageWidth = 380;
constexpr int kPageHeight = 296;

// One field a page edits: the page's working copy, the settings field it is loaded from and
// stored into, and the control that shows it as it stands (an edit for a text, a check box
// for a number; 0: the page shows it in a way of its own). A field that is only shown is
// loaded but never stored.
template <class Page>
struct PageField {
  // Both pointers share the type T, so pairing a page field with a settings field of another type
  // does not compile.
  template <class T>
  struct Bind {
    T Page::*page;
    T CBookSettings::*settings;
  };
  // A field of a further type needs its own alternative here, and a branch in ExchangeFields if it
  // is to show in a control.
  std::variant<Bind<std::string>, Bind<int>, Bind<std::vector<book::FixRule>>> bind;
  int control = 0;
  bool stored = true;
};

// T is deduced from both pointers and must come out the same. Leaving out the control gives 0,
// which ExchangeFields skips.
template <class Page, class T>
PageField<Page> Field(T Page::*page, T CBookSettings::*settings, int control = 0) {
  return {typename PageField<Page>::template Bind<T>{page, settings}, control, true};
}
template <class Page, class T>
PageField<Page> ShownField(T Page::*page, T CBookSettings::*settings, int control) {
  return {typename PageField<Page>::template Bind<T>{page, settings}, control, false};
}

// Ignores the stored flag, so fields that are only shown are filled too. Whatever the page held
// before is overwritten, including edits not yet stored.
template <class Page>
void LoadFields(Page& page, std::span<const PageField<Page>> fields, const CBookSettings& s) {
  for (const PageField<Page>& f : fields) std::visit([&](const auto& b) { page.*b.page = s.*b.settings; }, f.bind);
}

template <class Page>
void StoreFields(const Page& page, std::span<const PageField<Page>> fields, CBookSettings& s) {
  for (const PageField<Page>& f : fields)
    if (f.stored) std::visit([&](const auto& b) { s.*b.settings = page.*b.page; }, f.bind);
}

// Shows the fields in their controls, or (dx saving) takes them back, in the table's order.
template <class Page>
void ExchangeFields(Page& page, std::span<const PageField<Page>> fields, fw::DataExchange& dx) {
  // The direction lies in dx, so one table serves both for showing and for taking back.
  for (const PageField<Page>& f : fields) {
    if (!f.control) continue;
    std::visit(
        [&](const auto& b) {
          using T = std::remove_reference_t<decltype(page.*b.page)>;
          // The type is tested at compile time because Text and Check take different arguments. A
          // rule list matches neither branch: giving it a control id would compile but exchange
          // nothing.
          if constexpr (std::is_same_v<T, std::string>) dx.Text(f.control, page.*b.page);
          else if constexpr (std::is_same_v<T, int>) dx.Check(f.control, page.*b.page);
        },
        f.bind);
  }
}

}  // namespace

// ---- the base ----

void CSettingsPage::CreateControls() {
  // The frame spans the whole page and so is placed before the page's controls. Qt stacks later
  // siblings on top; a frame added last would cover them.
  PlaceItem(0, new QGroupBox(fw::Qs(G(frameCaption_))), 4, 2, kPageWidth - 8, kPageHeight - 6);
  CreatePageControls();
  // Set only when all the controls exist, because Fill relies on it. A page may thus be loaded and
  // filled before it is created: Fill does nothing then, and OnInitDialog shows the fields later.
  created_ = true;
}

bool CSettingsPage::OnInitDialog() {
  FillControls();
  return true;
}

void CSettingsPage::Fill() {
  if (created_) FillControls();
}

// The exchange has to come first, since UpdateControls may look at the state of the controls it
// has just set, as the save directory page does with its radios.
void CSettingsPage::FillControls() {
  UpdateData(false);
  UpdateControls();
}

// With a parent given, x and y count from that parent and not from the page, as for the "Byte"
// label inside the JAR size group.
void CSettingsPage::Label(const char8_t* text, int x, int y, int width, QWidget* parent) {
  PlaceItem(0, new QLabel(fw::Qs(G(text))), x, y, width, 22, parent);
}

// The box is returned so that a page can pass it as the parent of the controls that belong inside
// it.
QGroupBox* CSettingsPage::Group(const char8_t* title, int x, int y, int width, int height) {
  auto* g = new QGroupBox(fw::Qs(G(title)));
  PlaceItem(0, g, x, y, width, height);
  return g;
}

// ---- 基本 ----

namespace {
using Info = CBookInfoTab;
const PageField<Info> kBookInfoFields[] = {
    Field(&Info::BookFileName, &CBookSettings::BookFileName, res::IDC_INFO_FILE_NAME),
    Field(&Info::BookTitle, &CBookSettings::BookTitle, res::IDC_INFO_TITLE),
    Field(&Info::BookAuthor, &CBookSettings::BookAuthor, res::IDC_INFO_AUTHOR),
    Field(&Info::BookWhereForm, &CBookSettings::BookWhereForm, res::IDC_INFO_WHERE_FROM),
    Field(&Info::Producers, &CBookSettings::Producers, res::IDC_INFO_PRODUCERS),
    Field(&Info::ProducersEmail, &CBookSettings::ProducersEmail, res::IDC_INFO_PRODUCERS_EMAIL),
};
}  // namespace

void CBookInfoTab::Load(const CBookSettings& s) { LoadFields<Info>(*this, kBookInfoFields, s); }

void CBookInfoTab::CreatePageControls() {
  Group(u8"原书信息", 14, 26, 352, 150);
  const char8_t* labels[] = {u8"电子书文件名:", u8"电子书标题名:", u8"作者:", u8"来源(网站):"};
  // The four edits take consecutive ids from IDC_INFO_FILE_NAME on, so the labels must stand in
  // the order of those ids, or a text would appear beside the wrong label. The rows lie 30 apart:
  // 48, 78, 108 and 138.
  for (int i = 0; i < 4; ++i) {
    Label(labels[i], 24, 48 + 30 * i, 96);
    PlaceItem(res::IDC_INFO_FILE_NAME + i, new QLineEdit, 122, 48 + 30 * i, 234, 22);
  }
  Group(u8"电子书制作者", 14, 184, 352, 98);
  Label(u8"制作者:", 24, 206, 96);
  PlaceItem(res::IDC_INFO_PRODUCERS, new QLineEdit, 122, 206, 234, 22);
  Label(u8"制作者Email:", 24, 242, 96);
  PlaceItem(res::IDC_INFO_PRODUCERS_EMAIL, new QLineEdit, 122, 242, 234, 22);
}

void CBookInfoTab::DoDataExchange(fw::DataExchange& dx) { ExchangeFields<Info>(*this, kBookInfoFields, dx); }

bool CBookInfoTab::Read(CBookSettings& s) {
  // The edits have no change handlers, so the fields are brought up to date here. On failure s is
  // left untouched.
  if (!UpdateData(true)) return false;
  StoreFields<Info>(*this, kBookInfoFields, s);
  return true;
}

// ---- 整理 ----

CSchemeTab::CSchemeTab() : CSettingsPage(u8"确定文本整理方案") {
  static const fw::Notify<CSchemeTab> notify[] = {
      {res::IDC_STEPS_HTM2TXT, fw::Event::Clicked, &CSchemeTab::OnCheckHtm2Txt},
      {res::IDC_STEPS_FIX_TEXT, fw::Event::Clicked, &CSchemeTab::OnCheckFixText},
      {res::IDC_STEPS_EDIT_SCHEME, fw::Event::Clicked, &CSchemeTab::OnEditScheme},
      {res::IDC_STEPS_IMPORT, fw::Event::Clicked, &CSchemeTab::OnImport},
      {res::IDC_STEPS_STEPS, fw::Event::DblClk, &CSchemeTab::OnDblClkStep},
  };
  SetNotifications<CSchemeTab>(notify);
}

namespace {
// Rules has no control id because ListSteps shows it in the list box.
const PageField<CSchemeTab> kSchemeFields[] = {
    Field(&CSchemeTab::Rules, &CBookSettings::Rules),
    Field(&CSchemeTab::Htm2Txt, &CBookSettings::Htm2Txt, res::IDC_STEPS_HTM2TXT),
    Field(&CSchemeTab::FixText, &CBookSettings::FixText, res::IDC_STEPS_FIX_TEXT),
};
}  // namespace

void CSchemeTab::Load(const CBookSettings& s) { LoadFields<CSchemeTab>(*this, kSchemeFields, s); }

void CSchemeTab::CreatePageControls() {
  PlaceItem(res::IDC_STEPS_HTM2TXT, new QCheckBox(fw::Qs(G(u8"HTML自动转成TXT文件"))), 16, 26, 300, 22);
  PlaceItem(res::IDC_STEPS_FIX_TEXT, new QCheckBox(fw::Qs(G(u8"文件需要整理"))), 16, 50, 300, 22);
  Label(u8"整理方案：", 16, 76, 120);
  PlaceItem(res::IDC_STEPS_STEPS, new QListWidget, 16, 98, 244, 184);
  auto button = [&](int id, const char8_t* text, int y) {
    auto* b = new CSkinButton(G(text));
    b->setAutoDefault(false);
    PlaceItem(id, b, 268, y, 100, 28);
  };
  button(res::IDC_STEPS_EDIT_SCHEME, u8"方案编辑(&E)", 98);
  button(res::IDC_STEPS_IMPORT, u8"方案库导入(&L)", 134);
}

// This page has no data exchange of its own for UpdateData to run, so it fills the list and
// exchanges the two check boxes directly. UpdateControls comes after and goes by the FixText
// field.
void CSchemeTab::FillControls() {
  ListSteps();
  fw::DataExchange dx(*this, false);
  ExchangeFields<CSchemeTab>(*this, kSchemeFields, dx);
  UpdateControls();
}

// Goes by the field and not the check box, so FixText must be set before the call. Switching it
// off only disables the controls; the rules stay and are still stored by Read.
void CSchemeTab::UpdateControls() {
  const bool on = FixText != 0;
  for (int id : {res::IDC_STEPS_EDIT_SCHEME, res::IDC_STEPS_IMPORT, res::IDC_STEPS_STEPS}) EnableDlgItem(id, on);
}

void CSchemeTab::ListSteps() {
  if (auto* list = Item<QListWidget>(res::IDC_STEPS_STEPS)) ListSchemeRules(*list, Rules);
}

void CSchemeTab::OnCheckHtm2Txt() { Htm2Txt = IsDlgButtonChecked(res::IDC_STEPS_HTM2TXT); }

void CSchemeTab::OnCheckFixText() {
  FixText = IsDlgButtonChecked(res::IDC_STEPS_FIX_TEXT);
  UpdateControls();
}

// The editor works on a copy of the rules, so leaving it other than with OK keeps the page's rules
// as they were. The copy must outlive the editor, which holds a pointer to it.
void CSchemeTab::OnEditScheme() {
  book::FixScheme scratch;
  scratch.Rules = Rules;
  CSchemeEditorDlg editor(this);
  editor.LibraryMode = 0;
  editor.CurrentScheme = &scratch;
  editor.Library = Library;
  if (editor.DoModal() == fw::IDOK) Rules = scratch.Rules;
  ListSteps();
}

void CSchemeTab::OnImport() {
  CSchemeImportDlg import(this);
  import.Library = Library;
  // OK alone is not enough: Chosen may still be null and is dereferenced below.
  if (import.DoModal() != fw::IDOK || !import.Chosen) return;
  // The chosen scheme replaces the whole rule list and is not appended to it. The rules are
  // copied, so later edits on this page do not reach the scheme they came from.
  Rules = import.Chosen->Rules;
  ListSteps();
}

void CSchemeTab::OnDblClkStep() {
  auto* list = Item<QListWidget>(res::IDC_STEPS_STEPS);
  const QList<QListWidgetItem*> sel = list->selectedItems();
  if (sel.isEmpty()) return;
  // The row serves as the index into Rules, so the list has to show one row for each rule, in the
  // same order. The range check below keeps a row without a rule from reading past the end.
  const int n = list->row(sel.front());
  if (n < 0 || n >= static_cast<int>(Rules.size())) return;
  const int id = Rules[n].ID;
  // Only rules with ID 188 or 189 have a line count to ask for, kept in Int1. A double click on
  // another rule does nothing.
  if (id != 188 && id != 189) return;
  const std::optional<int> count = CInputValueDlg::AskLineCount(this, id, Rules[n].Int1);
  // An empty answer leaves the old count in place; 0 would be a value like any other.
  if (!count) return;
  Rules[n].Int1 = *count;
  ListSteps();
}

// Nothing is read from the controls: the check box handlers and the rule dialogs have already put
// each change into the fields. That is also why this Read cannot fail.
bool CSchemeTab::Read(CBookSettings& s) {
  StoreFields<CSchemeTab>(*this, kSchemeFields, s);
  return true;
}

// ---- 目录 ----

namespace {
// The index is the SaveFlag value. Entries 0 to 2 save beside the project and 3 to 5 into a chosen
// directory; UpdateControls depends on this split, so the order must not change.
constexpr const char8_t* kSaveFlags[] = {
    u8"与工程同目录(有同名时复盖)",     u8"与工程同目录(有同名时重命名,后加序数)", u8"与工程同目录(同名时提示存储)",
    u8"指定默认目录(同名时复盖原有文件)", u8"指定默认目录(同名时重命名,后加序数)", u8"指定默认目录(同名时提示存储)"};
}  // namespace

CSaveDirTab::CSaveDirTab() : CSettingsPage(u8"确定保存目标电子书文件目录") {
  static const fw::Notify<CSaveDirTab> notify[] = {
      {res::IDC_SAVEDIR_FLAG_FIRST + 0, fw::Event::Clicked, &CSaveDirTab::OnFlag},
      {res::IDC_SAVEDIR_FLAG_FIRST + 1, fw::Event::Clicked, &CSaveDirTab::OnFlag},
      {res::IDC_SAVEDIR_FLAG_FIRST + 2, fw::Event::Clicked, &CSaveDirTab::OnFlag},
      {res::IDC_SAVEDIR_FLAG_FIRST + 3, fw::Event::Clicked, &CSaveDirTab::OnFlag},
      {res::IDC_SAVEDIR_FLAG_FIRST + 4, fw::Event::Clicked, &CSaveDirTab::OnFlag},
      {res::IDC_SAVEDIR_FLAG_FIRST + 5, fw::Event::Clicked, &CSaveDirTab::OnFlag},
      {res::IDC_SAVEDIR_BROWSE, fw::Event::Clicked, &CSaveDirTab::OnBrowse},
  };
  SetNotifications<CSaveDirTab>(notify);
}

namespace {
// The project's path is shown, never stored; the flag shows as one of the six radios.
const PageField<CSaveDirTab> kSaveDirFields[] = {
    ShownField(&CSaveDirTab::ProjectPath, &CBookSettings::ProjectPath, res::IDC_SAVEDIR_PROJECT_PATH),
    Field(&CSaveDirTab::SavePath, &CBookSettings::SavePath, res::IDC_SAVEDIR_SAVE_PATH),
    Field(&CSaveDirTab::SaveFlag, &CBookSettings::SaveFlag),
};
}  // namespace

void CSaveDirTab::Load(const CBookSettings& s) { LoadFields<CSaveDirTab>(*this, kSaveDirFields, s); }

void CSaveDirTab::CreatePageControls() {
  Label(u8"工程文件:", 16, 28, 70);
  auto* project = new QLineEdit;
  project->setReadOnly(true);
  PlaceItem(res::IDC_SAVEDIR_PROJECT_PATH, project, 88, 28, 278, 22);
  // Radio i gets the id IDC_SAVEDIR_FLAG_FIRST + i, and the id's offset is the flag. All six share
  // one parent, so Qt lets only one of them be checked at a time.
  for (int i = 0; i < 6; ++i)
    PlaceItem(res::IDC_SAVEDIR_FLAG_FIRST + i, new QRadioButton(fw::Qs(G(kSaveFlags[i]))), 16, 60 + 25 * i, 350, 22);
  Label(u8"保存目录:", 16, 216, 70);
  PlaceItem(res::IDC_SAVEDIR_SAVE_PATH, new QLineEdit, 88, 216, 244, 22);
  auto* browse = new CSkinButton(std::string_view(".."));
  browse->setAutoDefault(false);
  PlaceItem(res::IDC_SAVEDIR_BROWSE, browse, 336, 215, 30, 24);
}

void CSaveDirTab::DoDataExchange(fw::DataExchange& dx) {
  ExchangeFields<CSaveDirTab>(*this, kSaveDirFields, dx);
  // A flag outside 0 to 5 shows as the first radio. A stored 9, for example, gives flag 0 while
  // SaveFlag itself stays 9; it becomes 0 when the radios are next read back.
  int flag = SaveFlag < 0 || SaveFlag > 5 ? 0 : SaveFlag;
  dx.Radio({res::IDC_SAVEDIR_FLAG_FIRST, res::IDC_SAVEDIR_FLAG_FIRST + 1, res::IDC_SAVEDIR_FLAG_FIRST + 2, res::IDC_SAVEDIR_FLAG_FIRST + 3, res::IDC_SAVEDIR_FLAG_FIRST + 4,
            res::IDC_SAVEDIR_FLAG_FIRST + 5},
           flag);
  // Assigned only when saving, so that merely showing the page does not change the field. A
  // negative result, meaning no radio, is taken as 0.
  if (dx.Saving()) SaveFlag = flag < 0 ? 0 : flag;
}

// Looks at the radios and not at SaveFlag, because a click does not change the field: it would
// still hold the earlier choice until the next Read. The directory box and its button are enabled
// for radios 3 to 5 only.
void CSaveDirTab::UpdateControls() {
  bool own = false;
  for (int i = 3; i < 6; ++i) own = own || IsDlgButtonChecked(res::IDC_SAVEDIR_FLAG_FIRST + i);
  EnableDlgItem(res::IDC_SAVEDIR_SAVE_PATH, own);
  EnableDlgItem(res::IDC_SAVEDIR_BROWSE, own);
}

void CSaveDirTab::OnFlag() { UpdateControls(); }

void CSaveDirTab::OnBrowse() {
  fw::FileRequest request;
  request.initialPath = GetDlgItemText(res::IDC_SAVEDIR_SAVE_PATH);
  // The folder goes into the edit only, and SavePath follows when Read takes the controls. Without
  // a chosen folder the edit keeps its text.
  if (std::optional<std::string> folder = fw::ChooseFolder(this, request)) SetDlgItemText(res::IDC_SAVEDIR_SAVE_PATH, *folder);
}

bool CSaveDirTab::Read(CBookSettings& s) {
  if (!UpdateData(true)) return false;
  StoreFields<CSaveDirTab>(*this, kSaveDirFields, s);
  return true;
}

// ---- JAR书 ----

namespace {
constexpr const char8_t* kSizes[] = {u8"不限制",     u8"不大于64K", u8"不大于256K",
                                     u8"不大于640K", u8"不大于1M",  u8"自定义(不大于4M)"};
// The JarLength stored for the first five radios. The sixth is the custom size and has no entry,
// so only indexes 0 to 4 are valid. SetSizeRadio must map each value back to its own radio:
// 256000, for example, lies in 255000 to 266240 and gives 2.
constexpr int kSizeValues[] = {0, 64000, 256000, 640000, 1000000};
// The position in this list is the PhoneType that is stored, so reordering the entries would
// change the meaning of saved projects.
constexpr const char8_t* kPhones[] = {u8"NOKIA 诺基亚专用(Vorn模块)", u8"所有机型(EBOOK模块)",
                                      u8"所有机型(JAVABOOK模块)", u8"所有机型(TARNBOOK模块)"};
}  // namespace

CJarTab::CJarTab() : CSettingsPage(u8"确定保存JAR手机电子书的相关信息") {
  static const fw::Notify<CJarTab> notify[] = {
      {res::IDC_JARTAB_SIZE_FIRST + 0, fw::Event::Clicked, &CJarTab::OnSizeRadio},
      {res::IDC_JARTAB_SIZE_FIRST + 1, fw::Event::Clicked, &CJarTab::OnSizeRadio},
      {res::IDC_JARTAB_SIZE_FIRST + 2, fw::Event::Clicked, &CJarTab::OnSizeRadio},
      {res::IDC_JARTAB_SIZE_FIRST + 3, fw::Event::Clicked, &CJarTab::OnSizeRadio},
      {res::IDC_JARTAB_SIZE_FIRST + 4, fw::Event::Clicked, &CJarTab::OnSizeRadio},
      {res::IDC_JARTAB_SIZE_FIRST + 5, fw::Event::Clicked, &CJarTab::OnSizeRadio},
      {res::IDC_JARTAB_SAME_TITLE, fw::Event::Clicked, &CJarTab::OnCheck},
      {res::IDC_JARTAB_SAME_FILE, fw::Event::Clicked, &CJarTab::OnCheck},
      {res::IDC_JARTAB_COVER, fw::Event::Clicked, nullptr},
  };
  SetNotifications<CJarTab>(notify);
}

int CJarTab::SetSizeRadio(int jarLength) {
  // As an unsigned number a negative length becomes very large, passes all the ranges below and
  // ends as custom.
  const unsigned v = static_cast<unsigned>(jarLength);
  // Values 0 to 5 are taken as the radio number itself, so the page's default JarLength of 1
  // selects radio 1.
  if (v <= 5) return static_cast<int>(v);
  if (v <= 9) return 5;
  // The ranges accept a size counted in thousands as well as in units of 1024: 64000 and 65536
  // both give radio 1, 640000 and 655360 both give 3. Only 1000000 is matched exactly.
  if (v >= 63000 && v <= 65636) return 1;
  if (v >= 255000 && v <= 266240) return 2;
  if (v >= 630000 && v <= 659556) return 3;
  if (v == 1000000) return 4;
  return 5;
}

namespace {
// The size shows as a radio and a number, the phone type as the box's entry.
const PageField<CJarTab> kJarFields[] = {
    Field(&CJarTab::Bjarname, &CBookSettings::Bjarname, res::IDC_JARTAB_SAME_TITLE),
    Field(&CJarTab::BookBjarFile, &CBookSettings::BookBjarFile, res::IDC_JARTAB_SAME_FILE),
    Field(&CJarTab::JarBookTitle, &CBookSettings::JarBookTitle, res::IDC_JARTAB_JAR_TITLE),
    Field(&CJarTab::JarFileName, &CBookSettings::JarFileName, res::IDC_JARTAB_JAR_FILE),
    Field(&CJarTab::JarLength, &CBookSettings::JarLength),
    Field(&CJarTab::PhoneType, &CBookSettings::PhoneType),
};
}  // namespace

void CJarTab::Load(const CBookSettings& s) { LoadFields<CJarTab>(*this, kJarFields, s); }

void CJarTab::CreatePageControls() {
  PlaceItem(res::IDC_JARTAB_SAME_TITLE, new QCheckBox(fw::Qs(G(u8"JAR书名同电子书名"))), 16, 24, 300, 22);
  PlaceItem(res::IDC_JARTAB_JAR_TITLE, new QLineEdit, 36, 46, 330, 22);
  PlaceItem(res::IDC_JARTAB_SAME_FILE, new QCheckBox(fw::Qs(G(u8"JAR文件名同电子书名"))), 16, 70, 300, 22);
  PlaceItem(res::IDC_JARTAB_JAR_FILE, new QLineEdit, 36, 92, 330, 22);
  Label(u8"手机类型:", 16, 122, 70);
  auto* phone = new QComboBox;
  for (const char8_t* p : kPhones) phone->addItem(fw::Qs(G(p)));
  PlaceItem(res::IDC_JARTAB_PHONE, phone, 88, 121, 278, 24);

  QGroupBox* sizes = Group(u8"JAR文件长度", 14, 150, 228, 134);
  for (int i = 0; i < 6; ++i)
    PlaceItem(res::IDC_JARTAB_SIZE_FIRST + i, new QRadioButton(fw::Qs(G(kSizes[i]))), i % 2 ? 100 : 8, 20 + 24 * (i / 2),
          i % 2 ? 124 : 90, 22, sizes);
  auto* size = new QLineEdit;
  // The pattern lets only digits be typed, with no limit on their number; the upper bound is
  // checked by ReadSize.
  size->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), size));
  PlaceItem(res::IDC_JARTAB_SIZE, size, 8, 98, 150, 22, sizes);
  Label(u8"Byte", 164, 98, 40, sizes);

  QGroupBox* cover = Group(u8"JAR书封面", 250, 150, 116, 134);
  auto* picture = new QFrame;
  picture->setFrameShape(QFrame::Box);
  PlaceItem(0, picture, 12, 22, 92, 70, cover);
  auto* load = new CSkinButton(G(u8"导入(&L)"));
  load->setAutoDefault(false);
  PlaceItem(res::IDC_JARTAB_COVER, load, 18, 98, 80, 26, cover);
}

void CJarTab::FillControls() {
  fw::DataExchange dx(*this, false);
  ExchangeFields<CJarTab>(*this, kJarFields, dx);
  int phone = PhoneType;
  dx.Index(res::IDC_JARTAB_PHONE, phone);
  int radio = SetSizeRadio(JarLength);
  dx.Radio({res::IDC_JARTAB_SIZE_FIRST, res::IDC_JARTAB_SIZE_FIRST + 1, res::IDC_JARTAB_SIZE_FIRST + 2, res::IDC_JARTAB_SIZE_FIRST + 3, res::IDC_JARTAB_SIZE_FIRST + 4,
            res::IDC_JARTAB_SIZE_FIRST + 5},
           radio);
  SetDlgItemText(res::IDC_JARTAB_SIZE, std::to_string(static_cast<unsigned>(JarLength)));
  // Has to run before the size check below, which focuses the size box when it fails: the box is
  // enabled only here, once the custom radio is set. A length of -1 shows as 4294967295, selects
  // custom and is reported.
  UpdateControls();
  // A stored size beyond the custom bound is reported as the page opens.
  if (static_cast<unsigned>(JarLength) > kMaxCustomSize) {
    unsigned ignored = 0;
    ReadSize(ignored);
  }
}

// A title or file name of its own can be typed only while the matching "same as the book" box is
// off, and a size only while the custom radio, number 5, is checked.
void CJarTab::UpdateControls() {
  EnableDlgItem(res::IDC_JARTAB_JAR_TITLE, !IsDlgButtonChecked(res::IDC_JARTAB_SAME_TITLE));
  EnableDlgItem(res::IDC_JARTAB_JAR_FILE, !IsDlgButtonChecked(res::IDC_JARTAB_SAME_FILE));
  EnableDlgItem(res::IDC_JARTAB_SIZE, CheckedSizeRadio() == 5);
}

int CJarTab::CheckedSizeRadio() const {
  for (int i = 0; i < 6; ++i)
    if (IsDlgButtonChecked(res::IDC_JARTAB_SIZE_FIRST + i)) return i;
  return -1;
}

bool CJarTab::ReadSize(unsigned& size) {
  fw::DataExchange dx(*this, true);
  dx.Number(res::IDC_JARTAB_SIZE, size, 0, kMaxCustomSize);
  // Cleared on success, so FailedControl does not go on naming the box after the number has been
  // corrected.
  failed_ = dx.Failed() ? GetDlgItem(res::IDC_JARTAB_SIZE) : nullptr;
  return !dx.Failed();
}

void CJarTab::OnSizeRadio() {
  unsigned typed = 0;
  // Called for its check and message only; the number is not used. JarLength does not change on a
  // click either: Read takes the size from the checked radio.
  ReadSize(typed);
  // What was typed is dropped: the box shows the stored size again.
  SetDlgItemText(res::IDC_JARTAB_SIZE, std::to_string(static_cast<unsigned>(JarLength)));
  UpdateControls();
}

void CJarTab::OnCheck() {
  Bjarname = IsDlgButtonChecked(res::IDC_JARTAB_SAME_TITLE);
  BookBjarFile = IsDlgButtonChecked(res::IDC_JARTAB_SAME_FILE);
  UpdateControls();
}

bool CJarTab::Read(CBookSettings& s) {
  // The size is settled before anything else, so a refused number returns with the record and the
  // page's fields unchanged.
  const int radio = CheckedSizeRadio();
  if (radio == 5) {
    unsigned size = 0;
    if (!ReadSize(size)) return false;
    // Custom sizes below 32000 are raised to it: 5000 becomes 32000, while 300000 stays. This also
    // keeps small numbers out of the field, where SetSizeRadio would take 0 to 5 for a radio
    // number. With no radio checked, JarLength keeps its value.
    JarLength = static_cast<int>(size < 32000 ? 32000 : size);
  } else if (radio >= 0) {
    JarLength = kSizeValues[radio];
  }
  fw::DataExchange dx(*this, true);
  ExchangeFields<CJarTab>(*this, kJarFields, dx);
  // The phone type has no control in the table, so it has to be fetched before StoreFields copies
  // the fields into the record.
  PhoneType = Item<QComboBox>(res::IDC_JARTAB_PHONE)->currentIndex();
  StoreFields<CJarTab>(*this, kJarFields, s);
  return true;
}

// ---- CHM书 ----

CChmTab::CChmTab() : CSettingsPage(u8"确定CHM电子书的相关信息") {
  static const fw::Notify<CChmTab> notify[] = {
      {res::IDC_CHMTAB_TEXT_COLOR, fw::Event::Clicked, &CChmTab::OnColor},
      {res::IDC_CHMTAB_BACK_COLOR, fw::Event::Clicked, &CChmTab::OnColor},
      {res::IDC_CHMTAB_DELETE_HHP, fw::Event::Clicked, &CChmTab::OnDeleteHhp},
      {res::IDC_CHMTAB_COVER, fw::Event::Clicked, nullptr},
  };
  SetNotifications<CChmTab>(notify);
}

namespace {
// The colours show in their pickers, the size in the size box.
const PageField<CChmTab> kChmFields[] = {
    Field(&CChmTab::TextColor, &CBookSettings::TextColor),
    Field(&CChmTab::BackColor, &CBookSettings::BackColor),
    Field(&CChmTab::TextHight, &CBookSettings::TextHight),
    Field(&CChmTab::DeleteHhp, &CBookSettings::DeleteHhp),
};
}  // namespace

void CChmTab::Load(const CBookSettings& s) { LoadFields<CChmTab>(*this, kChmFields, s); }

void CChmTab::CreatePageControls() {
  Label(u8"文字颜色:", 16, 28, 70);
  auto* text = new CColorPicker(G(u8"文字色"));
  text->SetDefaultColor(fw::ToBgr(palette().color(QPalette::WindowText)));
  PlaceItem(res::IDC_CHMTAB_TEXT_COLOR, text, 88, 26, 120, 26);
  Label(u8"背景颜色:", 16, 60, 70);
  auto* back = new CColorPicker(G(u8"背景色"));
  back->SetDefaultColor(fw::ToBgr(palette().color(QPalette::Base)));
  PlaceItem(res::IDC_CHMTAB_BACK_COLOR, back, 88, 58, 120, 26);
  Label(u8"文字字号:", 16, 92, 70);
  auto* size = new QComboBox;
  // Editable, so that sizes missing from the list can be typed. The list offers 8 to 16, while
  // ReadChmPageOptions accepts 6 to 16.
  size->setEditable(true);
  for (int pt = 8; pt <= 16; ++pt) size->addItem(QStringLiteral("%1pt").arg(pt));
  PlaceItem(res::IDC_CHMTAB_FONT_SIZE, size, 88, 91, 120, 24);
  auto* sample = new CColorEdit;
  sample->setReadOnly(true);
  sample->setPlainText(fw::Qs(G(u8"  生成的CHM 电子书的文字颜色及背景颜色如本示例! 请选定最适合的搭配!")));
  PlaceItem(res::IDC_CHMTAB_SAMPLE, sample, 16, 124, 226, 110);
  PlaceItem(res::IDC_CHMTAB_DELETE_HHP, new QCheckBox(fw::Qs(G(u8"生成CHM后是否删除过渡的HPP文件"))), 16, 246, 340, 22);

  QGroupBox* cover = Group(u8"电子书封面", 250, 22, 116, 212);
  auto* picture = new QFrame;
  picture->setFrameShape(QFrame::Box);
  PlaceItem(0, picture, 12, 24, 92, 132, cover);
  auto* load = new CSkinButton(G(u8"导入(&L)"));
  load->setAutoDefault(false);
  PlaceItem(res::IDC_CHMTAB_COVER, load, 18, 168, 80, 26, cover);
}

void CChmTab::FillControls() {
  Item<CColorPicker>(res::IDC_CHMTAB_TEXT_COLOR)->SetColor(TextColor);
  Item<CColorPicker>(res::IDC_CHMTAB_BACK_COLOR)->SetColor(BackColor);
  SetDlgItemText(res::IDC_CHMTAB_FONT_SIZE, std::to_string(TextHight) + "pt");
  CheckDlgButton(res::IDC_CHMTAB_DELETE_HHP, DeleteHhp);
  // Comes from the fields and not the pickers, so TextColor and BackColor must be set before the
  // sample is coloured.
  ColourSample();
}

void CChmTab::ColourSample() {
  auto* sample = Item<CColorEdit>(res::IDC_CHMTAB_SAMPLE);
  sample->SetTextColor(fw::Bgr(TextColor));
  sample->SetBkColor(fw::Bgr(BackColor));
}

void ReadChmPageOptions(const std::string& fontSizeText, int textColor, int backColor, bool deleteHhp,
                        CBookSettings& settings) {
  // Strips every p and t from the end, in whatever order, so "12pt", "12p" and "12" all leave
  // "12". A size of 5 or 17 then falls back to 10, while 6 and 16 are kept.
  std::string text = fontSizeText;
  while (!text.empty() && (text.back() == 'p' || text.back() == 't')) text.pop_back();
  int size = plat::profile::ParseDecimal(text);
  settings.TextHight = size < 6 || size > 16 ? 10 : size;
  settings.TextColor = textColor;
  settings.BackColor = backColor;
  settings.DeleteHhp = deleteHhp ? 1 : 0;
}

// Serves both pickers and reads both each time, so it need not know which one was used.
void CChmTab::OnColor() {
  TextColor = Item<CColorPicker>(res::IDC_CHMTAB_TEXT_COLOR)->GetColor();
  BackColor = Item<CColorPicker>(res::IDC_CHMTAB_BACK_COLOR)->GetColor();
  ColourSample();
}

void CChmTab::OnDeleteHhp() { DeleteHhp = IsDlgButtonChecked(res::IDC_CHMTAB_DELETE_HHP); }

bool CChmTab::Read(CBookSettings& s) {
  // Writes the record first and then loads the page from it, so that page, box and record agree on
  // the corrected size. If "40pt" was typed, the record gets 10, the page takes 10 and the box
  // changes to "10pt". A bad size is replaced and not reported, so this Read does not fail.
  ReadChmPageOptions(GetDlgItemText(res::IDC_CHMTAB_FONT_SIZE), Item<CColorPicker>(res::IDC_CHMTAB_TEXT_COLOR)->GetColor(),
                     Item<CColorPicker>(res::IDC_CHMTAB_BACK_COLOR)->GetColor(), IsDlgButtonChecked(res::IDC_CHMTAB_DELETE_HHP) != 0, s);
  LoadFields<CChmTab>(*this, kChmFields, s);  // the values as they were taken
  SetDlgItemText(res::IDC_CHMTAB_FONT_SIZE, std::to_string(TextHight) + "pt");
  return true;
}

// ---- TXT书 ----

CTxtTab::CTxtTab() : CSettingsPage(u8"确定TXT电子书的相关信息") {
  static const fw::Notify<CTxtTab> notify[] = {
      {res::IDC_TXTTAB_FORMAT_FIRST + 0, fw::Event::Clicked, &CTxtTab::OnFormat},
      {res::IDC_TXTTAB_FORMAT_FIRST + 1, fw::Event::Clicked, &CTxtTab::OnFormat},
      {res::IDC_TXTTAB_NAMING_FIRST + 0, fw::Event::Clicked, &CTxtTab::OnNaming},
      {res::IDC_TXTTAB_NAMING_FIRST + 1, fw::Event::Clicked, &CTxtTab::OnNaming},
      {res::IDC_TXTTAB_NAMING_FIRST + 2, fw::Event::Clicked, &CTxtTab::OnNaming},
  };
  SetNotifications<CTxtTab>(notify);
}

namespace {
// Both show as radios.
const PageField<CTxtTab> kTxtFields[] = {
    Field(&CTxtTab::TextFormat, &CBookSettings::TextFormat),
    Field(&CTxtTab::TextNameWay, &CBookSettings::TextNameWay),
};
}  // namespace

void CTxtTab::Load(const CBookSettings& s) { LoadFields<CTxtTab>(*this, kTxtFields, s); }

void CTxtTab::CreatePageControls() {
  // Format and naming radios each have their own group box as parent. Qt makes radios exclusive
  // among siblings, so under one parent choosing a naming rule would clear the format.
  QGroupBox* format = Group(u8"选定生成TXT文件格式", 14, 26, 352, 84);
  PlaceItem(res::IDC_TXTTAB_FORMAT_FIRST, new QRadioButton(fw::Qs(G(u8"DOS 格式，即ASCII格式"))), 12, 24, 330, 22, format);
  PlaceItem(res::IDC_TXTTAB_FORMAT_FIRST + 1, new QRadioButton(fw::Qs(G(u8"UNICODE格式，手机上可直接阅读"))), 12, 50, 330, 22,
        format);
  QGroupBox* naming = Group(u8"确定TXT文件命名规则", 14, 120, 352, 110);
  const char8_t* ways[] = {u8"以章节标题名命名", u8"章节标题前加数序（如前加001_）", u8"按“第nnn篇”命名"};
  for (int i = 0; i < 3; ++i)
    PlaceItem(res::IDC_TXTTAB_NAMING_FIRST + i, new QRadioButton(fw::Qs(G(ways[i]))), 12, 24 + 26 * i, 330, 22, naming);
}

void CTxtTab::FillControls() {
  fw::DataExchange dx(*this, false);
  // The exchange works on copies, so showing the page cannot alter the fields.
  int format = TextFormat, naming = TextNameWay;
  dx.Radio({res::IDC_TXTTAB_FORMAT_FIRST, res::IDC_TXTTAB_FORMAT_FIRST + 1}, format);
  dx.Radio({res::IDC_TXTTAB_NAMING_FIRST, res::IDC_TXTTAB_NAMING_FIRST + 1, res::IDC_TXTTAB_NAMING_FIRST + 2}, naming);
}

void CTxtTab::OnFormat() {
  fw::DataExchange dx(*this, true);
  int v = 0;
  dx.Radio({res::IDC_TXTTAB_FORMAT_FIRST, res::IDC_TXTTAB_FORMAT_FIRST + 1}, v);
  // A negative result stands for no checked radio and becomes 0, the first choice; OnNaming does
  // the same.
  TextFormat = v < 0 ? 0 : v;
}

void CTxtTab::OnNaming() {
  fw::DataExchange dx(*this, true);
  int v = 0;
  dx.Radio({res::IDC_TXTTAB_NAMING_FIRST, res::IDC_TXTTAB_NAMING_FIRST + 1, res::IDC_TXTTAB_NAMING_FIRST + 2}, v);
  TextNameWay = v < 0 ? 0 : v;
}

// The click handlers keep both fields current, so no control is read here. A loaded value that was
// never clicked is stored back as it came, even one that matches no radio.
bool CTxtTab::Read(CBookSettings& s) {
  StoreFields<CTxtTab>(*this, kTxtFields, s);
  return true;
}

}  // namespace maker
