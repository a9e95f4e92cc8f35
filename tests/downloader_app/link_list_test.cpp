// The link list dialog: sites and extensions of links, the ticks it sets by itself, its
// buttons, the link filter dialog, and what OK hands over.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QItemSelectionModel>
#include <QTreeView>

#include "downloader_app/downloader_resources.h"
#include "downloader_app/link_filter_dlg.h"
#include "downloader_app/link_list_dlg.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace dlapp;
using namespace res;
using qt_test::G;
using ui_test::Click;

namespace {

// The host comes back in lower case without its port, and backslashes count as slashes. The
// extension is what follows the last dot of the file name, plus the query up to its first "=":
// both x.asp?id=3 and x.asp?id=3&page=4 give "asp?id=", so such links fall into one group. A query
// without "=" is kept whole, as in "?all". Without a scheme and "//" both parts are empty, even
// for chapter/1.htm.
TEST(SplitLinkTest, SiteAndExtension) {
  const struct {
    std::string url, host, extension;
  } cases[] = {
      {"http://a/b/1.htm", "a", "htm"},
      {"http://c/x.asp?id=3", "c", "asp?id="},
      {"http://c/x.asp?id=3&page=4", "c", "asp?id="},
      {"HTTP://A/B/INDEX.HTML#top", "a", "html"},
      {"http://a/b/", "a", ""},
      {"http://a", "a", ""},
      {"http://a/b/readme", "a", ""},
      {"http://a/b/read.me.txt", "a", "txt"},
      {"http://a/list?page=2", "a", "?page="},
      {"http://a/list?all", "a", "?all"},
      {"https://Www.Example.COM:8080/Book/12.SHTML", "www.example.com", "shtml"},
      {"http:\\\\a\\b\\c.htm", "a", "htm"},
      {"javascript:gotopage(5)", "", ""},
      {"chapter/1.htm", "", ""},
      {"", "", ""},
      {"mailto:x@y.z", "", ""},
  };
  for (const auto& c : cases) {
    const LinkParts parts = SplitLink(c.url);
    EXPECT_EQ(parts.Host, c.host) << c.url;
    EXPECT_EQ(parts.Extension, c.extension) << c.url;
    // The two single getters must agree with SplitLink on every row of the table.
    EXPECT_EQ(GetLinkHost(c.url), c.host);
    EXPECT_EQ(GetLinkExtension(c.url), c.extension);
  }
}

// Helpers that read the dialog through its list model, so the tests compare what the list holds
// and not just what AddLink was given.
class LinkListTest : public ui_test::UiTest {
 protected:
  // The rows' ticks as "1" and "0".
  static std::string Ticks(const CLinkListDlg& d) {
    std::string s;
    // Row 0 comes first, so "101000" means that rows 0 and 2 of six are ticked.
    for (int i = 0; i < d.List()->model()->rowCount(); ++i) s += d.IsRowTicked(i) ? '1' : '0';
    return s;
  }
  static std::string UiTitle(const CLinkListDlg& d, int row) {
    return Cell(d, row, 0);
  }
  // Column 0 holds the title and column 1 the address. The text is converted to a byte string to
  // compare it with the strings passed to AddLink.
  static std::string Cell(const CLinkListDlg& d, int row, int column) {
    return fw::Gbk(d.List()->model()->index(row, column).data().toString());
  }
  static void Select(const CLinkListDlg& d, int row) {
    // Select without a Clear flag adds to the selection, so calling this for rows 3 and 1 leaves
    // both selected.
    d.List()->selectionModel()->select(d.List()->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
};

// Site "a" has four of the six links and "htm" four as well, so a row needs both to be ticked.
// Rows 3 and 5 have both and still stay clear because of their titles.
TEST_F(LinkListTest, TicksTheLinksOfTheMostFrequentSiteAndExtension) {
  CLinkListDlg dlg;
  dlg.AddLink("http://a/b/1.htm", G(u8"第一章"));
  dlg.AddLink("http://c/x.asp?id=3", G(u8"书评"));
  dlg.AddLink("http://a/b/2.htm", G(u8"第二章"));
  dlg.AddLink("http://a/b/all.htm", G(u8"全文阅读"));
  dlg.AddLink("javascript:gotopage(5)", "script");
  // AddLink returns the number of links so far, here 6 for the sixth.
  EXPECT_EQ(dlg.AddLink("http://a/b/3.htm", G(u8"分卷阅读 第一卷")), 6);
  ui.ExpectDialog([&](fw::CDialog&) {
    // Sites and extensions are listed once each in the order first met, and the flags run parallel
    // to them by index. The script link has neither part and adds an empty entry to both lists.
    EXPECT_EQ(dlg.m_sites, (std::vector<std::string>{"a", "c", ""}));
    EXPECT_EQ(dlg.m_siteFlags, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(dlg.m_extensions, (std::vector<std::string>{"htm", "asp?id=", ""}));
    EXPECT_EQ(dlg.m_extensionFlags, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(Ticks(dlg), "101000") << "\"read everything\" links stay unticked";
    EXPECT_EQ(UiTitle(dlg, 1), G(u8"书评"));
    EXPECT_EQ(Cell(dlg, 1, 1), "http://c/x.asp?id=3");
  });
  // The handler presses no button, and the dialog is expected to end as cancelled.
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
}

// Both sites and both extensions occur twice here. "b" and "asp" were met first and are chosen,
// although "a" sorts before "b"; row 0 alone has both, which gives "1000".
TEST_F(LinkListTest, OnATieTheEarlierSiteWins) {
  CLinkListDlg dlg;
  dlg.AddLink("http://b/1.asp", "1");
  dlg.AddLink("http://a/1.htm", "2");
  dlg.AddLink("http://a/2.asp", "3");
  dlg.AddLink("http://b/2.htm", "4");
  ui.ExpectDialog([&](fw::CDialog&) {
    EXPECT_EQ(dlg.m_siteFlags, (std::vector<int>{1, 0}));
    EXPECT_EQ(dlg.m_extensionFlags, (std::vector<int>{1, 0}));
    EXPECT_EQ(Ticks(dlg), "1000");
  });
  dlg.DoModal();
}

TEST_F(LinkListTest, OkHandsOverTheTickedLinksInOrderWithTheEditedBookName) {
  CLinkListDlg dlg;
  dlg.m_strLocationUrl = "http://a/book/";
  dlg.m_strBookName = G(u8"旧名");
  for (int i = 1; i <= 5; ++i) dlg.AddLink("http://a/b/" + std::to_string(i) + ".htm", G(u8"第") + std::to_string(i));
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_EQ(d.GetDlgItemText(IDC_LINKS_LOCATION_URL), "http://a/book/");
    EXPECT_TRUE(d.Item<QLineEdit>(IDC_LINKS_LOCATION_URL)->isReadOnly());
    EXPECT_EQ(Ticks(dlg), "11111");
    // Untick rows 2 and 4 with the keyboard, as the user does.
    for (int row : {1, 3}) {
      // The key acts on the current row, so the row is made current before Space flips its tick.
      dlg.List()->setCurrentIndex(dlg.List()->model()->index(row, 0));
      QTest::keyClick(dlg.List(), Qt::Key_Space);
    }
    EXPECT_EQ(Ticks(dlg), "10101");
    auto* name = d.Item<QLineEdit>(IDC_LINKS_BOOK_NAME);
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    ui_test::TypeText(name, QString::fromUtf8(u8"新书名"));
    Click(d.GetDlgItem(fw::IDOK));
  });
  // The links are fetched after the dialog has closed, so the ticks and the edited name must
  // outlast DoModal. The ASSERT stops the test here if OK did not end the dialog.
  ASSERT_EQ(dlg.DoModal(), fw::IDOK);
  std::vector<std::string> urls, titles;
  // The return value is the book name, while the two vectors receive the ticked rows as pairs:
  // urls[1] and titles[1] both belong to row 2.
  EXPECT_EQ(dlg.GetCheckedLinks(urls, titles), G(u8"新书名"));
  EXPECT_EQ(urls, (std::vector<std::string>{"http://a/b/1.htm", "http://a/b/3.htm", "http://a/b/5.htm"}));
  EXPECT_EQ(titles, (std::vector<std::string>{G(u8"第1"), G(u8"第3"), G(u8"第5")}));
}

TEST_F(LinkListTest, ButtonsTickEverythingNothingAndToggleTheSelection) {
  CLinkListDlg dlg;
  dlg.AddLink("http://a/1.htm", "1");
  dlg.AddLink("http://a/2.htm", "2");
  dlg.AddLink("http://b/3.php", "3");
  dlg.AddLink("http://a/4.htm", "4");
  ui.ExpectDialog([&](fw::CDialog& d) {
    // Site "a" and "htm" lead with three links each, so the row on site "b" starts clear.
    EXPECT_EQ(Ticks(dlg), "1101");
    Click(d.GetDlgItem(IDC_LINKS_CLEAR));
    EXPECT_EQ(Ticks(dlg), "0000");
    Click(d.GetDlgItem(IDC_LINKS_SELECT_ALL));
    EXPECT_EQ(Ticks(dlg), "1111");
    // Toggle: the selected rows all take the opposite of the first selected row's tick.
    dlg.SetRowTicked(1, false);
    // Row 3 is selected before row 1, and the ticks stand at "1011". The result "1111" shows that
    // the clear row 1 decides; had the ticked row 3 decided, both would have been cleared to
    // "1010".
    Select(dlg, 3);
    Select(dlg, 1);
    Click(d.GetDlgItem(IDC_LINKS_TOGGLE));
    EXPECT_EQ(Ticks(dlg), "1111");
    // Row 1 is ticked now, so the same selection is cleared and rows 0 and 2 keep their ticks.
    Click(d.GetDlgItem(IDC_LINKS_TOGGLE));
    EXPECT_EQ(Ticks(dlg), "1010");
    dlg.List()->clearSelection();
    Click(d.GetDlgItem(IDC_LINKS_TOGGLE));
    EXPECT_EQ(Ticks(dlg), "1010") << "nothing selected: nothing changes";
    EXPECT_FALSE(d.GetDlgItem(IDC_LINKS_ARRANGE)->isVisible());
    Click(d.GetDlgItem(fw::IDCANCEL));
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
}

// With no links the site and extension lists are empty, without even the empty entry that a script
// link would add. OK still succeeds and returns the book name unchanged.
TEST_F(LinkListTest, WithoutLinksOkGivesNoLinks) {
  CLinkListDlg dlg;
  dlg.m_strBookName = "Book";
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_TRUE(dlg.m_sites.empty());
    EXPECT_TRUE(dlg.m_extensions.empty());
    Click(d.GetDlgItem(fw::IDOK));
  });
  ASSERT_EQ(dlg.DoModal(), fw::IDOK);
  std::vector<std::string> urls, titles;
  EXPECT_EQ(dlg.GetCheckedLinks(urls, titles), "Book");
  EXPECT_TRUE(urls.empty());
  EXPECT_TRUE(titles.empty());
}

// Links on two sites with two extensions; site "a" and extension "htm" are chosen.
void AddMixedLinks(CLinkListDlg& dlg) {
  dlg.AddLink("http://a/1.htm", "1");
  dlg.AddLink("http://a/2.htm", "2");
  dlg.AddLink("http://b/3.htm", "3");
  dlg.AddLink("http://a/4.txt", "4");
  dlg.AddLink("http://b/5.txt", "5");
}

TEST_F(LinkListTest, FilterCancelKeepsTheTicksAndOkReappliesTheFilter) {
  CLinkListDlg dlg;
  AddMixedLinks(dlg);
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_EQ(Ticks(dlg), "11000");
    // Row 4 is on site "b" with "txt", so the filter in force would not tick it; that makes it a
    // marker for whether the filter has been applied again.
    dlg.SetRowTicked(4, true);  // a tick of the user's own
    // Cancel: the filter dialog's changes are dropped, the user's tick stays.
    ui.ExpectDialog([&](fw::CDialog& f) {
      // The cast to a reference throws if another kind of dialog opened.
      auto& filter = dynamic_cast<CLinkFilterDlg&>(f);
      EXPECT_EQ(filter.GetWindowText(), G(u8"选择连接"));
      Click(f.GetDlgItem(IDC_FILTER_ALL_SITES));
      Click(f.GetDlgItem(fw::IDCANCEL));
    });
    Click(d.GetDlgItem(IDC_LINKS_FILTER));
    EXPECT_EQ(Ticks(dlg), "11001");
    EXPECT_EQ(dlg.m_siteFlags, (std::vector<int>{1, 0}));

    // OK: every site (mixed -> clear -> ticked), extension "txt" only; the filter replaces all ticks.
    ui.ExpectDialog([&](fw::CDialog& f) {
      auto& filter = dynamic_cast<CLinkFilterDlg&>(f);
      Click(f.GetDlgItem(IDC_FILTER_ALL_SITES));
      Click(f.GetDlgItem(IDC_FILTER_ALL_SITES));
      // Items follow the order of m_extensions: 0 is "htm" and 1 is "txt".
      filter.ExtensionList()->item(0)->setCheckState(Qt::Unchecked);
      filter.ExtensionList()->item(1)->setCheckState(Qt::Checked);
      Click(f.GetDlgItem(fw::IDOK));
    });
    Click(d.GetDlgItem(IDC_LINKS_FILTER));
    EXPECT_EQ(dlg.m_siteFlags, (std::vector<int>{1, 1}));
    EXPECT_EQ(dlg.m_extensionFlags, (std::vector<int>{0, 1}));
    // With both sites allowed and "txt" alone, rows 3 and 4 match. Rows 0 and 1 lose their ticks,
    // and row 4 is ticked by the filter and no longer by hand.
    EXPECT_EQ(Ticks(dlg), "00011");
  });
  dlg.DoModal();
}

class LinkFilterTest : public ui_test::UiTest {
 protected:
  // Each list starts with some entries ticked and some clear, so both boxes open in the mixed
  // state. The flags match the names by index.
  void SetUp() override {
    dlg.m_sites = {"a", "b", "c"};
    dlg.m_siteFlags = {1, 0, 0};
    dlg.m_extensions = {"htm", ""};
    dlg.m_extensionFlags = {0, 1};
  }
  CLinkFilterDlg dlg;
};

TEST_F(LinkFilterTest, AllBoxesFollowTheirEntries) {
  ui.ExpectDialog([&](fw::CDialog& d) {
    auto* allSites = d.Item<QCheckBox>(IDC_FILTER_ALL_SITES);
    auto* allExts = d.Item<QCheckBox>(IDC_FILTER_ALL_EXTENSIONS);
    EXPECT_EQ(allSites->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(allExts->checkState(), Qt::PartiallyChecked);
    // The empty extension is shown under a readable label, while m_extensions keeps the empty
    // string.
    EXPECT_EQ(dlg.ExtensionList()->item(1)->text(), QStringLiteral("<No Ext>"));

    // The box turns ticked -> mixed -> clear -> ticked, as an automatic three-state box does;
    // only a ticked box ticks the entries, so from ticked a click shows mixed over entries all
    // clear.
    struct Step {
      Qt::CheckState box;
      Qt::CheckState entries;
    } steps[] = {{Qt::Unchecked, Qt::Unchecked},
                 {Qt::Checked, Qt::Checked},
                 {Qt::PartiallyChecked, Qt::Unchecked},
                 {Qt::Unchecked, Qt::Unchecked}};
    // One click per step, each going on from the state the previous one left; the first starts
    // from the mixed box. The last step leaves every site clear for the keyboard checks below.
    for (const Step& step : steps) {
      Click(allSites);
      EXPECT_EQ(allSites->checkState(), step.box);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.SiteList()->item(i)->checkState(), step.entries) << i;
    }

    // A tick on an entry, with the keyboard on the entry that is already current (no
    // selection change), sets the box again.
    dlg.SiteList()->setCurrentRow(1);
    QTest::keyClick(dlg.SiteList(), Qt::Key_Space);
    // One of three sites is ticked, so the box turns mixed; the second Space takes that tick away
    // again.
    EXPECT_EQ(dlg.SiteList()->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(allSites->checkState(), Qt::PartiallyChecked);
    QTest::keyClick(dlg.SiteList(), Qt::Key_Space);
    EXPECT_EQ(allSites->checkState(), Qt::Unchecked) << "nothing ticked: the box is clear";

    // The extension box also starts mixed, so two clicks lead through clear to ticked. Space on
    // entry 0 then leaves just the second one ticked.
    Click(allExts);
    EXPECT_EQ(allExts->checkState(), Qt::Unchecked);
    Click(allExts);
    EXPECT_EQ(allExts->checkState(), Qt::Checked);
    dlg.ExtensionList()->setCurrentRow(0);
    QTest::keyClick(dlg.ExtensionList(), Qt::Key_Space);
    EXPECT_EQ(allExts->checkState(), Qt::PartiallyChecked);
    Click(d.GetDlgItem(fw::IDOK));
  });
  ASSERT_EQ(dlg.DoModal(), fw::IDOK);
  // OK writes the final ticks back to the flags: no site, and the second extension.
  EXPECT_EQ(dlg.m_siteFlags, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(dlg.m_extensionFlags, (std::vector<int>{0, 1}));
  EXPECT_EQ(dlg.m_sites, (std::vector<std::string>{"a", "b", "c"})) << "the lists themselves stay";
}

// The lists are replaced before DoModal, so the dialog opens with one ticked site and no
// extensions. A list whose entries are all ticked shows a ticked box, while an empty list shows a
// clear one.
TEST_F(LinkFilterTest, OneEntryAndEmptyLists) {
  dlg.m_sites = {"a"};
  dlg.m_siteFlags = {1};
  dlg.m_extensions.clear();
  dlg.m_extensionFlags.clear();
  ui.ExpectDialog([&](fw::CDialog& d) {
    auto* allExts = d.Item<QCheckBox>(IDC_FILTER_ALL_EXTENSIONS);
    EXPECT_EQ(d.Item<QCheckBox>(IDC_FILTER_ALL_SITES)->checkState(), Qt::Checked);
    EXPECT_EQ(allExts->checkState(), Qt::Unchecked);
    Click(allExts);
    EXPECT_EQ(allExts->checkState(), Qt::Unchecked) << "an empty list: the box stays clear";
    Click(d.GetDlgItem(fw::IDOK));
  });
  ASSERT_EQ(dlg.DoModal(), fw::IDOK);
  EXPECT_EQ(dlg.m_siteFlags, (std::vector<int>{1}));
  // With no extension entries, OK leaves the flags empty too, so they still match the list in
  // length.
  EXPECT_TRUE(dlg.m_extensionFlags.empty());
}

}  // namespace
