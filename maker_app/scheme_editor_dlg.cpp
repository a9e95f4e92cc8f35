/*
 * Edits a text-formatting scheme as an ordered list of FixRule steps, either inside the program's
 * scheme library or on one scheme outside it. The tabs offer operations; OnAdd combines the chosen
 * one with the parameter members into rules at the end of CurrentScheme->Rules and adds their
 * lines to the steps list. Row n of that list must stay rule n, so the step commands change both
 * together. Parameter handlers read the controls into the members first and then rebuild the
 * labels from them. In library mode OK makes the shown scheme current and writes the library,
 * while Cancel reloads it from the store.
 */
#include "maker_app/scheme_editor_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <charconv>
#include <map>

#include "book_engine/formatting/fix_codes.h"
#include "book_engine/settings/settings_store.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "maker_app/input_value_dlg.h"
#include "maker_app/scheme_import_dlg.h"
#include "maker_app/scheme_rule_list.h"
#include "skin/color_button.h"
#include "skin/color_static.h"
#include "skin/skin_button.h"
#include "resources/maker/maker_resources.h"

namespace maker {

using book::FixRule;
using book::FixScheme;
using fw::G;

// Entry i belongs to kMarks[i] and Marks[i]. The ids skip 5511, so they cannot be computed as 5505
// + i: index 6 is 5512.
const std::array<int, CSchemeEditorDlg::kMarkCount> CSchemeEditorDlg::kMarkIds = {5505, 5506, 5507, 5508,
                                                                                   5509, 5510, 5512, 5513};

namespace {

using Dlg = CSchemeEditorDlg;

// Second copies of two created labels ("行。" after the last-lines edit, "替换为" of the span).
constexpr int kLinesWord2 = 15501;
constexpr int kReplaceWith2 = 15514;

// One punctuation mark of the conversion group. The full-width text is UTF-8 and has to go through
// G before it joins other strings.
struct Mark {
  const char8_t* full;
  const char* half;  // null: no half-width partner in the list replacement
};
// The order is fixed by kMarkIds and by PunctuationRules, which tests positions 5 and 6, the two
// quote pairs, by number.
constexpr Mark kMarks[Dlg::kMarkCount] = {{u8"，", ","}, {u8"；", ";"}, {u8"：", ":"},  {u8"？", "?"},
                                          {u8"！", "!"}, {u8"“”", nullptr}, {u8"‘’", nullptr}, {u8"。", "."}};

// Sets the code alone. The other fields keep the initial values of FixRule, and the callers fill
// in those that the code uses.
FixRule Rule(int id) {
  FixRule r;
  r.ID = id;
  return r;
}

// Compares GBK strings, ignoring the case of ASCII letters only. The second byte of a two-byte
// character can lie in the letter range, so folding byte by byte would make 81 41 equal to 81 61,
// which are different characters.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    // A lead byte at the very end has no partner and falls through to the single-byte comparison,
    // so nothing is read past the end. The index is good for b too, since the lengths are equal.
    if (x >= 0x81 && x <= 0xFE && i + 1 < a.size()) {  // a two-byte character: compare it whole
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Turns the ticked marks into at most three rules: 137 and 138 for the quote pairs and one 181 for
// all the others together. Direction 1 is full to half width, any other value half to full. With
// marks 0 and 7 ticked and direction 1, the result is a single rule 181 with Str1 "，/。" and Str2
// ",/.". No ticked mark gives an empty list.
std::vector<FixRule> CSchemeEditorDlg::PunctuationRules(const std::array<bool, kMarkCount>& marks, int direction) {
  std::vector<FixRule> out;
  if (marks[5]) {
    FixRule r = Rule(137);
    r.Int1 = direction;
    out.push_back(r);
  }
  if (marks[6]) {
    FixRule r = Rule(138);
    r.Int1 = direction;
    out.push_back(r);
  }
  std::string half, full;
  for (int i = 0; i < kMarkCount; ++i) {
    // The quote pairs have no half-width partner here and were dealt with above.
    if (!marks[i] || !kMarks[i].half) continue;
    // Both lists grow together, so testing one is enough. The separators must match as well,
    // because the pieces of the two strings pair up by position.
    if (!half.empty()) {
      half += '/';
      full += '/';
    }
    half += kMarks[i].half;
    full += G(kMarks[i].full);
  }
  if (!half.empty()) {
    FixRule r = Rule(181);
    // Str1 holds what is searched for and Str2 what replaces it, as in EntryRule, so the direction
    // just swaps the two lists.
    r.Str1 = direction == 1 ? full : half;
    r.Str2 = direction == 1 ? half : full;
    out.push_back(r);
  }
  return out;
}

// The label of the whole group, quote pairs included. One such line in the operations list can
// therefore stand for up to three rules in the steps list.
std::string CSchemeEditorDlg::PunctuationEntry(const std::array<bool, kMarkCount>& marks, int direction) {
  std::string text = G(direction == 1 ? u8"全角转半角--" : u8"半角转全角--");
  for (int i = 0; i < kMarkCount; ++i)
    if (marks[i]) text += G(kMarks[i].full);
  return text;
}

CSchemeEditorDlg::CSchemeEditorDlg(QWidget* parent) : CSkinDialog(parent) {
  // Ties control events to handlers. The mark ids at the end repeat kMarkIds and have to change
  // with it. A double click on an operation takes the same route as the Add button.
  static const fw::Notify<Dlg> notify[] = {
      {res::IDC_SCHEME_OPERATIONS, fw::Event::SelChange, &Dlg::OnSelChangeOperation},
      {res::IDC_SCHEME_OPERATIONS, fw::Event::DblClk, &Dlg::OnAdd},
      {res::IDC_SCHEME_ADD, fw::Event::Clicked, &Dlg::OnAdd},
      {res::IDC_SCHEME_STEPS, fw::Event::SelChange, &Dlg::OnSelChangeStep},
      {res::IDC_SCHEME_STEPS, fw::Event::DblClk, &Dlg::OnDblClkStep},
      {res::IDC_SCHEME_UP, fw::Event::Clicked, &Dlg::OnMoveUp},
      {res::IDC_SCHEME_DOWN, fw::Event::Clicked, &Dlg::OnMoveDown},
      {res::IDC_SCHEME_DELETE, fw::Event::Clicked, &Dlg::OnDeleteStep},
      {res::IDC_SCHEME_CLEAR, fw::Event::Clicked, &Dlg::OnClearSteps},
      {res::IDC_SCHEME_SCHEMES, fw::Event::SelChange, &Dlg::OnSelChangeScheme},
      {res::IDC_SCHEME_SCHEMES, fw::Event::Changed, &Dlg::OnChangeSchemeText},
      {res::IDC_SCHEME_SAVE_SCHEME, fw::Event::Clicked, &Dlg::OnSaveScheme},
      {res::IDC_SCHEME_DELETE_SCHEME, fw::Event::Clicked, &Dlg::OnDeleteScheme},
      {res::IDC_SCHEME_IMPORT, fw::Event::Clicked, &Dlg::OnImport},
      {res::IDC_SCHEME_INDENT_COUNT, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_WRAP_WIDTH, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_END_TEXT, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_START_TEXT, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_REPLACE_FROM, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_REPLACE_TO, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_SPAN_FROM, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_SPAN_TO, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_SPAN_WITH, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_FIRST_LINES, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_LAST_LINES, fw::Event::Changed, &Dlg::OnParameterChanged},
      {res::IDC_SCHEME_HALF_SPACE, fw::Event::Clicked, &Dlg::OnIndentKind},
      {res::IDC_SCHEME_FULL_SPACE, fw::Event::Clicked, &Dlg::OnIndentKind},
      {res::IDC_SCHEME_TAB_SPACE, fw::Event::Clicked, &Dlg::OnIndentKind},
      {res::IDC_SCHEME_HALF_TO_FULL, fw::Event::Clicked, &Dlg::OnDirection},
      {res::IDC_SCHEME_FULL_TO_HALF, fw::Event::Clicked, &Dlg::OnDirection},
      {5505, fw::Event::Clicked, &Dlg::OnMark},
      {5506, fw::Event::Clicked, &Dlg::OnMark},
      {5507, fw::Event::Clicked, &Dlg::OnMark},
      {5508, fw::Event::Clicked, &Dlg::OnMark},
      {5509, fw::Event::Clicked, &Dlg::OnMark},
      {5510, fw::Event::Clicked, &Dlg::OnMark},
      {5512, fw::Event::Clicked, &Dlg::OnMark},
      {5513, fw::Event::Clicked, &Dlg::OnMark},
  };
  SetNotifications<Dlg>(notify);

  // Fills the labels in entry order, so that a row of the operations list is also the index into
  // labels_ and the entry number for FixCodeAt. They start with the initial wording;
  // UpdateLiveEntries later replaces it with the filled-in one.
  for (int tab = 0; tab < book::kFixTabCount; ++tab)
    for (int entry = 0; entry < book::FixTabEntryCount(static_cast<book::FixTab>(tab)); ++entry)
      labels_[tab].push_back(EntryText(tab, entry, true));
}

// Builds the rule from the members and not from the controls, so ReadParameters has to run first
// for the latest input to count. Codes without a case carry their ID alone.
FixRule CSchemeEditorDlg::EntryRule(const book::FixCode& code) const {
  FixRule r = Rule(code.ID);
  // The parameter controls of the entries that have them.
  switch (code.ID) {
    case 111:
      r.Int1 = IndentKind;
      r.Int2 = IndentCount;
      break;
    case 120: r.Int1 = WrapWidth; break;
    case 181:
      r.Str1 = ReplaceFrom;
      r.Str2 = ReplaceTo;
      break;
    case 182:
      // The span's bounds go to Str1 and Str3. Str2 is kept for the replacement, the same meaning
      // that it has in rule 181.
      r.Str1 = SpanFrom;
      r.Str3 = SpanTo;
      r.Str2 = SpanWith;
      break;
    case 183: r.Str1 = EndText; break;
    case 184: r.Str1 = StartText; break;
    case 188: r.Int1 = FirstLines; break;
    case 189: r.Int1 = LastLines; break;
    default: break;
  }
  return r;
}

// The text of one row in the operations list. With first set, a code's initial wording is used if
// it has one; otherwise the label is filled from the rule that the current parameters would give.
std::string CSchemeEditorDlg::EntryText(int tab, int entry, bool first) const {
  const book::FixCode* code = book::FixCodeAt(static_cast<book::FixTab>(tab), entry);
  if (!code) return PunctuationEntry(Marks, Direction);  // the punctuation group
  if (first && code->EditorFirst) return G(code->EditorFirst);
  // The editor's own label goes before the general one, which serves when a code has none.
  return book::FillFixLabel(code->EditorLabel ? code->EditorLabel : code->Label, EntryRule(*code));
}

CSchemeEditorDlg::~CSchemeEditorDlg() = default;

// Lays out the window at fixed coordinates. The edits of different tabs share the strip below the
// operations list, for example the indent count at 134,178 and the end text at 112,178, so only
// one tab's set may be visible at a time.
void CSchemeEditorDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"设置整理方案")));
  setFixedSize(400, 590);
  auto button = [&](int id, const char8_t* text, int x, int y, int width) {
    auto* b = new CSkinButton(G(text));
    // Otherwise Qt could make one of these buttons the dialog's default, and Enter in an edit
    // would press it.
    b->setAutoDefault(false);
    PlaceItem(id, b, x, y, width, 26);
  };
  auto edit = [&](int id, bool digits, int x, int y, int width) {
    auto* e = new QLineEdit;
    // Keeps out everything but digits. An empty edit or a number too large for an int still
    // passes, and ReadParameters deals with those.
    if (digits) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    PlaceItem(id, e, x, y, width, 22);
  };

  // Placed before the controls that lie on it, so that its filled background stays behind them.
  auto* area = new QFrame;
  area->setFrameShape(QFrame::StyledPanel);
  area->setAutoFillBackground(true);
  PlaceItem(0, area, 12, 52, 376, 210);
  tabs_ = new QTabBar;
  tabs_->setDrawBase(false);
  PlaceItem(res::IDC_SCHEME_TABS, tabs_, 12, 29, 376, 24);
  PlaceItem(res::IDC_SCHEME_OPERATIONS, new QListWidget, 20, 60, 280, 112);
  button(res::IDC_SCHEME_ADD, u8"添加", 308, 60, 72);
  edit(res::IDC_SCHEME_INDENT_COUNT, true, 134, 178, 40);
  edit(res::IDC_SCHEME_WRAP_WIDTH, true, 134, 232, 50);
  edit(res::IDC_SCHEME_END_TEXT, false, 112, 178, 200);
  edit(res::IDC_SCHEME_START_TEXT, false, 112, 205, 200);
  edit(res::IDC_SCHEME_FIRST_LINES, true, 122, 232, 40);
  edit(res::IDC_SCHEME_LAST_LINES, true, 302, 232, 40);
  edit(res::IDC_SCHEME_REPLACE_FROM, false, 20, 178, 140);
  edit(res::IDC_SCHEME_REPLACE_TO, false, 216, 178, 160);
  edit(res::IDC_SCHEME_SPAN_FROM, false, 72, 205, 100);
  edit(res::IDC_SCHEME_SPAN_TO, false, 236, 205, 100);
  edit(res::IDC_SCHEME_SPAN_WITH, false, 72, 232, 100);

  auto* group = new QGroupBox(fw::Qs(G(u8"整理方案")));
  PlaceItem(0, group, 12, 270, 376, 196);
  PlaceItem(res::IDC_SCHEME_STEPS, new QListWidget, 88, 292, 292, 166);
  button(res::IDC_SCHEME_UP, u8"上移", 20, 292, 60);
  button(res::IDC_SCHEME_DOWN, u8"下移", 20, 324, 60);
  button(res::IDC_SCHEME_DELETE, u8"删除", 20, 356, 60);
  button(res::IDC_SCHEME_CLEAR, u8"清空", 20, 388, 60);
  PlaceItem(res::IDC_SCHEME_LIBRARY_LABEL, new QLabel(fw::Qs(G(u8"库存整理方案:"))), 16, 476, 100, 22);
  auto* box = new QComboBox;
  box->setEditable(true);
  // Without this, Enter in the box would add the typed text as an item, and the box positions
  // would no longer match the library's list, on which LibraryScheme relies.
  box->setInsertPolicy(QComboBox::NoInsert);
  PlaceItem(res::IDC_SCHEME_SCHEMES, box, 116, 475, 272, 24);
  button(res::IDC_SCHEME_IMPORT, u8"从方案库导入", 12, 508, 120);
  button(res::IDC_SCHEME_SAVE_SCHEME, u8"保存此方案", 140, 508, 120);
  button(res::IDC_SCHEME_DELETE_SCHEME, u8"删除此方案", 268, 508, 120);
  button(fw::IDOK, u8"确定(&O)", 204, 548, 88);
  button(fw::IDCANCEL, u8"取消(&C)", 300, 548, 88);

  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { OnSelChangeTab(tab); });
}

// Creates the labels, radio buttons and check boxes of the tabs, all hidden, and records in
// tabControls_ what each tab shows. It needs the edits from CreateControls, whose ids are listed
// there too.
void CSchemeEditorDlg::CreateParameterControls() {
  const QColor face = palette().color(QPalette::Button);
  auto label = [&](int id, int textId, int x, int y, int width) {
    // The caption is looked up by a separate textId, so two labels with ids of their own can share
    // one text. An unknown textId throws from at().
    static const std::map<int, const char8_t*> texts = {
        {5500, u8"删除文件开始处"}, {5501, u8"行。"},     {5502, u8"删除文件结尾处"}, {5503, u8"在段尾插入："},
        {5504, u8"在段首插入："},   {5514, u8"替换为"},   {5515, u8"上界值"},         {5516, u8"下界值"},
        {5517, u8"段首缩进空格数："}, {5518, u8"重新分行字节数："}};
    auto* l = new CColorStatic;
    l->setText(fw::Qs(G(texts.at(textId))));
    l->SetBkColor(face);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    PlaceItem(id, l, x, y, width, 22)->hide();
  };
  auto choice = [&](int id, CColorButton::Kind kind, const char8_t* text, int x, int y, int width) {
    auto* b = new CColorButton(kind);
    b->setText(fw::Qs(G(text)));
    b->SetBkColor(face);
    PlaceItem(id, b, x, y, width, 22)->hide();
  };
  using K = CColorButton::Kind;
  auto group = [this](std::initializer_list<int> ids) {
    // The indent kinds and the directions are two radio groups on one parent.
    auto* g = new QButtonGroup(this);
    // The buttons are found by id, so they must be placed before their group is made. Each group
    // is exclusive in itself: picking a direction leaves the indent kind alone.
    for (int id : ids) g->addButton(Item<QAbstractButton>(id));
  };
  label(5517, 5517, 20, 178, 112);
  choice(res::IDC_SCHEME_HALF_SPACE, K::RadioButton, u8"半角空格", 20, 205, 80);
  choice(res::IDC_SCHEME_FULL_SPACE, K::RadioButton, u8"全角空格", 104, 205, 80);
  choice(res::IDC_SCHEME_TAB_SPACE, K::RadioButton, u8"跳格", 188, 205, 60);
  label(5518, 5518, 20, 232, 112);
  choice(res::IDC_SCHEME_HALF_TO_FULL, K::RadioButton, u8"半角转全角", 20, 178, 100);
  choice(res::IDC_SCHEME_FULL_TO_HALF, K::RadioButton, u8"全角转半角", 124, 178, 100);
  group({res::IDC_SCHEME_HALF_SPACE, res::IDC_SCHEME_FULL_SPACE, res::IDC_SCHEME_TAB_SPACE});
  group({res::IDC_SCHEME_HALF_TO_FULL, res::IDC_SCHEME_FULL_TO_HALF});
  // Eight boxes at a pitch of 44: the last starts at 20 + 44 * 7 = 328 and ends at 370, inside the
  // frame, whose right edge is at 388.
  for (int i = 0; i < kMarkCount; ++i) choice(kMarkIds[i], K::CheckBox, kMarks[i].full, 20 + 44 * i, 205, 42);
  label(5503, 5503, 20, 178, 90);
  label(5504, 5504, 20, 205, 90);
  label(5500, 5500, 20, 232, 100);
  label(5501, 5501, 164, 232, 30);
  label(5502, 5502, 200, 232, 100);
  // This label and 5501 show on the same tab, so the repeated word needs an id of its own to be
  // placed, shown and hidden.
  label(kLinesWord2, 5501, 344, 232, 30);
  label(5514, 5514, 164, 178, 50);
  label(5515, 5515, 20, 205, 50);
  label(5516, 5516, 184, 205, 50);
  label(kReplaceWith2, 5514, 20, 232, 50);

  // Indexed by tab number. A tab that gets no list here has no parameters, and switching to it
  // only hides those of the tab before.
  tabControls_[1] = {5517, res::IDC_SCHEME_INDENT_COUNT, res::IDC_SCHEME_HALF_SPACE, res::IDC_SCHEME_FULL_SPACE, res::IDC_SCHEME_TAB_SPACE, 5518, res::IDC_SCHEME_WRAP_WIDTH};
  tabControls_[2] = {res::IDC_SCHEME_HALF_TO_FULL, res::IDC_SCHEME_FULL_TO_HALF};
  tabControls_[2].insert(tabControls_[2].end(), kMarkIds.begin(), kMarkIds.end());
  tabControls_[4] = {5503, res::IDC_SCHEME_END_TEXT, 5504, res::IDC_SCHEME_START_TEXT, 5500, res::IDC_SCHEME_FIRST_LINES, 5501, 5502, res::IDC_SCHEME_LAST_LINES, kLinesWord2};
  tabControls_[5] = {res::IDC_SCHEME_REPLACE_FROM, 5514, res::IDC_SCHEME_REPLACE_TO, 5515, res::IDC_SCHEME_SPAN_FROM, 5516, res::IDC_SCHEME_SPAN_TO, kReplaceWith2,
                     res::IDC_SCHEME_SPAN_WITH};
  // The labels and choices are hidden already, but the edits from CreateControls are not. The
  // dialog opens on tab 0, which has no parameters, and OnSelChangeTab does nothing for the tab
  // already current.
  for (const auto& ids : tabControls_)
    for (int id : ids) ShowDlgItem(id, false);
}

bool CSchemeEditorDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateParameterControls();
  // These two match the fallbacks of the handlers: kind 2 in OnIndentKind and direction 0 in
  // OnDirection.
  CheckDlgButton(res::IDC_SCHEME_FULL_SPACE, 1);
  CheckDlgButton(res::IDC_SCHEME_HALF_TO_FULL, 1);
  // The number edits start with the members' values, since ReadParameters complains about an empty
  // one.
  for (int id : {res::IDC_SCHEME_INDENT_COUNT, res::IDC_SCHEME_WRAP_WIDTH, res::IDC_SCHEME_FIRST_LINES, res::IDC_SCHEME_LAST_LINES}) {
    const int v = id == res::IDC_SCHEME_INDENT_COUNT ? IndentCount : id == res::IDC_SCHEME_WRAP_WIDTH ? WrapWidth
                  : id == res::IDC_SCHEME_FIRST_LINES ? FirstLines : LastLines;
    SetDlgItemText(id, std::to_string(v));
  }
  {
    // Adding the first tab makes it current and would call OnSelChangeTab. With the signals
    // blocked, CurrentTab and the operations list are set by hand below.
    const QSignalBlocker quiet(tabs_);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    for (const char8_t* t : book::kFixTabCaptions) tabs_->addTab(fw::Qs(G(t)));
    tabs_->setCurrentIndex(0);
  }
  CurrentTab = 0;
  FillOperations();

  if (LibraryMode) {
    ShowDlgItem(res::IDC_SCHEME_IMPORT, false);
    // Both pointers only refer into the library, which keeps the ownership. The box gets one item
    // per scheme in list order, so item 0 is the head and item i the scheme i links further on.
    LibraryHead = Lib().Head();
    CurrentScheme = Lib().Current();
    auto* box = Item<QComboBox>(res::IDC_SCHEME_SCHEMES);
    FromCode([&] {
      box->clear();
      // If the current scheme is not met on the walk, the box shows the head.
      int current = 0;
      for (const FixScheme* s = LibraryHead; s; s = s->Next.get()) {
        if (s == CurrentScheme) current = box->count();
        box->addItem(fw::Qs(s->Name));
      }
      box->setCurrentIndex(current);
    });
  } else {
    // With no scheme given, the dialog edits one of its own. ownScratch_ keeps it alive as long as
    // the dialog.
    if (!CurrentScheme) {
      ownScratch_ = std::make_unique<FixScheme>();
      CurrentScheme = ownScratch_.get();
    }
    for (int id : {res::IDC_SCHEME_SCHEMES, res::IDC_SCHEME_DELETE_SCHEME, res::IDC_SCHEME_LIBRARY_LABEL}) ShowDlgItem(id, false);
  }
  // Nothing is selected yet. RefreshSteps switches the step and save buttons by the scheme's real
  // state; Add waits until an operation is selected.
  for (int id : {res::IDC_SCHEME_UP, res::IDC_SCHEME_DOWN, res::IDC_SCHEME_DELETE, res::IDC_SCHEME_CLEAR, res::IDC_SCHEME_ADD, res::IDC_SCHEME_SAVE_SCHEME}) EnableDlgItem(id, false);
  RefreshSteps();
  return true;
}

// ---- operations ----

void CSchemeEditorDlg::FillOperations() {
  auto* list = Item<QListWidget>(res::IDC_SCHEME_OPERATIONS);
  // Clearing and filling would report selection changes; the callers set the Add button
  // themselves.
  const QSignalBlocker quiet(list);
  list->clear();
  for (const std::string& text : labels_[CurrentTab]) list->addItem(fw::Qs(text));
}

void CSchemeEditorDlg::OnSelChangeTab(int tab) {
  // Done before the early return: a refilled list has no selected row, so there is nothing to add.
  EnableDlgItem(res::IDC_SCHEME_ADD, false);
  if (tab == CurrentTab || tab < 0 || tab >= book::kFixTabCount) return;
  // CurrentTab must still name the old tab here, or its controls would stay visible under the new
  // ones. FillOperations, in turn, needs the new value.
  for (int id : tabControls_[CurrentTab]) ShowDlgItem(id, false);
  for (int id : tabControls_[tab]) ShowDlgItem(id, true);
  CurrentTab = tab;
  FillOperations();
}

void CSchemeEditorDlg::OnSelChangeOperation() {
  EnableDlgItem(res::IDC_SCHEME_ADD, Item<QListWidget>(res::IDC_SCHEME_OPERATIONS)->currentRow() >= 0);
}

// Takes the controls into the members, numbers first. It reports a bad number to the user but
// returns nothing, so the callers go on with the members as they then stand.
void CSchemeEditorDlg::ReadParameters() {
  struct NumberEdit {
    int id;
    int* value;
  };
  const NumberEdit numbers[] = {{res::IDC_SCHEME_INDENT_COUNT, &IndentCount}, {res::IDC_SCHEME_WRAP_WIDTH, &WrapWidth},
                                {res::IDC_SCHEME_FIRST_LINES, &FirstLines}, {res::IDC_SCHEME_LAST_LINES, &LastLines}};
  for (const NumberEdit& n : numbers) {
    const std::string text = GetDlgItemText(n.id);
    int v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // The whole text must be a number: "12a" stops before the end, and a value beyond int sets ec.
    if (text.empty() || ec != std::errc() || ptr != end) {
      fw::MessageBox(this, "Please enter an integer.", fw::AppTitle(), fw::MB_OK | fw::MB_ICONWARNING);
      if (QWidget* w = GetDlgItem(n.id)) w->setFocus(Qt::OtherFocusReason);
      return;  // the values read so far are kept, the others stay as last read
    }
    *n.value = v;
  }
  EndText = GetDlgItemText(res::IDC_SCHEME_END_TEXT);
  StartText = GetDlgItemText(res::IDC_SCHEME_START_TEXT);
  ReplaceFrom = GetDlgItemText(res::IDC_SCHEME_REPLACE_FROM);
  ReplaceTo = GetDlgItemText(res::IDC_SCHEME_REPLACE_TO);
  SpanFrom = GetDlgItemText(res::IDC_SCHEME_SPAN_FROM);
  SpanTo = GetDlgItemText(res::IDC_SCHEME_SPAN_TO);
  SpanWith = GetDlgItemText(res::IDC_SCHEME_SPAN_WITH);
}

// Rebuilds the labels of all tabs, not just the visible one, because FillOperations copies them
// when the tab changes. The visible rows are rewritten in place, which keeps the selected
// operation selected while the user types its parameters.
void CSchemeEditorDlg::UpdateLiveEntries() {
  for (int tab = 0; tab < book::kFixTabCount; ++tab)
    for (int entry = 0; entry < static_cast<int>(labels_[tab].size()); ++entry)
      labels_[tab][entry] = EntryText(tab, entry, false);
  auto* list = Item<QListWidget>(res::IDC_SCHEME_OPERATIONS);
  const QSignalBlocker quiet(list);
  for (int i = 0; i < list->count() && i < static_cast<int>(labels_[CurrentTab].size()); ++i)
    list->item(i)->setText(fw::Qs(labels_[CurrentTab][i]));
}

void CSchemeEditorDlg::OnParameterChanged() {
  ReadParameters();
  UpdateLiveEntries();
}

void CSchemeEditorDlg::OnIndentKind() {
  // The kinds are 1 for half-width, 2 for full-width and 4 for tab; 2 also serves when no button
  // is checked.
  IndentKind = IsDlgButtonChecked(res::IDC_SCHEME_HALF_SPACE) ? 1 : IsDlgButtonChecked(res::IDC_SCHEME_TAB_SPACE) ? 4 : 2;
  ReadParameters();
  UpdateLiveEntries();
}

void CSchemeEditorDlg::OnDirection() {
  Direction = IsDlgButtonChecked(res::IDC_SCHEME_FULL_TO_HALF) ? 1 : 0;
  ReadParameters();
  UpdateLiveEntries();
}

void CSchemeEditorDlg::OnMark() {
  // Every box is read again, so it does not matter which one was clicked.
  for (int i = 0; i < kMarkCount; ++i) Marks[i] = IsDlgButtonChecked(kMarkIds[i]) != 0;
  ReadParameters();
  UpdateLiveEntries();
}

// Appends the selected operation to the scheme. The parameters are read once more, so that the
// stored rule and the label copied into the steps list come from the same values.
void CSchemeEditorDlg::OnAdd() {
  const int entry = Item<QListWidget>(res::IDC_SCHEME_OPERATIONS)->currentRow();
  if (entry < 0 || !CurrentScheme) return;
  ReadParameters();
  UpdateLiveEntries();
  auto* steps = Item<QListWidget>(res::IDC_SCHEME_STEPS);
  // Adds to the rules and to the list in one go, which keeps row and rule numbers equal.
  auto append = [&](const FixRule& r, const std::string& line) {
    CurrentScheme->Rules.push_back(r);
    const QSignalBlocker quiet(steps);
    steps->addItem(fw::Qs(line));
  };
  if (CurrentTab < 0 || CurrentTab >= book::kFixTabCount || entry >= static_cast<int>(labels_[CurrentTab].size())) return;
  if (const book::FixCode* code = book::FixCodeAt(static_cast<book::FixTab>(CurrentTab), entry)) {
    append(EntryRule(*code), labels_[CurrentTab][entry]);
  } else {  // the punctuation group: a rule of its own for each kind of mark flagged
    // Ticking “” and ， adds two steps, rule 137 and then rule 181. Their lines come from the rules
    // themselves, because the group's single label would not tell them apart.
    for (const FixRule& p : PunctuationRules(Marks, Direction)) append(p, book::FixRuleLine(p));
  }
  StepsChanged();
}

// ---- steps ----

int CSchemeEditorDlg::SelectedStep() const {
  auto* steps = Item<QListWidget>(res::IDC_SCHEME_STEPS);
  // Asks for the selection and not the current row: Qt can keep a current row after
  // clearSelection, and that would count as a selected step here.
  const QList<QListWidgetItem*> sel = steps->selectedItems();
  return sel.isEmpty() ? -1 : steps->row(sel.front());
}

// Rebuilds the steps list from the rules and sets the buttons. Save follows the Changed flag, so a
// caller that wants it on for another reason has to enable it afterwards.
void CSchemeEditorDlg::RefreshSteps() {
  auto* steps = Item<QListWidget>(res::IDC_SCHEME_STEPS);
  ListSchemeRules(*steps, CurrentScheme ? CurrentScheme->Rules : std::vector<FixRule>{});
  EnableDlgItem(res::IDC_SCHEME_SAVE_SCHEME, CurrentScheme && CurrentScheme->Changed != 0);
  UpdateStepButtons();
}

// With three steps, row 0 allows Down but not Up, and row 2 Up but not Down. With no selection n
// is -1, and only Clear can be on.
void CSchemeEditorDlg::UpdateStepButtons() {
  const int n = SelectedStep();
  const int count = Item<QListWidget>(res::IDC_SCHEME_STEPS)->count();
  EnableDlgItem(res::IDC_SCHEME_DELETE, n >= 0);
  EnableDlgItem(res::IDC_SCHEME_CLEAR, count > 0);
  EnableDlgItem(res::IDC_SCHEME_UP, n > 0);
  EnableDlgItem(res::IDC_SCHEME_DOWN, n >= 0 && n < count - 1);
}

// For commands that have already changed both the rules and the list: it marks the scheme and sets
// the buttons without rebuilding the rows.
void CSchemeEditorDlg::StepsChanged() {
  UpdateStepButtons();
  if (CurrentScheme) CurrentScheme->Changed = 1;
  EnableDlgItem(res::IDC_SCHEME_SAVE_SCHEME, true);
}

void CSchemeEditorDlg::OnSelChangeStep() { UpdateStepButtons(); }

void CSchemeEditorDlg::OnMoveUp() {
  const int n = SelectedStep();
  auto& rules = CurrentScheme->Rules;
  if (n <= 0 || n >= static_cast<int>(rules.size())) return;
  std::swap(rules[n - 1], rules[n]);
  auto* steps = Item<QListWidget>(res::IDC_SCHEME_STEPS);
  FromCode([&] {
    // The item is taken out before the insertion, so the target counts in the shortened list.
    // Moving row 2 of three leaves rows 0 and 1, and inserting at 1 puts it between them.
    steps->insertItem(n - 1, steps->takeItem(n));
    // The selection goes along, so pressing the button again moves the same step further.
    steps->setCurrentRow(n - 1);
  });
  StepsChanged();
}

void CSchemeEditorDlg::OnMoveDown() {
  const int n = SelectedStep();
  auto& rules = CurrentScheme->Rules;
  if (n < 0 || n + 1 >= static_cast<int>(rules.size())) return;
  std::swap(rules[n], rules[n + 1]);
  auto* steps = Item<QListWidget>(res::IDC_SCHEME_STEPS);
  FromCode([&] {
    // With three rows, taking row 1 leaves two, and inserting at 2 puts it at the end.
    steps->insertItem(n + 1, steps->takeItem(n));
    steps->setCurrentRow(n + 1);
  });
  StepsChanged();
}

void CSchemeEditorDlg::OnDeleteStep() {
  const int n = SelectedStep();
  auto& rules = CurrentScheme->Rules;
  if (n < 0 || n >= static_cast<int>(rules.size())) return;
  rules.erase(rules.begin() + n);
  auto* steps = Item<QListWidget>(res::IDC_SCHEME_STEPS);
  FromCode([&] {
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete steps->takeItem(n);
    steps->clearSelection();
    // The step that moved up into row n is selected, so steps can be deleted one after another.
    // After deleting the last row nothing is selected.
    if (n < steps->count()) steps->setCurrentRow(n);
  });
  StepsChanged();
}

void CSchemeEditorDlg::OnClearSteps() {
  CurrentScheme->Rules.clear();
  FromCode([&] { Item<QListWidget>(res::IDC_SCHEME_STEPS)->clear(); });
  StepsChanged();
}

void CSchemeEditorDlg::OnDblClkStep() {
  const int n = SelectedStep();
  if (n < 0 || !CurrentScheme || n >= static_cast<int>(CurrentScheme->Rules.size())) return;
  FixRule& rule = CurrentScheme->Rules[n];
  // Only the rules that delete first or last lines can be edited in place; their single parameter
  // is the line count in Int1.
  if (rule.ID != 188 && rule.ID != 189) return;
  const std::optional<int> count = CInputValueDlg::AskLineCount(this, rule.ID, rule.Int1);
  if (!count) return;
  // The dialog ran its own loop: take the rule again by position.
  CurrentScheme->Rules[n].Int1 = *count;
  // Set before RefreshSteps, which reads the flag. The rows are rebuilt because the line of this
  // step depends on the count.
  CurrentScheme->Changed = 1;
  RefreshSteps();
  EnableDlgItem(res::IDC_SCHEME_SAVE_SCHEME, true);
}

// ---- schemes ----

int CSchemeEditorDlg::FindSchemeEntry(const std::string& text) const {
  auto* box = Item<QComboBox>(res::IDC_SCHEME_SCHEMES);
  // The box holds Unicode, so each item is converted back to GBK for the comparison. The first
  // match wins, and -1 means that there is none.
  for (int i = 0; i < box->count(); ++i)
    if (EqualNoCase(fw::Gbk(box->itemText(i)), text)) return i;
  return -1;
}

// Walks the links to the scheme behind a box position. A position past the end gives null; 0 or a
// negative one gives the head.
FixScheme* CSchemeEditorDlg::LibraryScheme(int position) const {
  FixScheme* s = LibraryHead;
  for (int i = 0; s && i < position; ++i) s = s->Next.get();
  return s;
}

// Returns false both when there is no store, silently, and when the write failed, after telling
// the user. Callers that treat the two differently check Store themselves.
bool CSchemeEditorDlg::WriteLibrary() {
  if (!Prog().Store) return false;
  if (Prog().SaveSchemes()) return true;
  fw::MessageBox(this,
                 G(u8"方案库不能写入文件:\n") + Prog().Store->ConfigIni + "\n" + Prog().Error() +
                     G(u8"方案只在本窗口中保留，取消会丢失这些改动。"),
                 G(u8"保存方案"), fw::MB_OK | fw::MB_ICONERROR);
  return false;
}

void CSchemeEditorDlg::OnSelChangeScheme() {
  if (!LibraryMode) return;
  FixScheme* s = LibraryScheme(Item<QComboBox>(res::IDC_SCHEME_SCHEMES)->currentIndex());
  if (!s) return;
  // Edits to the scheme shown before are not undone by switching: they were made in the library
  // itself, go out with the next write and are dropped by Cancel.
  CurrentScheme = s;
  if (s == Lib().Head()) {  // "新方案" always starts empty
    s->Rules.clear();
    s->Changed = 0;
  }
  RefreshSteps();
}

// A new name alone is worth saving, even when no step has changed.
void CSchemeEditorDlg::OnChangeSchemeText() { EnableDlgItem(res::IDC_SCHEME_SAVE_SCHEME, true); }

void CSchemeEditorDlg::OnSaveScheme() {
  // Outside library mode the steps already stand in the edited scheme, so there is nothing to
  // write and the button just goes off.
  if (!LibraryMode) {
    EnableDlgItem(res::IDC_SCHEME_SAVE_SCHEME, false);
    return;
  }
  std::string name = GetDlgItemText(res::IDC_SCHEME_SCHEMES);
  // The built-in name belongs to the head of the list, which is emptied whenever it is chosen and
  // so cannot keep saved steps.
  if (name.empty() || name == book::BuiltInSchemeName()) {
    fw::MessageBox(nullptr, G(u8"方案名不能为空或“新方案”！"), G(u8"警告"), fw::MB_OK);
    return;
  }
  // One leading star is dropped before the lookup, so "*abc" is saved as "abc".
  if (name.front() == '*') name.erase(0, 1);
  auto* box = Item<QComboBox>(res::IDC_SCHEME_SCHEMES);
  const int n = FindSchemeEntry(name);
  if (n < 0) {
    // An unknown name becomes a new scheme at the end of the list, numbered one above the last.
    // Its box item is appended too, so the positions still agree.
    FixScheme* last = Lib().Head();
    while (last->Next) last = last->Next.get();
    auto s = std::make_unique<FixScheme>();
    s->No = last->No + 1;
    s->Name = name;
    s->Rules = CurrentScheme->Rules;
    // The plain pointer is taken before the move below, which leaves s empty.
    CurrentScheme = s.get();
    last->Next = std::move(s);
    FromCode([&] { box->addItem(fw::Qs(name)); });
  } else {
    FixScheme* target = LibraryScheme(n);
    // The rules are copied, so the two schemes stay independent. Saving the shown scheme under its
    // own name needs no copy.
    if (target && target != CurrentScheme) target->Rules = CurrentScheme->Rules;
    FromCode([&] {
      box->setItemText(n, fw::Qs(name));
      box->setCurrentIndex(n);
    });
  }
  // A failed write leaves the button on: the scheme is not in the file yet.
  const bool failed = !WriteLibrary() && Prog().Store;
  EnableDlgItem(res::IDC_SCHEME_SAVE_SCHEME, failed);
}

void CSchemeEditorDlg::OnDeleteScheme() {
  if (!LibraryMode || !CurrentScheme) return;
  auto* box = Item<QComboBox>(res::IDC_SCHEME_SCHEMES);
  const std::string text = GetDlgItemText(res::IDC_SCHEME_SCHEMES);
  const int n = text.empty() ? -1 : FindSchemeEntry(text);
  FixScheme* builtIn = Lib().Head();
  // With an empty box, with the built-in scheme shown, or with the box naming the built-in
  // scheme, the shown scheme's steps are emptied and nothing is written.
  if (CurrentScheme == builtIn || text.empty() || n == 0) {
    CurrentScheme->Rules.clear();
    if (CurrentScheme == builtIn) CurrentScheme->Changed = 0;
    RefreshSteps();
    return;
  }
  // Otherwise the shown scheme goes, and its own box entry with it (the box's text may name
  // another scheme or none). It is freed when this function ends, after every pointer to it
  // (the current scheme of the dialog and of the program) has moved to the built-in scheme.
  std::unique_ptr<FixScheme>* link = &builtIn->Next;
  // Counts along with the links to find the box item. The head is 0, so the search starts at 1; in
  // head, A, B with B shown, it passes A and stops at 2.
  int position = 1;
  // link is the address of the owning pointer, so the scheme can be cut out without remembering
  // the one before it.
  for (; *link && link->get() != CurrentScheme; link = &(*link)->Next) ++position;
  if (!*link) return;
  std::unique_ptr<FixScheme> gone = std::move(*link);
  *link = std::move(gone->Next);
  // The schemes behind the gap move down by one: after removing number 2, number 3 becomes 2, and
  // the numbering stays without holes.
  for (FixScheme* s = link->get(); s; s = s->Next.get()) --s->No;
  if (Lib().Current() == gone.get()) Lib().SetCurrent(nullptr);
  CurrentScheme = builtIn;
  FromCode([&] {
    // Removed by position and not by text, then item 0 is shown to match CurrentScheme.
    box->removeItem(position);
    box->setCurrentIndex(0);
  });
  RefreshSteps();
  WriteLibrary();
}

void CSchemeEditorDlg::OnImport() {
  if (LibraryMode) return;
  CSchemeImportDlg import(this);
  import.Library = Library;
  if (import.DoModal() != fw::IDOK || !import.Chosen) return;
  // Import replaces all steps and does not append. The rules are copied while the import dialog
  // still exists.
  CurrentScheme->Rules = import.Chosen->Rules;
  RefreshSteps();
  // The import does not set Changed, so RefreshSteps alone could leave the button off; the order
  // of these two calls matters.
  EnableDlgItem(res::IDC_SCHEME_SAVE_SCHEME, true);
}

// ---- ending ----

void CSchemeEditorDlg::OnOK() {
  if (LibraryMode) {
    Lib().SetCurrent(CurrentScheme);
    // A failed write keeps the editor open with what it shows: OK can be tried again, and
    // Cancel drops the edits knowingly.
    if (Prog().Store && !WriteLibrary()) return;
  }
  // Outside library mode this is all that OK does, since the steps were edited directly in the
  // scheme.
  EndDialog(fw::IDOK);
}

void CSchemeEditorDlg::OnCancel() {
  // Edits that were not saved are dropped: the library is read again as it stands in the file.
  if (LibraryMode && Prog().Store) {
    // Both pointers lead into the list that is about to be loaded anew, so they are dropped before
    // it changes.
    CurrentScheme = nullptr;
    LibraryHead = nullptr;
    Prog().Store->LoadFixLib(Lib());
  }
  EndDialog(fw::IDCANCEL);
}

// Swallows Enter and Escape, which a Qt dialog would otherwise take as its default button and as
// cancel. Enter after typing a scheme name thus does not close the editor.
void CSchemeEditorDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: CSkinDialog::keyPressEvent(event);
  }
}

}  // namespace maker
