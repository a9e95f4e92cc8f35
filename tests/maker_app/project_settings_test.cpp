// The project settings dialog and its seven pages, driven through the modal hook: what each
// page shows of a settings record, what OK stores, Reset, Cancel and the custom JAR size check.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include "book_engine/settings/settings_store.h"
#include "framework/colors.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/input_value_dlg.h"
#include "maker_app/project_settings_dlg.h"
#include "maker_app/project_settings_pages.h"
#include "maker_app/scheme_editor_dlg.h"
#include "skin/color_edit.h"
#include "skin/color_picker.h"
#include "skin/page_tab_ctrl.h"
#include "tests/framework/support/ui_test.h"
#include "tests/maker_app/input_helpers.h"
#include "tests/support/test_support.h"
#include "resources/maker/maker_resources.h"

using namespace maker;

using namespace book;
using qt_test::G;
using ui_test::Click;
using Dlg = CProjectSettingsDlg;
using maker_test::TypeInto;

namespace {

// Builds a rule with just its number and first integer set; its other fields keep the FixRule
// defaults, so two rules made from the same arguments compare equal in the Rules checks.
FixRule R(int id, int int1 = 0) {
  FixRule r;
  r.ID = id;
  r.Int1 = int1;
  return r;
}

// The shared record for the tests that compare against a known state. Several expectations rest on
// its numbers: SaveFlag 4 checks the fifth folder option and enables the path edit, JarLength
// 256000 checks size radio 2, and the rules 101, 106 and 189 give three step lines. Fields left
// unset, such as Htm2Txt, BookBjarFile and DeleteHhp, keep defaults that the pages show as
// checked.
CBookSettings Sample() {
  CBookSettings s;
  s.BookTitle = G(u8"茶园小记");
  s.BookFileName = "chayuan";
  s.BookAuthor = G(u8"李四");
  s.BookWhereForm = "example.org";
  s.ProjectPath = G(u8"/home/u/书/chayuan.proj");
  s.LocationUrl = "http://127.0.0.1/book/";
  // The CRLF is deliberate: the information box is expected to give the two lines back separated
  // by a plain newline.
  s.Intro = G(u8"第一行\r\n第二行");
  s.Rules = {R(101), R(106), R(189, 4)};
  s.SaveFlag = 4;
  s.SavePath = "/srv/books";
  s.JarLength = 256000;
  s.PhoneType = 2;
  s.Bjarname = 0;
  s.JarBookTitle = "jar title";
  s.TextHight = 12;
  // Colours are stored with red in the lowest byte, so 0x0000FF is pure red, and 0xEDFFFF below
  // has blue 0xED with red and green 0xFF.
  s.TextColor = 0x0000FF;
  s.BackColor = 0xEDFFFF;
  s.TextFormat = 1;
  s.TextNameWay = 2;
  return s;
}

class ProjectSettingsTest : public ui_test::UiTest {
 protected:
  // Runs the dialog on s with script; returns the modal result.
  int Run(Dlg& dlg, const std::function<void(Dlg&)>& script) {
    // The hook has to be registered before DoModal, which does not return until the dialog ends.
    // The script runs inside that call, so capturing locals by reference holds good. A script must
    // end the dialog itself, by OK, Cancel or EndDialog.
    ui.ExpectDialog([&](fw::CDialog& d) {
      d.activateWindow();
      // Qt reports keyboard focus only for widgets in the active window, so the hasFocus check in
      // the custom size test depends on this wait.
      EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
      script(dlg);
    });
    return dlg.DoModal();
  }
  // Switches page the way a user does, by a click in the middle of the tab. The Page value doubles
  // as the tab index, so the enum and the tab order must agree. A failed ASSERT here leaves just
  // this helper; the calling script carries on.
  static void Show(Dlg& d, Dlg::Page page) {
    QTabBar* bar = d.Tabs()->TabBar();
    Click(bar, bar->tabRect(page).center());
    ASSERT_EQ(d.Tabs()->GetCurrentPage(), page);
  }
  // Looks the control up inside its own page rather than in the dialog. It also works for a page
  // that is not on show, which the tests use to read or type into hidden pages.
  template <class W>
  static W* On(Dlg& d, Dlg::Page page, int id) {
    return d.GetPage(page)->Item<W>(id);
  }
};

// ForPages returns a corrected copy. A phone index from 0 to 17 is kept and anything outside
// becomes 0; a font size from 6 to 16 is kept and anything outside becomes 10.
TEST(ProjectSettingsRulesTest, OutOfRangeValuesAreShownNormalised) {
  struct Case {
    int phone, hight, wantPhone, wantHight;
  };
  // The rows sit on both sides of each limit: 17 stays but 18 becomes 0, 6 stays but 5 becomes 10,
  // 16 stays but 17 becomes 10. The last row shows the two fields are corrected independently.
  const Case cases[] = {{0, 10, 0, 10}, {17, 6, 17, 6}, {18, 16, 0, 16}, {-1, 5, 0, 10}, {30, 17, 0, 10}, {5, 20, 5, 10}};
  for (const Case& c : cases) {
    CBookSettings s;
    s.PhoneType = c.phone;
    s.TextHight = c.hight;
    const CBookSettings shown = Dlg::ForPages(s);
    EXPECT_EQ(shown.PhoneType, c.wantPhone) << c.phone;
    EXPECT_EQ(shown.TextHight, c.wantHight) << c.hight;
  }
}

// A stored length is matched to a radio by band, not by exact value. 63000 to 65636 gives radio 1,
// 255000 to 266240 gives radio 2, and 630000 to 659556 gives radio 3. The small values 0 and 1
// select the radio of the same number, and what fits no choice, -1 included, falls to the custom
// radio 5.
TEST(ProjectSettingsRulesTest, StoredJarLengthPicksTheSizeRadio) {
  const std::pair<int, int> cases[] = {
      {0, 0},      {1, 1},      {5, 5},       {6, 5},       {9, 5},       {10, 5},      {62999, 5},   {63000, 1},
      {65636, 1},  {65637, 5},  {255000, 2},  {266240, 2},  {630000, 3},  {659556, 3},  {1000000, 4}, {1000001, 5},
      {-1, 5},     {20000000, 5},
  };
  for (const auto& [stored, radio] : cases) EXPECT_EQ(CJarTab::SetSizeRadio(stored), radio) << stored;
}

// Walks the pages in one session, changing some values and leaving others, so that the checks
// after OK cover both what must change and what must stay.
TEST_F(ProjectSettingsTest, PagesShowTheRecordInTabOrderAndOkStoresThem) {
  const CBookSettings s = Sample();
  Dlg dlg(s, s.ProjectPath);
  const int result = Run(dlg, [&](Dlg& d) {
    const std::vector<std::string> titles = {G(u8"基本"), G(u8"整理"), G(u8"目录"), G(u8"JAR书"),
                                             G(u8"CHM书"), G(u8"PDF书"), G(u8"TXT书")};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(fw::Gbk(d.Tabs()->TabBar()->tabText(i)), titles[i]);
    EXPECT_EQ(d.GetDlgItemText(res::IDC_SETTINGS_PROJECT_NAME), s.ProjectPath);
    auto* info = d.Item<QPlainTextEdit>(res::IDC_SETTINGS_INFO);
    EXPECT_TRUE(info->isReadOnly());
    // The box is composed from the path, title, source address and introduction. toPlainText
    // separates lines with a bare newline, hence the expected text has no carriage returns.
    EXPECT_EQ(fw::Gbk(info->toPlainText()), G(u8"工程文件名:") + s.ProjectPath + G(u8"\n书名:") + s.BookTitle +
                                                G(u8"\n来源:") + s.LocationUrl + G(u8"\n\n简介:\n第一行\n第二行"));
    EXPECT_EQ(d.GetPage(Dlg::kBookInfo)->GetDlgItemText(res::IDC_INFO_TITLE), s.BookTitle);
    // 目录: option 4 with its folder enabled.
    Show(d, Dlg::kSaveDir);
    EXPECT_TRUE(On<QRadioButton>(d, Dlg::kSaveDir, res::IDC_SAVEDIR_FLAG_FIRST + 4)->isChecked());
    EXPECT_TRUE(On<QLineEdit>(d, Dlg::kSaveDir, res::IDC_SAVEDIR_SAVE_PATH)->isEnabled());
    // Option 1 needs no folder, so the path edit goes grey. Option 5 is chosen next; it is the
    // value expected in SaveFlag afterwards, and the folder is then picked through Browse.
    Click(On<QRadioButton>(d, Dlg::kSaveDir, res::IDC_SAVEDIR_FLAG_FIRST + 1));
    EXPECT_FALSE(On<QLineEdit>(d, Dlg::kSaveDir, res::IDC_SAVEDIR_SAVE_PATH)->isEnabled());
    Click(On<QRadioButton>(d, Dlg::kSaveDir, res::IDC_SAVEDIR_FLAG_FIRST + 5));
    // The answer for the folder chooser is queued before the click, because the chooser opens and
    // is answered while the click is being handled.
    ui.ExpectFolder(std::string("/srv/other"));
    Click(d.GetPage(Dlg::kSaveDir)->GetDlgItem(res::IDC_SAVEDIR_BROWSE));
    // 整理: one line per rule; unchecking 文件需要整理 disables the scheme controls but keeps the steps.
    Show(d, Dlg::kScheme);
    EXPECT_EQ(On<QListWidget>(d, Dlg::kScheme, res::IDC_STEPS_STEPS)->count(), 3);
    Click(On<QCheckBox>(d, Dlg::kScheme, res::IDC_STEPS_FIX_TEXT));
    for (int id : {res::IDC_STEPS_STEPS, res::IDC_STEPS_EDIT_SCHEME, res::IDC_STEPS_IMPORT})
      EXPECT_FALSE(d.GetPage(Dlg::kScheme)->GetDlgItem(id)->isEnabled()) << id;
    // JAR书: 256K shown; the title edit follows its check.
    Show(d, Dlg::kJar);
    EXPECT_TRUE(On<QRadioButton>(d, Dlg::kJar, res::IDC_JARTAB_SIZE_FIRST + 2)->isChecked());
    EXPECT_EQ(On<QComboBox>(d, Dlg::kJar, res::IDC_JARTAB_PHONE)->currentIndex(), 2);
    EXPECT_TRUE(On<QLineEdit>(d, Dlg::kJar, res::IDC_JARTAB_JAR_TITLE)->isEnabled());
    EXPECT_FALSE(On<QLineEdit>(d, Dlg::kJar, res::IDC_JARTAB_JAR_FILE)->isEnabled());
    // Sample has Bjarname 0, so this click checks the box: the separate title edit is disabled and
    // 1 is expected in the stored field.
    Click(On<QCheckBox>(d, Dlg::kJar, res::IDC_JARTAB_SAME_TITLE));
    EXPECT_FALSE(On<QLineEdit>(d, Dlg::kJar, res::IDC_JARTAB_JAR_TITLE)->isEnabled());
    // CHM书: a chosen colour is kept in the stored byte order and recolours the sample.
    Show(d, Dlg::kChm);
    EXPECT_EQ(fw::Gbk(On<QComboBox>(d, Dlg::kChm, res::IDC_CHMTAB_FONT_SIZE)->currentText()), "12pt");
    ui.ExpectColor(QColor(0x12, 0x34, 0x56));
    Click(d.GetPage(Dlg::kChm)->GetDlgItem(res::IDC_CHMTAB_BACK_COLOR));
    EXPECT_EQ(On<CColorEdit>(d, Dlg::kChm, res::IDC_CHMTAB_SAMPLE)->BkColor, QColor(0x12, 0x34, 0x56));
    // Each chooser offers the system colour its picker stands for as its default.
    ui.ExpectColor(std::nullopt);
    Click(d.GetPage(Dlg::kChm)->GetDlgItem(res::IDC_CHMTAB_TEXT_COLOR));
    const QPalette system = d.GetPage(Dlg::kChm)->palette();
    // Two choosers have opened so far, background first and text second. The count is asserted
    // first because the next lines index into the list.
    ASSERT_EQ(ui.OfferedDefaultColors().size(), 2u);
    EXPECT_EQ(ui.OfferedDefaultColors()[0], system.color(QPalette::Base)) << "the window colour for the background";
    EXPECT_EQ(ui.OfferedDefaultColors()[1], system.color(QPalette::WindowText)) << "the window-text colour for the text";
    // TXT书
    Show(d, Dlg::kTxt);
    EXPECT_TRUE(On<QRadioButton>(d, Dlg::kTxt, res::IDC_TXTTAB_FORMAT_FIRST + 1)->isChecked());
    EXPECT_TRUE(On<QRadioButton>(d, Dlg::kTxt, res::IDC_TXTTAB_NAMING_FIRST + 2)->isChecked());
    Click(On<QRadioButton>(d, Dlg::kTxt, res::IDC_TXTTAB_NAMING_FIRST + 0));
    // The book page is hidden behind the TXT page at this point. OK must collect the values of all
    // pages, not just the one on show.
    TypeInto(On<QLineEdit>(d, Dlg::kBookInfo, res::IDC_INFO_AUTHOR), G(u8"王五"));
    Click(d.GetDlgItem(fw::IDOK));
  });
  ASSERT_EQ(result, fw::IDOK);
  // The expected record starts as the one passed in and then receives just the edits the script
  // made.
  CBookSettings want = s;
  want.BookAuthor = G(u8"王五");
  want.SaveFlag = 5;
  want.SavePath = "/srv/other";
  want.FixText = 0;
  want.Bjarname = 1;
  // The chosen colour was red 0x12, green 0x34, blue 0x56. With red in the lowest byte that is
  // 0x12 + 0x3400 + 0x560000 = 0x563412.
  want.BackColor = 0x563412;
  want.TextNameWay = 0;
  // Everything else, the texts the dialog does not show and the steps, is as passed.
  EXPECT_EQ(dlg.settings.BookAuthor, want.BookAuthor);
  EXPECT_EQ(dlg.settings.SaveFlag, want.SaveFlag);
  EXPECT_EQ(dlg.settings.SavePath, want.SavePath);
  EXPECT_EQ(dlg.settings.FixText, want.FixText);
  EXPECT_EQ(dlg.settings.Rules, want.Rules);
  EXPECT_EQ(dlg.settings.JarLength, want.JarLength);
  EXPECT_EQ(dlg.settings.Bjarname, want.Bjarname);
  EXPECT_EQ(dlg.settings.BackColor, want.BackColor);
  EXPECT_EQ(dlg.settings.TextColor, want.TextColor);
  EXPECT_EQ(dlg.settings.TextNameWay, want.TextNameWay);
  EXPECT_EQ(dlg.settings.Intro, want.Intro);
  EXPECT_EQ(dlg.settings.LocationUrl, want.LocationUrl);
  EXPECT_EQ(dlg.settings.ProjectPath, want.ProjectPath);
}

TEST_F(ProjectSettingsTest, EveryFieldOfEveryPageGoesThroughItsControlsUnchanged) {
  // Each field the pages edit gets a value of its own, none the default; OK without an edit
  // must store each one back into its own field, having shown it in its own control.
  CBookSettings s = Sample();
  s.BookFileName = "file-name";
  s.BookTitle = G(u8"标题");
  s.BookAuthor = G(u8"作者甲");
  s.BookWhereForm = "where.example";
  s.Producers = G(u8"制作者乙");
  s.ProducersEmail = "p@example.org";
  s.Rules = {R(101), R(188, 3)};
  // The flags set to 0 here must appear as unchecked boxes, which catches a page that shows its
  // default instead of the record.
  s.Htm2Txt = 0;
  s.FixText = 1;
  s.SaveFlag = 3;
  s.SavePath = "/srv/save";
  // This is exactly what size radio 3 stores, so it survives the round trip. A value that merely
  // selects a radio is replaced by that radio's own size, as 1 becomes 64000 in the size choices
  // test.
  s.JarLength = 640000;
  s.PhoneType = 3;
  s.Bjarname = 0;
  s.BookBjarFile = 0;
  s.JarBookTitle = "jar-title";
  s.JarFileName = "jar-file";
  s.TextHight = 14;
  // The bytes of the two colours all differ, so swapping the fields, or reversing the byte order
  // in one direction, would show up in the comparison.
  s.TextColor = 0x102030;
  s.BackColor = 0x405060;
  s.DeleteHhp = 0;
  s.TextFormat = 1;
  s.TextNameWay = 1;
  Dlg dlg(s, s.ProjectPath);
  ASSERT_EQ(Run(dlg,
                [&](Dlg& d) {
                  // Ties a control on a page to the text it must show. A value placed in the wrong
                  // edit fails here even if the same mix-up on the way back would hide it after
                  // OK.
                  struct Shown {
                    Dlg::Page page;
                    int id;
                    std::string text;
                  };
                  const Shown shown[] = {
                      {Dlg::kBookInfo, res::IDC_INFO_FILE_NAME, s.BookFileName},
                      {Dlg::kBookInfo, res::IDC_INFO_TITLE, s.BookTitle},
                      {Dlg::kBookInfo, res::IDC_INFO_AUTHOR, s.BookAuthor},
                      {Dlg::kBookInfo, res::IDC_INFO_WHERE_FROM, s.BookWhereForm},
                      {Dlg::kBookInfo, res::IDC_INFO_PRODUCERS, s.Producers},
                      {Dlg::kBookInfo, res::IDC_INFO_PRODUCERS_EMAIL, s.ProducersEmail},
                      {Dlg::kSaveDir, res::IDC_SAVEDIR_PROJECT_PATH, s.ProjectPath},
                      {Dlg::kSaveDir, res::IDC_SAVEDIR_SAVE_PATH, s.SavePath},
                      {Dlg::kJar, res::IDC_JARTAB_JAR_TITLE, s.JarBookTitle},
                      {Dlg::kJar, res::IDC_JARTAB_JAR_FILE, s.JarFileName},
                  };
                  // Each page is brought to the front once before anything is compared, so a page
                  // that altered a value merely by being shown would be caught.
                  for (int p = 0; p < Dlg::kPageCount; ++p) Show(d, static_cast<Dlg::Page>(p));
                  for (const Shown& w : shown)
                    EXPECT_EQ(d.GetPage(w.page)->GetDlgItemText(w.id), w.text) << "control " << w.id;
                  EXPECT_FALSE(d.GetPage(Dlg::kScheme)->IsDlgButtonChecked(res::IDC_STEPS_HTM2TXT));
                  EXPECT_TRUE(d.GetPage(Dlg::kScheme)->IsDlgButtonChecked(res::IDC_STEPS_FIX_TEXT));
                  EXPECT_FALSE(d.GetPage(Dlg::kJar)->IsDlgButtonChecked(res::IDC_JARTAB_SAME_TITLE));
                  EXPECT_FALSE(d.GetPage(Dlg::kJar)->IsDlgButtonChecked(res::IDC_JARTAB_SAME_FILE));
                  EXPECT_FALSE(d.GetPage(Dlg::kChm)->IsDlgButtonChecked(res::IDC_CHMTAB_DELETE_HHP));
                  Click(d.GetDlgItem(fw::IDOK));
                }),
            fw::IDOK);
  const CBookSettings& got = dlg.settings;
  // Numbers are turned into text so that all the fields share one table, and a failure prints the
  // field's name. Rules is a list and is compared on its own below.
  struct Stored {
    const char* name;
    std::string got, want;
  };
  auto n = [](int v) { return std::to_string(v); };
  const Stored stored[] = {
      {"BookFileName", got.BookFileName, s.BookFileName},
      {"BookTitle", got.BookTitle, s.BookTitle},
      {"BookAuthor", got.BookAuthor, s.BookAuthor},
      {"BookWhereForm", got.BookWhereForm, s.BookWhereForm},
      {"Producers", got.Producers, s.Producers},
      {"ProducersEmail", got.ProducersEmail, s.ProducersEmail},
      {"ProjectPath", got.ProjectPath, s.ProjectPath},
      {"Htm2Txt", n(got.Htm2Txt), n(s.Htm2Txt)},
      {"FixText", n(got.FixText), n(s.FixText)},
      {"SaveFlag", n(got.SaveFlag), n(s.SaveFlag)},
      {"SavePath", got.SavePath, s.SavePath},
      {"JarLength", n(got.JarLength), n(s.JarLength)},
      {"PhoneType", n(got.PhoneType), n(s.PhoneType)},
      {"Bjarname", n(got.Bjarname), n(s.Bjarname)},
      {"BookBjarFile", n(got.BookBjarFile), n(s.BookBjarFile)},
      {"JarBookTitle", got.JarBookTitle, s.JarBookTitle},
      {"JarFileName", got.JarFileName, s.JarFileName},
      {"TextHight", n(got.TextHight), n(s.TextHight)},
      {"TextColor", n(got.TextColor), n(s.TextColor)},
      {"BackColor", n(got.BackColor), n(s.BackColor)},
      {"DeleteHhp", n(got.DeleteHhp), n(s.DeleteHhp)},
      {"TextFormat", n(got.TextFormat), n(s.TextFormat)},
      {"TextNameWay", n(got.TextNameWay), n(s.TextNameWay)},
  };
  for (const Stored& f : stored) EXPECT_EQ(f.got, f.want) << f.name;
  EXPECT_EQ(got.Rules, s.Rules);
}

// Covers both ways a size reaches the record: a fixed radio stores its own size, and the custom
// radio stores the number in the box, raised to 32000 when it is smaller.
TEST_F(ProjectSettingsTest, JarSizeChoicesStoreTheirValues) {
  struct Case {
    int stored;
    int click;  // size radio, -1 none
    const char* typed;  // into the size box after the click, null: nothing
    int want;
  };
  // Traced examples: a stored 1 selects radio 1 and is saved as 64000; 20000 typed as a custom
  // size is saved as 32000, while 40000 is kept; a stored 7 counts as custom and so also becomes
  // 32000. Clicking custom without typing keeps the 64000 already in the box.
  const Case cases[] = {
      {1, -1, nullptr, 64000},        {1000000, -1, nullptr, 1000000}, {1000001, -1, nullptr, 1000001},
      {64000, 5, "20000", 32000},     {64000, 5, "40000", 40000},      {64000, 0, nullptr, 0},
      {0, 2, nullptr, 256000},        {0, 3, nullptr, 640000},         {0, 4, nullptr, 1000000},
      {640000, 1, nullptr, 64000},    {64000, 5, nullptr, 64000},      {7, -1, nullptr, 32000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SCOPED_TRACE(c.click);
    CBookSettings s;
    s.JarLength = c.stored;
    Dlg dlg(s, "p");
    Run(dlg, [&](Dlg& d) {
      Show(d, Dlg::kJar);
      auto* size = On<QLineEdit>(d, Dlg::kJar, res::IDC_JARTAB_SIZE);
      // The box shows the raw stored number, even when a fixed radio is selected and will replace
      // it on OK.
      EXPECT_EQ(fw::Gbk(size->text()), std::to_string(c.stored));
      if (c.click >= 0) Click(On<QRadioButton>(d, Dlg::kJar, res::IDC_JARTAB_SIZE_FIRST + c.click));
      // The box is enabled just for the custom radio. Without a click the stored length decides.
      // With a click, radios 0 to 4 are passed as their own number, and radio 5 is represented by
      // 7, a length that maps to custom.
      EXPECT_EQ(size->isEnabled(), CJarTab::SetSizeRadio(c.click >= 0 ? (c.click == 5 ? 7 : c.click) : c.stored) == 5);
      // Typing comes after the click because the box accepts input only once the custom radio has
      // enabled it.
      if (c.typed) TypeInto(size, c.typed);
      Click(d.GetDlgItem(fw::IDOK));
    });
    EXPECT_EQ(dlg.settings.JarLength, c.want);
  }
}

// OK checks the custom size before it copies anything into settings. A refused size leaves the
// dialog running and the record untouched, and a corrected one can then be accepted in the same
// session.
TEST_F(ProjectSettingsTest, FailedCustomSizeKeepsTheDialogOpenWithTheSizeBoxFocused) {
  CBookSettings s;
  s.JarLength = 64000;
  s.BookTitle = "before";
  Dlg dlg(s, "p");
  const int result = Run(dlg, [&](Dlg& d) {
    Show(d, Dlg::kJar);
    Click(On<QRadioButton>(d, Dlg::kJar, res::IDC_JARTAB_SIZE_FIRST + 5));
    auto* size = On<QLineEdit>(d, Dlg::kJar, res::IDC_JARTAB_SIZE);
    TypeInto(size, "20000000");
    // An edit on another page, used below to prove that the refused OK did not store part of the
    // record.
    TypeInto(On<QLineEdit>(d, Dlg::kBookInfo, res::IDC_INFO_TITLE), "after");
    // Moves away from the JAR page, so its return to the front after OK must be the dialog's
    // doing.
    Show(d, Dlg::kTxt);
    ui.ExpectMessage([](const fw::MessageRequest& m) {
      EXPECT_EQ(m.text, "Please enter an integer between 0 and 10240000.");
      return fw::IDOK;
    });
    Click(d.GetDlgItem(fw::IDOK));
    EXPECT_FALSE(d.IsEnded());
    EXPECT_EQ(d.Tabs()->GetCurrentPage(), Dlg::kJar);
    EXPECT_TRUE(size->hasFocus());
    EXPECT_EQ(d.settings.BookTitle, "before");  // nothing was taken yet
    // 50000 lies between the minimum of 32000 and the bound of 10240000, so the second OK succeeds
    // and stores it as typed, together with the title edited earlier.
    TypeInto(size, "50000");
    Click(d.GetDlgItem(fw::IDOK));
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(result, fw::IDOK);
  EXPECT_EQ(dlg.settings.JarLength, 50000);
  EXPECT_EQ(dlg.settings.BookTitle, "after");
}

TEST_F(ProjectSettingsTest, StoredSizeBeyondTheBoundIsReportedAsThePageOpens) {
  CBookSettings s;
  s.JarLength = 20000000;
  Dlg dlg(s, "p");
  // Queued before Run, since the message appears while the dialog is opening, before the script
  // gets control.
  ui.ExpectMessage(fw::IDOK);
  Run(dlg, [&](Dlg& d) {
    EXPECT_TRUE(On<QRadioButton>(d, Dlg::kJar, res::IDC_JARTAB_SIZE_FIRST + 5)->isChecked());
    // Leaves by Cancel because OK would check the size again and report it a second time; the
    // count below expects the opening message alone.
    d.EndDialog(fw::IDCANCEL);
  });
  EXPECT_EQ(ui.Messages().size(), 1u);
}

// Follows values through the whole dialog: ForPages corrects the record first, the combo boxes
// show the result, and OK reads them back.
TEST_F(ProjectSettingsTest, PhoneAndFontSizeOutsideTheirListsAreStoredAsDocumented) {
  struct Case {
    int phone;
    int shownPhone;
    int wantPhone;
    int hight;
    const char* typed;  // font-size text, null: as shown
    const char* shownSize;
    int wantHight;
  };
  // Phone 30 is corrected to 0 before it is shown. Phone 5 is within 0 to 17 and passes, but no
  // list entry matches it, so the box has index -1 and -1 is stored; ForPages turns that into 0 at
  // the next opening. For the font size, typed 7pt gives 7, while abc and 17pt both give 10.
  const Case cases[] = {
      {30, 0, 0, 20, nullptr, "10pt", 10},
      {5, -1, -1, 12, "7pt", "12pt", 7},
      {3, 3, 3, 9, "abc", "9pt", 10},
      {1, 1, 1, 16, "9", "16pt", 9},
      {0, 0, 0, 10, "17pt", "10pt", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    CBookSettings s;
    s.PhoneType = c.phone;
    s.TextHight = c.hight;
    Dlg dlg(s, "p");
    Run(dlg, [&](Dlg& d) {
      EXPECT_EQ(On<QComboBox>(d, Dlg::kJar, res::IDC_JARTAB_PHONE)->currentIndex(), c.shownPhone);
      auto* size = On<QComboBox>(d, Dlg::kChm, res::IDC_CHMTAB_FONT_SIZE);
      // Compared before anything is typed, so this is the corrected stored size with its unit: 20
      // appears as 10pt.
      EXPECT_EQ(fw::Gbk(size->currentText()), c.shownSize);
      Show(d, Dlg::kChm);
      if (c.typed) TypeInto(size->lineEdit(), c.typed);
      Click(d.GetDlgItem(fw::IDOK));
    });
    EXPECT_EQ(dlg.settings.PhoneType, c.wantPhone);
    EXPECT_EQ(dlg.settings.TextHight, c.wantHight);
  }
}

// Makes the same edits twice, then either resets and confirms or cancels. Both routes must leave
// the settings equal to the record passed in.
TEST_F(ProjectSettingsTest, ResetShowsTheCallersValuesAgainAndCancelKeepsThem) {
  const CBookSettings s = Sample();
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    Dlg dlg(s, "p");
    const int result = Run(dlg, [&](Dlg& d) {
      // Moves at least one value on each page that has editable settings here away from Sample, so
      // a page left out of Reset would fail one of the checks that follow.
      auto change = [&] {
        TypeInto(On<QLineEdit>(d, Dlg::kBookInfo, res::IDC_INFO_TITLE), "changed");
        Show(d, Dlg::kScheme);
        Click(On<QCheckBox>(d, Dlg::kScheme, res::IDC_STEPS_HTM2TXT));
        Show(d, Dlg::kSaveDir);
        Click(On<QRadioButton>(d, Dlg::kSaveDir, res::IDC_SAVEDIR_FLAG_FIRST + 0));
        Show(d, Dlg::kJar);
        Click(On<QRadioButton>(d, Dlg::kJar, res::IDC_JARTAB_SIZE_FIRST + 0));
        Click(On<QCheckBox>(d, Dlg::kJar, res::IDC_JARTAB_SAME_FILE));
        Show(d, Dlg::kChm);
        // The colour answer is queued for the click on the next line and must be used up by it, or
        // a later chooser would receive it.
        ui.ExpectColor(QColor(1, 2, 3));
        Click(d.GetPage(Dlg::kChm)->GetDlgItem(res::IDC_CHMTAB_TEXT_COLOR));
        Click(On<QCheckBox>(d, Dlg::kChm, res::IDC_CHMTAB_DELETE_HHP));
        Show(d, Dlg::kTxt);
        Click(On<QRadioButton>(d, Dlg::kTxt, res::IDC_TXTTAB_FORMAT_FIRST + 0));
      };
      change();
      if (cancel) {
        Click(d.GetDlgItem(fw::IDCANCEL));
        // Cancel has ended the dialog, so the Reset checks below do not apply to this pass.
        return;
      }
      Click(d.GetDlgItem(res::IDC_SETTINGS_RESET));
      EXPECT_FALSE(d.IsEnded());
      EXPECT_EQ(d.GetPage(Dlg::kBookInfo)->GetDlgItemText(res::IDC_INFO_TITLE), s.BookTitle);
      EXPECT_TRUE(On<QCheckBox>(d, Dlg::kScheme, res::IDC_STEPS_HTM2TXT)->isChecked());
      EXPECT_TRUE(On<QRadioButton>(d, Dlg::kSaveDir, res::IDC_SAVEDIR_FLAG_FIRST + 4)->isChecked());
      // Option 0 was chosen before the reset, so this shows that the enabled state is brought back
      // along with the radio.
      EXPECT_TRUE(On<QLineEdit>(d, Dlg::kSaveDir, res::IDC_SAVEDIR_SAVE_PATH)->isEnabled());
      EXPECT_TRUE(On<QRadioButton>(d, Dlg::kJar, res::IDC_JARTAB_SIZE_FIRST + 2)->isChecked());
      EXPECT_TRUE(On<QCheckBox>(d, Dlg::kJar, res::IDC_JARTAB_SAME_FILE)->isChecked());
      // The picker holds the colour in the stored byte order, whereas the sample holds a QColor;
      // both must follow the reset, hence the conversion through Bgr in the next check.
      EXPECT_EQ(On<CColorPicker>(d, Dlg::kChm, res::IDC_CHMTAB_TEXT_COLOR)->GetColor(), s.TextColor);
      EXPECT_EQ(On<CColorEdit>(d, Dlg::kChm, res::IDC_CHMTAB_SAMPLE)->ForeColor, fw::Bgr(s.TextColor));
      EXPECT_TRUE(On<QCheckBox>(d, Dlg::kChm, res::IDC_CHMTAB_DELETE_HHP)->isChecked());
      EXPECT_TRUE(On<QRadioButton>(d, Dlg::kTxt, res::IDC_TXTTAB_FORMAT_FIRST + 1)->isChecked());
      // Confirming after Reset stores the values now shown, which proves that Reset restored what
      // OK reads and not just the display.
      Click(d.GetDlgItem(fw::IDOK));
    });
    EXPECT_EQ(result, cancel ? fw::IDCANCEL : fw::IDOK);
    const CBookSettings& got = dlg.settings;
    EXPECT_EQ(got.BookTitle, s.BookTitle);
    EXPECT_EQ(got.Htm2Txt, s.Htm2Txt);
    EXPECT_EQ(got.SaveFlag, s.SaveFlag);
    EXPECT_EQ(got.JarLength, s.JarLength);
    EXPECT_EQ(got.BookBjarFile, s.BookBjarFile);
    EXPECT_EQ(got.TextColor, s.TextColor);
    EXPECT_EQ(got.DeleteHhp, s.DeleteHhp);
    EXPECT_EQ(got.TextFormat, s.TextFormat);
  }
}

TEST_F(ProjectSettingsTest, SchemePageEditsItsStepsThroughTheEditorAndTheInputValue) {
  CBookSettings s;
  s.Rules = {R(188, 1), R(189, 2)};
  Dlg dlg(s, "p");
  Run(dlg, [&](Dlg& d) {
    Show(d, Dlg::kScheme);
    auto* steps = On<QListWidget>(d, Dlg::kScheme, res::IDC_STEPS_STEPS);
    // Double-clicking a step that takes a number opens the value prompt, so its script is
    // registered before the double click.
    ui.ExpectDialog([](fw::CDialog& input) {
      EXPECT_EQ(input.GetDlgItemText(res::IDC_INPUT_LABEL), G(u8"删除文件结尾行数:"));
      // Far above the int range, to show that the input is capped at 2147483647 instead of
      // wrapping; the step's line is expected to show the capped number.
      TypeInto(input.Item<QComboBox>(res::IDC_INPUT_VALUE)->lineEdit(), "99999999999999");
      Click(input.GetDlgItem(fw::IDOK));
    });
    maker_test::DoubleClickRow(steps, 1);
    EXPECT_EQ(fw::Gbk(steps->item(1)->text()), G(u8"删除文件结尾处2147483647行。"));
    // The editor works on a copy of the steps and gives them back on OK.
    ui.ExpectDialog([](fw::CDialog& editor) {
      // Confirms which dialog opened before its members are used. A failed ASSERT returns from
      // this script alone.
      auto* e = dynamic_cast<CSchemeEditorDlg*>(&editor);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->LibraryMode, 0);
      auto* list = editor.Item<QListWidget>(res::IDC_SCHEME_STEPS);
      EXPECT_EQ(list->count(), 2);
      // Removes the first step, rule 188, so the one left must be 189 with the number entered
      // earlier. That shows the editor was given the page's current steps, not those the dialog
      // started with.
      maker_test::ClickRow(list, 0);
      Click(editor.GetDlgItem(res::IDC_SCHEME_DELETE));
      Click(editor.GetDlgItem(fw::IDOK));
    });
    Click(d.GetPage(Dlg::kScheme)->GetDlgItem(res::IDC_STEPS_EDIT_SCHEME));
    EXPECT_EQ(steps->count(), 1);
    Click(d.GetDlgItem(fw::IDOK));
  });
  // Checked before the element is accessed, since indexing an empty vector is undefined.
  ASSERT_EQ(dlg.settings.Rules.size(), 1u);
  EXPECT_EQ(dlg.settings.Rules[0].ID, 189);
  EXPECT_EQ(dlg.settings.Rules[0].Int1, 2147483647);
}

// Saves one picture per page for viewing; the sole check is that each tab opens. The names are
// indexed by page number, so they must keep the tab order and need an entry for each page.
TEST_F(ProjectSettingsTest, Screenshots) {
  Dlg dlg(Sample(), Sample().ProjectPath);
  Run(dlg, [&](Dlg& d) {
    const char* names[] = {"book", "scheme", "save_dir", "jar", "chm", "pdf", "txt"};
    for (int p = 0; p < Dlg::kPageCount; ++p) {
      Show(d, static_cast<Dlg::Page>(p));
      ui_test::SaveArtefact(ui_test::Render(d), std::string("project_settings_") + names[p]);
    }
  });
}

}  // namespace

// The CHM page's values as it takes them from its controls: the font-size text read leniently.
TEST(ChmPageOptions, FontSizeText) {
  // Leading digits are read and what follows is ignored, so 9 and 16ptpt both work. Text without a
  // number, or a number outside 6 to 16, gives 10: 5pt and 17pt fall just outside.
  struct Case { std::string text; int want; } cases[] = {
      {"12pt", 12}, {"5pt", 10}, {"17pt", 10}, {"9", 9}, {"6pt", 6}, {"16ptpt", 16}, {"", 10}, {"pt", 10},
      {"abc", 10},
  };
  for (const auto& c : cases) {
    CBookSettings s;
    // A value no case expects, so a call that left the field alone would fail.
    s.TextHight = 99;
    // Text colour comes before background colour in the arguments; the distinct values catch an
    // exchange of the two.
    ReadChmPageOptions(c.text, 0x112233, 0x445566, false, s);
    EXPECT_EQ(s.TextHight, c.want) << c.text;
    EXPECT_EQ(s.TextColor, 0x112233);
    EXPECT_EQ(s.BackColor, 0x445566);
    EXPECT_EQ(s.DeleteHhp, 0);
  }
}
