// The scheme editor (library and project mode), the scheme import dialog and the input value
// dialog, driven through the modal hook with the user's clicks and keys; the scheme library
// is read back from QuConfig.ini after each change that writes it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <climits>

#include "book_engine/formatting/fix_codes.h"
#include "book_engine/settings/settings_store.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/input_value_dlg.h"
#include "maker_app/quillo_jar_dlg.h"
#include "maker_app/scheme_editor_dlg.h"
#include "maker_app/scheme_import_dlg.h"
#include "tests/framework/support/ui_test.h"
#include "tests/maker_app/input_helpers.h"
#include "resources/maker/maker_resources.h"
#include "tests/support/test_support.h"

using namespace maker;

using namespace book;
using qt_test::G;
using ui_test::Click;
using Ed = CSchemeEditorDlg;
using maker_test::ClickRow;
using maker_test::DoubleClickRow;
using maker_test::TypeInto;

namespace {

// Builds a rule from the fields these tests set. The remaining fields keep FixRule's defaults, so
// R(190, 0, "htm") differs from a plain rule in ID and Str1 alone.
FixRule R(int id, int int1 = 0, std::string s1 = {}, std::string s2 = {}) {
  FixRule r;
  r.ID = id;
  r.Int1 = int1;
  r.Str1 = std::move(s1);
  r.Str2 = std::move(s2);
  return r;
}

// Reduces rules to their codes in order. Comparing the result checks order, count and duplicates
// at once, but not the parameters, which tests compare separately where they matter.
std::vector<int> Codes(const std::vector<FixRule>& rules) {
  std::vector<int> v;
  for (const FixRule& r : rules) v.push_back(r.ID);
  return v;
}

// Reads the rows back from the widget instead of from the scheme, in the same encoding as
// FixRuleLines, so a list that was not refreshed after an edit shows up as a difference.
std::vector<std::string> Lines(QListWidget* list) {
  std::vector<std::string> v;
  for (int i = 0; i < list->count(); ++i) v.push_back(fw::Gbk(list->item(i)->text()));
  return v;
}

// Picks a scheme box entry with the arrow keys, as a user does.
void ChooseEntry(QComboBox* box, int n) {
  // The loops stop when the box reaches n, so n must be the index of an existing entry; with three
  // entries, n = 3 would never end. Going from 0 to 2 also passes through entry 1, so the dialog
  // sees that selection too.
  box->setFocus();
  while (box->currentIndex() < n) QTest::keyClick(box, Qt::Key_Down);
  while (box->currentIndex() > n) QTest::keyClick(box, Qt::Key_Up);
}
// Gives each test its own home directory, settings store and program settings, plus helpers that
// work the editor through its controls. WriteLibrary fills both the file and the memory, Run opens
// the editor on that memory, and Reload reads the file independently, so a test can tell an edit
// in memory from one that was written.
class SchemeDialogsTest : public ui_test::UiTest {
 protected:
  // Both paths are set before a test body runs, so the loads and saves made through the store stay
  // inside the test's home directory.
  SchemeDialogsTest() {
    store.ConfigIni = home.Join("QuConfig.ini");
    store.StateIni = home.Join("korrin.ini");
  }

  // Two stored schemes, "Alpha" (current) and "茶", and loads them.
  void WriteLibrary() {
    // Num counts the stored schemes and No is the number of the current one, starting at 1.
    // Section [s-r] holds rule r of scheme s, and ID=0 ends a scheme's rules: [1-5] closes Alpha
    // after 101, 106, 131 and 188. The built-in scheme is not in the file, yet it comes first once
    // the library is loaded.
    qt_test::WriteAll(store.ConfigIni, "[FixLib]\nNum=2\nNo=1\nName1=Alpha\nName2=" + G(u8"茶") +
                                           "\n[1-1]\nID=101\n[1-2]\nID=106\n[1-3]\nID=131\n[1-4]\nID=188\nInt1=3\n"
                                           "[1-5]\nID=0\n[2-1]\nID=120\nInt1=40\n[2-2]\nID=0\n");
    // Loading also resets the library in memory, so loops that call WriteLibrary for each case do
    // not carry over edits from the case before.
    store.LoadFixLib(program.Schemes);
  }

  // The library as QuConfig.ini holds it now: names and rule codes per scheme, and the current number.
  struct Stored {
    // The vectors start with the built-in scheme, so a scheme's number is also its index here:
    // with current 1, names[1] and codes[1] belong to the current scheme.
    std::vector<std::string> names;
    std::vector<std::vector<int>> codes;
    int current = -1;
    // Compares names, rule codes and current number. Rule parameters are not recorded, so two
    // libraries that differ only in a line count are equal here.
    bool operator==(const Stored&) const = default;
  };
  // Loads into a fresh library so that the result shows what is on disk, whatever program.Schemes
  // holds. The schemes belong to the local library, hence the copies of names and codes.
  Stored Reload() const {
    FixSchemeLibrary lib;
    store.LoadFixLib(lib);
    Stored s;
    for (const FixScheme* f = lib.Head(); f; f = f->Next.get()) {
      s.names.push_back(f->Name);
      s.codes.push_back(Codes(f->Rules));
    }
    s.current = lib.Current()->No;
    return s;
  }

  // Runs the editor, on the program's library, with script; returns the modal result.
  int Run(Ed& dlg, const std::function<void(Ed&)>& script) {
    // Sets the program and the library but leaves LibraryMode and CurrentScheme alone, so a test
    // for project mode can set those two beforehand.
    dlg.Program = &program;
    dlg.Library = &program.Schemes;
    // The script has to be registered before DoModal, which does not return until the dialog has
    // ended. Capturing script and dlg by reference is fine because both outlive that call.
    ui.ExpectDialog([&](fw::CDialog&) { script(dlg); });
    return dlg.DoModal();
  }
  static QListWidget* Steps(Ed& d) { return d.Item<QListWidget>(res::IDC_SCHEME_STEPS); }
  static QListWidget* Ops(Ed& d) { return d.Item<QListWidget>(res::IDC_SCHEME_OPERATIONS); }
  static QComboBox* Box(Ed& d) { return d.Item<QComboBox>(res::IDC_SCHEME_SCHEMES); }
  static void AddEntry(Ed& d, int tab, int entry) {
    QTabBar* tabs = d.Item<QTabBar>(res::IDC_SCHEME_TABS);
    // One operations list serves all the tabs, so the tab has to be right before a row is clicked:
    // row 0 is 去除所有空格 on tab 0 and the indent entry on tab 1.
    if (tabs->currentIndex() != tab) Click(tabs, tabs->tabRect(tab).center());
    ClickRow(Ops(d), entry);
    Click(d.GetDlgItem(res::IDC_SCHEME_ADD));
  }

  // Declaration order matters: program is given the address of store, so store must be constructed
  // before it and destroyed after it.
  qt_test::TestHome home;
  CSettingsStore store;
  ProgramSettings program{&store};
};

TEST(SchemeRulesTest, EveryRuleHasOneLineInOrder) {
  // A step's row in the editor serves as its rule's index, so no rule may be dropped from the
  // lines. Codes without a label of their own, such as 106 and 999, get a generic line that shows
  // the number.
  const std::vector<FixRule> rules = {R(101), R(106), R(111, 7), R(131, 1), R(186), R(190, 0, "htm"), R(999), R(189, 2)};
  const std::vector<std::string> lines = FixRuleLines(rules);
  // Stops the test on a wrong count, so the fixed indexes below cannot run past the end.
  ASSERT_EQ(lines.size(), rules.size());
  EXPECT_EQ(lines[0], G(u8"去除所有空格"));
  EXPECT_EQ(lines[1], G(u8"整理规则(代码106)"));
  EXPECT_EQ(lines[2], "");  // an indent of an unknown kind keeps its (empty) line
  EXPECT_EQ(lines[3], G(u8"整理规则(代码131)"));
  EXPECT_EQ(lines[4], G(u8"Htm转换为Txt"));
  EXPECT_EQ(lines[5], G(u8"修改文件扩展名为--htm"));
  EXPECT_EQ(lines[6], G(u8"整理规则(代码999)"));
  EXPECT_EQ(lines[7], G(u8"删除文件结尾处2行。"));
}

TEST(SchemeRulesTest, PunctuationFlagsAndDirectionGiveRulesLinesAndEntry) {
  // Marks: ， ； ： ？ ！ “” ‘’ 。
  struct Case {
    // The position selects the mark: 5 is “” and gives rule 137, 6 is ‘’ and gives rule 138, and
    // the other six share a single rule 181.
    std::array<bool, 8> marks;
    int direction;
    std::vector<int> codes;
    std::vector<const char8_t*> lines;
    const char8_t* entry;
  };
  // In the first case marks 0 and 5 are set with direction 0, half to full width. Mark 5 gives 137
  // and mark 0 gives 181, which turns "," into "，". The codes come out in the order 137, 138, 181,
  // while the entry text follows the order of the marks. With no mark there is no rule, and the
  // entry is just its prefix.
  const Case cases[] = {
      {{1, 0, 0, 0, 0, 1, 0, 0}, 0, {137, 181}, {u8"\"\"→“”", u8",--替换为--，"}, u8"半角转全角--，“”"},
      {{0, 0, 0, 0, 0, 0, 1, 0}, 1, {138}, {u8"‘’→''"}, u8"全角转半角--‘’"},
      {{}, 0, {}, {}, u8"半角转全角--"},
      {{1, 1, 1, 1, 1, 1, 1, 1}, 1, {137, 138, 181},
       {u8"“”→\"\"", u8"‘’→''", u8"，/；/：/？/！/。--替换为--,/;/:/?/!/."}, u8"全角转半角--，；：？！“”‘’。"},
      {{0, 0, 0, 1, 0, 0, 0, 1}, 0, {181}, {u8"?/.--替换为--？/。"}, u8"半角转全角--？。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fw::Qs(G(c.entry)).toStdString());
    const std::vector<FixRule> rules = Ed::PunctuationRules(c.marks, c.direction);
    EXPECT_EQ(Codes(rules), c.codes);
    std::vector<std::string> want;
    for (const char8_t* l : c.lines) want.push_back(G(l));
    EXPECT_EQ(FixRuleLines(rules), want);
    for (const FixRule& r : rules) {
      // The quote rules carry the direction in Int1. Rule 181 expresses it by which text is
      // searched for and which replaces it, so its Int1 is not compared.
      if (r.ID != 181) {
        EXPECT_EQ(r.Int1, c.direction);
      }
      EXPECT_EQ(r.Int3, 0);
      // The slash divides the paired lists of rule 181: in "?/." to "？/。" the first item replaces
      // the first and the second the second.
      EXPECT_EQ(r.Separator, '/');
    }
    EXPECT_EQ(Ed::PunctuationEntry(c.marks, c.direction), G(c.entry));
  }
}

TEST(SchemeRulesTest, LeadingNumberOfTheInputValue) {
  // Leading blanks are skipped and reading stops at the first character that is no digit, so "7
  // lines" gives 7. Text without a leading number gives 0, and a number too large for int is held
  // at INT_MAX or INT_MIN instead of wrapping.
  const std::pair<const char*, int> cases[] = {
      {"25", 25}, {"7 lines", 7}, {"abc", 0}, {"", 0}, {" 12", 12}, {"-3", -3},
      {"99999999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(CInputValueDlg::LeadingNumber(text), want) << text;
}

TEST_F(SchemeDialogsTest, AddsStepsFromTheTabsWithTheirParameters) {
  Ed dlg;
  const int result = Run(dlg, [&](Ed& d) {
    // The indent kinds and the directions are separate radio groups.
    EXPECT_TRUE(d.IsDlgButtonChecked(res::IDC_SCHEME_FULL_SPACE));
    EXPECT_TRUE(d.IsDlgButtonChecked(res::IDC_SCHEME_HALF_TO_FULL));
    // 段落: four tabs as indent, then the entry text follows the parameters across tab switches.
    Click(d.Item<QTabBar>(res::IDC_SCHEME_TABS), d.Item<QTabBar>(res::IDC_SCHEME_TABS)->tabRect(1).center());
    TypeInto(d.Item<QLineEdit>(res::IDC_SCHEME_INDENT_COUNT), "4");
    Click(d.GetDlgItem(res::IDC_SCHEME_TAB_SPACE));
    EXPECT_EQ(d.TabEntries(1)[0], G(u8"段首缩进--4跳格"));
    EXPECT_FALSE(d.IsDlgButtonChecked(res::IDC_SCHEME_FULL_SPACE));
    EXPECT_TRUE(d.IsDlgButtonChecked(res::IDC_SCHEME_HALF_TO_FULL));
    AddEntry(d, 0, 0);
    // Switching to tab 0 refills the shared list, and returning to tab 1 must bring back the text
    // built from the typed count, not the one the editor opened with.
    EXPECT_EQ(fw::Gbk(Ops(d)->item(0)->text()), G(u8"去除所有空格"));
    AddEntry(d, 1, 0);
    EXPECT_EQ(fw::Gbk(Ops(d)->item(0)->text()), G(u8"段首缩进--4跳格"));
    // 标点 with “” and ，
    Click(d.Item<QTabBar>(res::IDC_SCHEME_TABS), d.Item<QTabBar>(res::IDC_SCHEME_TABS)->tabRect(2).center());
    // The marks are clicked in the reverse of their order, yet 137 for “” still comes before 181
    // for ，, because the order of the rules does not depend on the order of the clicks.
    Click(d.GetDlgItem(Ed::kMarkIds[5]));
    Click(d.GetDlgItem(Ed::kMarkIds[0]));
    AddEntry(d, 2, 0);
    // 替换: the span with an empty replacement
    Click(d.Item<QTabBar>(res::IDC_SCHEME_TABS), d.Item<QTabBar>(res::IDC_SCHEME_TABS)->tabRect(5).center());
    TypeInto(d.Item<QLineEdit>(res::IDC_SCHEME_SPAN_FROM), "<");
    TypeInto(d.Item<QLineEdit>(res::IDC_SCHEME_SPAN_TO), ">");
    AddEntry(d, 5, 1);
    // 调整: last lines
    Click(d.Item<QTabBar>(res::IDC_SCHEME_TABS), d.Item<QTabBar>(res::IDC_SCHEME_TABS)->tabRect(4).center());
    TypeInto(d.Item<QLineEdit>(res::IDC_SCHEME_LAST_LINES), "2");
    AddEntry(d, 4, 3);

    const std::vector<FixRule>& rules = d.CurrentScheme->Rules;
    // Five additions give six rules, since the punctuation entry contributes both 137 and 181.
    EXPECT_EQ(Codes(rules), (std::vector<int>{101, 111, 137, 181, 182, 189}));
    EXPECT_EQ(rules[1].Int1, 4);
    EXPECT_EQ(rules[1].Int2, 4);
    EXPECT_EQ(rules[3].Str1, ",");
    EXPECT_EQ(rules[3].Str2, G(u8"，"));
    // A span rule keeps its start in Str1 and its end in Str3. Str2 stays the replacement, as in
    // rule 181, and is empty here because none was typed.
    EXPECT_EQ(rules[4].Str1, "<");
    EXPECT_EQ(rules[4].Str3, ">");
    EXPECT_EQ(rules[4].Str2, "");
    EXPECT_EQ(rules[5].Int1, 2);
    const std::vector<std::string> lines = Lines(Steps(d));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], G(u8"<、>--替换为--"));
    EXPECT_EQ(lines[5], G(u8"删除文件结尾处2行。"));
    EXPECT_TRUE(d.GetDlgItem(res::IDC_SCHEME_SAVE_SCHEME)->isEnabled());
    Click(d.GetDlgItem(fw::IDOK));
  });
  EXPECT_EQ(result, fw::IDOK);
  // OK made the built-in scheme current and wrote the library (the built-in scheme is never stored).
  EXPECT_EQ(Reload(), (Stored{{BuiltInSchemeName()}, {{}}, 0}));
}

TEST_F(SchemeDialogsTest, EveryTabEntryAddsItsCodeWithTheStartingParameters) {
  struct Entry {
    int tab, entry;
    const char8_t* shown;  // the entry's text when the editor opens
    int code;              // 0: the punctuation group, which adds nothing without a mark
    int int1, int2;
    const char8_t* line;  // the step's line as added
  };
  // The parameters are those the editor opens with: an indent of 2 full-width spaces, 60 bytes per
  // line, and line counts of 0. An entry and its step line can differ, as with 188 and 189, whose
  // step lines end in a full stop.
  const Entry entries[] = {
      {0, 0, u8"去除所有空格", 101, 0, 0, u8"去除所有空格"},
      {0, 1, u8"去除所有半角空格", 102, 0, 0, u8"去除所有半角空格"},
      {0, 2, u8"去除所有全角空格", 103, 0, 0, u8"去除所有全角空格"},
      {0, 3, u8"去除所有跳格", 104, 0, 0, u8"去除所有跳格"},
      {0, 4, u8"去除段落首尾空格", 105, 0, 0, u8"去除段落首尾空格"},
      {0, 5, u8"去除段首半角空格", 107, 0, 0, u8"去除段首半角空格"},
      {0, 6, u8"去除段首全角空格", 108, 0, 0, u8"去除段首全角空格"},
      {0, 7, u8"去除段首跳格", 109, 0, 0, u8"去除段首跳格"},
      {0, 8, u8"去除段尾空格", 110, 0, 0, u8"去除段尾空格"},
      {1, 0, u8"段首缩进--2全角空格", 111, 2, 2, u8"段首缩进--2全角空格"},
      {1, 1, u8"去除段落间空行", 115, 0, 0, u8"去除段落间空行"},
      {1, 2, u8"合并空行", 116, 0, 0, u8"合并空行"},
      {1, 3, u8"只空一行", 117, 0, 0, u8"只空一行"},
      {1, 4, u8"合并段落", 118, 0, 0, u8"合并段落"},
      {1, 5, u8"合并行", 119, 0, 0, u8"合并行"},
      {1, 6, u8"重新分行--60字节/行", 120, 60, 0, u8"重新分行--60字节/行"},
      {1, 7, u8"段间加空行", 121, 0, 0, u8"段间加空行"},
      {2, 0, u8"半角转全角--", 0, 0, 0, nullptr},
      {2, 1, u8"「」→“”", 161, 0, 0, u8"「」→“”"},
      {2, 2, u8"『』→“”", 162, 0, 0, u8"『』→“”"},
      {2, 3, u8"「」→‘’", 163, 0, 0, u8"「」→‘’"},
      {2, 4, u8"『』→‘’", 164, 0, 0, u8"『』→‘’"},
      {2, 5, u8"“”→「」", 165, 0, 0, u8"“”→「」"},
      {2, 6, u8"“”→『』", 166, 0, 0, u8"“”→『』"},
      {2, 7, u8"‘’→「」", 167, 0, 0, u8"‘’→「」"},
      {2, 8, u8"‘’→『』", 168, 0, 0, u8"‘’→『』"},
      {2, 9, u8"<>→《》", 169, 0, 0, u8"<>→《》"},
      {3, 0, u8"繁体转简体", 170, 0, 0, u8"繁体转简体"},
      {3, 1, u8"简体转繁体", 171, 0, 0, u8"简体转繁体"},
      {3, 2, u8"BIG5码转GB码", 172, 0, 0, u8"BIG5码转GB码"},
      {3, 3, u8"GB码转BIG5码", 173, 0, 0, u8"GB码转BIG5码"},
      {4, 0, u8"在段尾插入--", 183, 0, 0, u8"在段尾插入--"},
      {4, 1, u8"在段首插入--", 184, 0, 0, u8"在段首插入--"},
      {4, 2, u8"删除文件开始处0行", 188, 0, 0, u8"删除文件开始处0行。"},
      {4, 3, u8"删除文件结尾处0行", 189, 0, 0, u8"删除文件结尾处0行。"},
      {5, 0, u8"--替换为--", 181, 0, 0, u8"--替换为--"},
      {5, 1, u8"--、--替换为--", 182, 0, 0, u8"、--替换为--"},
  };
  Ed dlg;
  Run(dlg, [&](Ed& d) {
    std::array<std::vector<std::string>, 6> shown;
    // Each text is appended to its tab's list, so the table must be sorted by entry within a tab
    // for the positions to match TabEntries.
    for (const Entry& e : entries) shown[e.tab].push_back(G(e.shown));
    for (int tab = 0; tab < 6; ++tab) EXPECT_EQ(d.TabEntries(tab), shown[tab]) << "tab " << tab;
    std::vector<int> codes;
    std::vector<std::string> lines;
    for (const Entry& e : entries) {
      SCOPED_TRACE(testing::Message() << "tab " << e.tab << " entry " << e.entry);
      const std::size_t before = d.CurrentScheme->Rules.size();
      AddEntry(d, e.tab, e.entry);
      // Without a mark the punctuation entry adds no step, so it is also left out of codes and
      // lines, which keeps the comparisons at the end aligned.
      if (e.code == 0) {
        EXPECT_EQ(d.CurrentScheme->Rules.size(), before);
        continue;
      }
      ASSERT_EQ(d.CurrentScheme->Rules.size(), before + 1);
      // Starting from a default rule and comparing it whole also catches a field that should have
      // stayed unset, such as text left over from another tab.
      FixRule want;
      want.ID = e.code;
      want.Int1 = e.int1;
      want.Int2 = e.int2;
      EXPECT_EQ(d.CurrentScheme->Rules.back(), want);
      codes.push_back(e.code);
      lines.push_back(G(e.line));
    }
    EXPECT_EQ(Codes(d.CurrentScheme->Rules), codes);
    EXPECT_EQ(Lines(Steps(d)), lines);
    Click(d.GetDlgItem(fw::IDCANCEL));
  });
}

TEST_F(SchemeDialogsTest, StepCommandsAddressTheRuleOfTheSelectedLineEvenWithoutALabel) {
  WriteLibrary();
  Ed dlg;
  Run(dlg, [&](Ed& d) {
    ASSERT_EQ(Steps(d)->count(), 4);  // 101, 106, 131 (no label of their own), 188
    EXPECT_FALSE(d.GetDlgItem(res::IDC_SCHEME_UP)->isEnabled());
    // Row 2 is rule 131 because 106 keeps a line above it. If rules without a label were left out
    // of the list, the row would no longer lead to the right rule.
    ClickRow(Steps(d), 2);
    EXPECT_TRUE(d.GetDlgItem(res::IDC_SCHEME_UP)->isEnabled());
    Click(d.GetDlgItem(res::IDC_SCHEME_UP));  // 131 moves before 106
    EXPECT_EQ(Codes(d.CurrentScheme->Rules), (std::vector<int>{101, 131, 106, 188}));
    // The selection follows the moved step, so a further click on the button would move the same
    // rule again.
    EXPECT_EQ(Steps(d)->currentRow(), 1);
    // After the move row 2 holds 106. Deleting it leaves row 2 selected, which is now 188 and the
    // last step, so the command to move down is disabled.
    ClickRow(Steps(d), 2);
    Click(d.GetDlgItem(res::IDC_SCHEME_DELETE));  // 106 goes; 188 is selected now
    EXPECT_EQ(Codes(d.CurrentScheme->Rules), (std::vector<int>{101, 131, 188}));
    EXPECT_EQ(Lines(Steps(d)), FixRuleLines(d.CurrentScheme->Rules));
    EXPECT_FALSE(d.GetDlgItem(res::IDC_SCHEME_DOWN)->isEnabled());  // the last step
    // A double click on the 188 step asks for its line count.
    ui.ExpectDialog([](fw::CDialog& input) {
      auto* box = input.Item<QComboBox>(res::IDC_INPUT_VALUE);
      // The box starts with the rule's present count, the 3 that WriteLibrary stored as Int1 of
      // rule 188.
      EXPECT_EQ(fw::Gbk(box->currentText()), "3");
      EXPECT_EQ(input.GetDlgItemText(res::IDC_INPUT_LABEL), G(u8"删除文件开始处行数:"));
      TypeInto(box->lineEdit(), "25");
      Click(input.GetDlgItem(fw::IDOK));
    });
    // The double click opens the input dialog modally and returns once that has ended, so its
    // handler must be registered first and the new count can be read right after.
    DoubleClickRow(Steps(d), 2);
    EXPECT_EQ(d.CurrentScheme->Rules[2].Int1, 25);
    EXPECT_EQ(fw::Gbk(Steps(d)->item(2)->text()), G(u8"删除文件开始处25行。"));
    // Cancelling the input leaves the count.
    ui.ExpectDialog([](fw::CDialog& input) { input.EndDialog(fw::IDCANCEL); });
    DoubleClickRow(Steps(d), 2);
    EXPECT_EQ(d.CurrentScheme->Rules[2].Int1, 25);
    Click(d.GetDlgItem(res::IDC_SCHEME_CLEAR));
    EXPECT_TRUE(d.CurrentScheme->Rules.empty());
    EXPECT_EQ(Steps(d)->count(), 0);
    Click(d.GetDlgItem(fw::IDCANCEL));
  });
}

TEST_F(SchemeDialogsTest, CancelDropsUnsavedEditsOfTheLibrary) {
  WriteLibrary();
  const Stored before = Reload();
  Ed dlg;
  const int result = Run(dlg, [&](Ed& d) {
    AddEntry(d, 0, 2);
    // Alpha has gained 103 by now and 茶 gains 104 next, so Cancel has to restore both schemes, not
    // just the one shown last.
    ChooseEntry(Box(d), 2);
    AddEntry(d, 0, 3);
    Click(d.GetDlgItem(fw::IDCANCEL));
  });
  EXPECT_EQ(result, fw::IDCANCEL);
  // The library in memory is the file's again, and the next save writes no edit of the cancelled run.
  EXPECT_EQ(Codes(program.Schemes.Head()->Next->Rules), (std::vector<int>{101, 106, 131, 188}));
  EXPECT_EQ(program.Schemes.Current(), program.Schemes.Head()->Next.get());
  // Saving the restored library and comparing the file with the earlier snapshot also covers 茶,
  // whose rules are not checked in memory above.
  ASSERT_TRUE(store.SaveFixLib(program.Schemes));
  EXPECT_EQ(Reload(), before);
}

TEST_F(SchemeDialogsTest, SavingUnderTheNamingCasesWritesWhatTheReloadShows) {
  WriteLibrary();
  const std::string alpha = "Alpha", tea = G(u8"茶");
  struct Case {
    const char* what;
    std::string typed;
    bool refused;
    // Refused cases leave this empty, since they are compared with the library as it was before
    // the attempt.
    Stored stored;
  };
  // The shown scheme is "茶" (120) with a 101 step added.
  const Case cases[] = {
      {"another scheme's name in other letter case", "ALPHA", false,
       {{BuiltInSchemeName(), alpha, tea}, {{}, {120, 101}, {120, 101}}, 1}},
      {"a star before a new name", "*Beta", false,
       {{BuiltInSchemeName(), alpha, tea, "Beta"}, {{}, {101, 106, 131, 188}, {120, 101}, {120, 101}}, 1}},
      {"the built-in name", BuiltInSchemeName(), true, {}},
      {"an empty name", "", true, {}},
  };
  // "ALPHA" matches Alpha regardless of case: Alpha's rules become 120 and 101 and its stored name
  // stays. "*Beta" loses the star and is appended as scheme 3, leaving Alpha's rules alone. In
  // both, 茶 is written with its added 101 step as well, and the current number remains 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLibrary();
    const Stored before = Reload();
    Ed dlg;
    Run(dlg, [&](Ed& d) {
      ChooseEntry(Box(d), 2);
      AddEntry(d, 0, 0);
      TypeInto(Box(d)->lineEdit(), c.typed);
      if (c.refused) {
        // The click below shows the message modally, so the answer has to be registered before it.
        ui.ExpectMessage([](const fw::MessageRequest& m) {
          EXPECT_EQ(m.text, G(u8"方案名不能为空或“新方案”！"));
          EXPECT_EQ(m.caption, G(u8"警告"));
          return fw::IDOK;
        });
      }
      Click(d.GetDlgItem(res::IDC_SCHEME_SAVE_SCHEME));
      if (!c.refused) {
        EXPECT_FALSE(d.GetDlgItem(res::IDC_SCHEME_SAVE_SCHEME)->isEnabled());
        // A new scheme's entry is appended without the star; a found one shows the typed text.
        EXPECT_EQ(fw::Gbk(Box(d)->itemText(c.typed[0] == '*' ? 3 : 1)),
                  c.typed[0] == '*' ? c.typed.substr(1) : c.typed);
      }
      if (c.typed == "ALPHA") {
        // The shown scheme stays current; the box shows the typed text, the library the stored name.
        EXPECT_EQ(d.CurrentScheme->Name, tea);
        EXPECT_EQ(fw::Gbk(Box(d)->itemText(1)), "ALPHA");
      }
    });
    // The script does not click OK, so a change found on disk comes from the save button.
    EXPECT_EQ(Reload(), c.refused ? before : c.stored);
  }
}

TEST_F(SchemeDialogsTest, DeletingTheCurrentSchemeMovesEveryPointerBeforeItIsFreed) {
  WriteLibrary();
  Ed dlg;
  const int result = Run(dlg, [&](Ed& d) {
    // The editor and the library both point at Alpha when the dialog opens, so deleting it has to
    // move both pointers to a scheme that still exists.
    EXPECT_EQ(d.CurrentScheme, program.Schemes.Current());
    EXPECT_EQ(fw::Gbk(Box(d)->currentText()), "Alpha");
    Click(d.GetDlgItem(res::IDC_SCHEME_DELETE_SCHEME));
    // Written at once: "茶" is scheme 1 now and the built-in scheme is current.
    EXPECT_EQ(Reload(), (Stored{{BuiltInSchemeName(), G(u8"茶")}, {{}, {120}}, 0}));
    EXPECT_EQ(program.Schemes.Current(), program.Schemes.Head());
    EXPECT_EQ(d.CurrentScheme, program.Schemes.Head());
    EXPECT_EQ(Box(d)->count(), 2);
    EXPECT_EQ(Box(d)->currentIndex(), 0);
    EXPECT_EQ(Steps(d)->count(), 0);
    // The scheme that was deleted is used by nothing: add, save under a new name, import.
    AddEntry(d, 0, 1);
    // The 102 step went into the built-in scheme, which is now shown. Saving it as Gamma appends
    // scheme 2 after 茶, and OK then makes Gamma the current scheme.
    TypeInto(Box(d)->lineEdit(), "Gamma");
    Click(d.GetDlgItem(res::IDC_SCHEME_SAVE_SCHEME));
    Click(d.GetDlgItem(fw::IDOK));
  });
  EXPECT_EQ(result, fw::IDOK);
  EXPECT_EQ(Reload(), (Stored{{BuiltInSchemeName(), G(u8"茶"), "Gamma"}, {{}, {120}, {102}}, 2}));
  CSchemeImportDlg import;
  import.Library = &program.Schemes;
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_EQ(import.Chosen, program.Schemes.Current());
    // The import box leaves out the built-in scheme, so its index is the scheme's number less one:
    // Gamma is number 2 and sits at index 1.
    EXPECT_EQ(d.Item<QComboBox>(res::IDC_IMPORT_SCHEMES)->currentIndex(), 1);
    d.EndDialog(fw::IDOK);
  });
  EXPECT_EQ(import.DoModal(), fw::IDOK);
  // Chosen points into the program's library and does not own its scheme, so the library has to
  // stay alive and unchanged while it is used.
  EXPECT_EQ(Codes(import.Chosen->Rules), (std::vector<int>{102}));
}

// "删除此方案" removes the shown scheme when a stored scheme is shown and the box holds a
// name other than the built-in one; it empties the shown scheme's steps otherwise (nothing
// written). The box entry that goes is the shown scheme's, whatever the text names.
TEST_F(SchemeDialogsTest, DeleteRemovesTheShownSchemeOrEmptiesItsSteps) {
  struct Case {
    const char* what;
    bool showBuiltIn;  // 新方案 chosen in the box first
    std::string typed;
    Stored stored;                   // the library on disk afterwards
    std::vector<std::string> box;    // the box's entries afterwards
    // For an emptied Alpha this is empty although the file still lists its four rules, because
    // emptying the steps changes memory and writes nothing. It is not looked at when Alpha has
    // been deleted.
    std::vector<int> alphaInMemory;  // Alpha's steps in memory, when it is still there
  };
  const std::string alpha = "Alpha", tea = G(u8"茶"), builtIn = BuiltInSchemeName();
  const Stored untouched{{builtIn, alpha, tea}, {{}, {101, 106, 131, 188}, {120}}, 1};
  const Stored alphaGone{{builtIn, tea}, {{}, {120}}, 0};
  const Case cases[] = {
      {"an empty box empties the shown scheme", false, "", untouched, {builtIn, alpha, tea}, {}},
      {"新方案 shown, another name typed: only 新方案 is emptied", true, alpha, untouched, {builtIn, alpha, tea},
       {101, 106, 131, 188}},
      {"the box names the built-in scheme: the shown one is emptied", false, builtIn, untouched,
       {builtIn, alpha, tea}, {}},
      {"the box names the shown scheme: it goes", false, alpha, alphaGone, {builtIn, tea}, {}},
      {"the box names another scheme: the shown one goes", false, tea, alphaGone, {builtIn, tea}, {}},
      {"the box names no scheme: the shown one goes", false, "Nobody", alphaGone, {builtIn, tea}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLibrary();
    Ed dlg;
    Run(dlg, [&](Ed& d) {
      // Otherwise Alpha stays shown, being the current scheme of the library. Typing afterwards
      // changes the box's text but not which scheme is shown.
      if (c.showBuiltIn) ChooseEntry(Box(d), 0);
      TypeInto(Box(d)->lineEdit(), c.typed);
      Click(d.GetDlgItem(res::IDC_SCHEME_DELETE_SCHEME));
      // This holds for both outcomes: either the shown scheme was emptied, or it was deleted and
      // the editor moved on to the built-in scheme, which has no steps.
      EXPECT_TRUE(d.CurrentScheme->Rules.empty());
      EXPECT_EQ(Steps(d)->count(), 0);
      std::vector<std::string> entries;
      for (int i = 0; i < Box(d)->count(); ++i) entries.push_back(fw::Gbk(Box(d)->itemText(i)));
      EXPECT_EQ(entries, c.box);
      EXPECT_EQ(Reload(), c.stored);
      // Looked up again after the click, since the first stored scheme may now be 茶. The name
      // tells the two apart, and the null check covers a library with no stored scheme.
      const FixScheme* alphaNow = program.Schemes.Head()->Next.get();
      if (alphaNow && alphaNow->Name == alpha) {
        EXPECT_EQ(Codes(alphaNow->Rules), c.alphaInMemory);
      }
      if (c.stored == alphaGone) {
        EXPECT_EQ(program.Schemes.Current(), program.Schemes.Head());
      }
    });
  }
}

// A library write that fails (save, OK) is said; the editor keeps what it shows, and OK
// stays open until the write succeeds.
TEST_F(SchemeDialogsTest, AFailedLibraryWriteIsSaidAndTheEditorKeepsItsSchemes) {
  WriteLibrary();
  const std::string good = store.ConfigIni;
  Ed dlg;
  const int result = Run(dlg, [&](Ed& d) {
    // The directory "gone" does not exist, so writes fail from here on. The store's path is
    // switched while the editor is open, so the library it has already loaded is not affected.
    store.ConfigIni = home.Join("gone/QuConfig.ini");
    // One handler serves both failures. It reads the store's path when it is called, so it checks
    // that the message names the file that could not be written.
    const auto said = [&](const fw::MessageRequest& m) {
      EXPECT_NE(m.text.find(G(u8"方案库不能写入文件")), std::string::npos) << qt_test::U(m.text);
      EXPECT_NE(m.text.find(store.ConfigIni), std::string::npos);
      EXPECT_NE(m.text.find(G(u8"目录不存在。")), std::string::npos) << "the reason is said";
      EXPECT_EQ(m.style, fw::MB_OK | fw::MB_ICONERROR);
      return fw::IDOK;
    };
    AddEntry(d, 0, 1);
    TypeInto(Box(d)->lineEdit(), "Gamma");
    ui.ExpectMessage(said);
    Click(d.GetDlgItem(res::IDC_SCHEME_SAVE_SCHEME));
    EXPECT_TRUE(d.GetDlgItem(res::IDC_SCHEME_SAVE_SCHEME)->isEnabled()) << "not in the file yet";
    ui.ExpectMessage(said);
    Click(d.GetDlgItem(fw::IDOK));
    EXPECT_FALSE(d.IsEnded());
    // Gamma exists in memory and stays shown although neither attempt reached the file, so the
    // second OK can write it once the path is good again.
    EXPECT_EQ(d.CurrentScheme->Name, "Gamma");
    store.ConfigIni = good;
    Click(d.GetDlgItem(fw::IDOK));
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(result, fw::IDOK);
  EXPECT_EQ(Reload().names.back(), "Gamma");
}

TEST_F(SchemeDialogsTest, ChoosingTheBuiltInSchemeAlwaysShowsItEmpty) {
  WriteLibrary();
  // Puts a step into the built-in scheme behind the editor's back, so choosing it has to empty it
  // and cannot pass merely because it was empty already.
  program.Schemes.Head()->Rules.push_back(R(101));
  Ed dlg;
  Run(dlg, [&](Ed& d) {
    ChooseEntry(Box(d), 0);
    EXPECT_EQ(d.CurrentScheme, program.Schemes.Head());
    EXPECT_EQ(Steps(d)->count(), 0);
    EXPECT_FALSE(d.GetDlgItem(res::IDC_SCHEME_CLEAR)->isEnabled());
    // Enter and Esc do not close the editor.
    QTest::keyClick(&d, Qt::Key_Escape);
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_FALSE(d.IsEnded());
  });
}

TEST_F(SchemeDialogsTest, ProjectModeEditsTheScratchSchemeAndImportsFromTheLibrary) {
  WriteLibrary();
  const Stored before = Reload();
  // The test owns this scheme and the editor changes it in place through its pointer. It is
  // declared before dlg so that it outlives the dialog.
  FixScheme scratch;
  scratch.Rules = {R(183, 0, "x")};
  Ed dlg;
  dlg.LibraryMode = 0;
  dlg.CurrentScheme = &scratch;
  Run(dlg, [&](Ed& d) {
    EXPECT_FALSE(Box(d)->isVisible());
    EXPECT_FALSE(d.GetDlgItem(res::IDC_SCHEME_DELETE_SCHEME)->isVisible());
    EXPECT_TRUE(d.GetDlgItem(res::IDC_SCHEME_IMPORT)->isVisible());
    ui.ExpectDialog([](fw::CDialog& import) {
      auto* box = import.Item<QComboBox>(res::IDC_IMPORT_SCHEMES);
      EXPECT_EQ(box->count(), 2);  // the built-in scheme is not offered
      EXPECT_EQ(box->currentIndex(), 0);
      EXPECT_EQ(import.Item<QListWidget>(res::IDC_IMPORT_STEPS)->count(), 4);
      ChooseEntry(box, 1);
      EXPECT_EQ(Lines(import.Item<QListWidget>(res::IDC_IMPORT_STEPS)),
                (std::vector<std::string>{G(u8"重新分行--40字节/行")}));
      Click(import.GetDlgItem(fw::IDOK));
    });
    Click(d.GetDlgItem(res::IDC_SCHEME_IMPORT));
    // Importing replaces the steps instead of adding to them: 183 is gone and 120 from 茶 stands
    // alone. The next addition then appends 170.
    EXPECT_EQ(Codes(scratch.Rules), (std::vector<int>{120}));
    AddEntry(d, 3, 0);
    Click(d.GetDlgItem(fw::IDOK));
  });
  EXPECT_EQ(Codes(scratch.Rules), (std::vector<int>{120, 170}));
  EXPECT_EQ(Reload(), before);  // project mode writes nothing
}

TEST_F(SchemeDialogsTest, MainWindowCommandOpensTheEditorOnTheLibrary) {
  WriteLibrary();
  CQuilloJarDlg main(program);
  // The handlers are nested because the editor opens while the main window is running modally. The
  // inner one is registered just before the command that opens the editor.
  ui.ExpectDialog([&](fw::CDialog&) {
    ui.ExpectDialog([&](fw::CDialog& e) {
      auto* ed = dynamic_cast<Ed*>(&e);
      ASSERT_NE(ed, nullptr);
      EXPECT_EQ(ed->LibraryMode, 1);
      // The three entries are the built-in scheme, Alpha and 茶.
      EXPECT_EQ(Box(*ed)->count(), 3);
      EXPECT_EQ(ed->CurrentScheme, program.Schemes.Current());
      e.EndDialog(fw::IDCANCEL);
    });
    EXPECT_TRUE(main.OnCommand(res::ID_EDIT_SCHEME_LIBRARY));
  });
  main.DoModal();
}

// Checks no values. It renders the six tabs of the editor and the two smaller dialogs and saves
// the pictures as test artefacts.
TEST_F(SchemeDialogsTest, Screenshots) {
  WriteLibrary();
  Ed dlg;
  Run(dlg, [&](Ed& d) {
    // Indexed by tab, so the names must stay in the order of the editor's tabs.
    const char* names[] = {"spaces", "paragraphs", "punctuation", "code_pages", "adjust", "replace"};
    for (int tab = 0; tab < 6; ++tab) {
      QTabBar* tabs = d.Item<QTabBar>(res::IDC_SCHEME_TABS);
      Click(tabs, tabs->tabRect(tab).center());
      ui_test::SaveArtefact(ui_test::Render(d), std::string("scheme_editor_") + names[tab]);
    }
  });
  CSchemeImportDlg import;
  import.Library = &program.Schemes;
  ui.ExpectDialog([&](fw::CDialog& d) { ui_test::SaveArtefact(ui_test::Render(d), "scheme_import"); });
  import.DoModal();
  CInputValueDlg input;
  input.Value = "3";
  input.Prompt = G(u8"删除文件结尾行数:");
  ui.ExpectDialog([&](fw::CDialog& d) { ui_test::SaveArtefact(ui_test::Render(d), "input_value"); });
  input.DoModal();
}

}  // namespace
