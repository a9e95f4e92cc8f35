// QuGeterDlg's start-up: the argument decides the dialog; the settings store, the registered
// program path; index files read from the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/handoff/index_file.h"
#include "download_engine/socket_layer.h"
#include "downloader_app/browser_dlg.h"
#include "downloader_app/chapter_download_dlg.h"
#include "downloader_app/downloader_resources.h"
#include "downloader_app/link_list_dlg.h"
#include "downloader_app/page_download_dlg.h"
#include "downloader_app/quillo_get_app.h"
#include "downloader_core/site_rules.h"
#include "framework/ids.h"
#include "platform/fs/fs.h"
#include "platform/handoff/handoff.h"
#include "platform/registry/program_paths.h"
#include "platform/registry/registry.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace dlapp;
using namespace res;
using qt_test::G;

namespace {

TEST(ChooseStartDialogTest, TheArgumentKeepsItsCaseAndPicksTheDialog) {
  const struct {
    std::vector<std::string> args;
    StartDialog dialog;
    std::string argument;
  } cases[] = {
      {{}, StartDialog::kBrowser, ""},
      {{"  "}, StartDialog::kBrowser, ""},
      {{"HTTP://Example/Book/1.HTM"}, StartDialog::kPageDownload, "HTTP://Example/Book/1.HTM"},
      {{"https://a.example/Path?Q=1"}, StartDialog::kPageDownload, "https://a.example/Path?Q=1"},
      {{"-r", "http://a/b"}, StartDialog::kPageDownload, "http://a/b"},
      {{"/tmp/TomeCaskTmp.index"}, StartDialog::kLinkList, "/tmp/TomeCaskTmp.index"},
      {{"/Home/My Links.INDEX"}, StartDialog::kLinkList, "/Home/My Links.INDEX"},
      {{"/Home/My", "Links.index"}, StartDialog::kLinkList, "/Home/My Links.index"},
      {{"-check", "-u", "/tmp/x.index", "-F"}, StartDialog::kLinkList, "/tmp/x.index"},
      {{G(u8"/书/目录.index")}, StartDialog::kLinkList, G(u8"/书/目录.index")},
      {{"list.txt"}, StartDialog::kBrowser, "list.txt"},
      {{"/a.index/list"}, StartDialog::kBrowser, "/a.index/list"},
      {{"ftp://a/b.index"}, StartDialog::kLinkList, "ftp://a/b.index"},
      {{"www.example.com"}, StartDialog::kBrowser, "www.example.com"},
      {{"httpx://a"}, StartDialog::kBrowser, "httpx://a"},
  };
  for (const auto& c : cases) {
    const StartChoice choice = ChooseStartDialog(c.args);
    EXPECT_EQ(choice.dialog, c.dialog) << c.argument;
    EXPECT_EQ(choice.argument, c.argument);
  }
}

// The name is cut at the first blank before unsafe characters become underscores: "a/b:c d" gives
// "a/b:c" and then "a_b_c". A leading blank makes the first word empty, and an empty result
// becomes "_", so the name is never empty. The mark [=3A] passes through unchanged.
TEST(ProposedBookNameTest, FirstWordMadeSafe) {
  const struct {
    std::string locationName, bookName;
  } cases[] = {
      {"My Book  Vol 1", "My"},
      {"a/b:c d", "a_b_c"},
      {G(u8"茶园小记 第一卷 - 小说网"), G(u8"茶园小记")},
      {G(u8"书名[=3A]副题 x"), G(u8"书名[=3A]副题")},
      {"NoBlank", "NoBlank"},
      {" Leading", "_"},
      {"", "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProposedBookName(c.locationName), c.bookName) << c.locationName;
}

// The number after the bracket becomes bu_id, and the page's query is copied from bl_id= to its
// end: "?x=1&bl_id=9" with gotopage(7 gives "bu_id=7&bl_id=9", dropping x=1 and needing no closing
// bracket. A link stays as it is when the host differs, the query has no bl_id, or the script name
// is in another case. Empty rules do not match an empty host. The host is compared without regard
// to case, and the result carries the spelling from the rules.
TEST(SiteRulesTest, ScriptChapterLinksOnSiteA) {
  const dlcore::SiteRules siteA{"books.example", "example", "other.example"};
  const struct {
    dlcore::SiteRules rules;
    std::string host, object, link, result;
  } cases[] = {
      {siteA, "books.example", "/showbook.asp?bl_id=123&page=2", "javascript:gotopage(45)",
       "http://books.example/readchapter.asp?bu_id=45&bl_id=123&page=2"},
      {siteA, "books.example", "/showbook.asp?x=1&bl_id=9", "javascript:gotopage(7", 
       "http://books.example/readchapter.asp?bu_id=7&bl_id=9"},
      {siteA, "other.example", "/showbook.asp?bl_id=123", "javascript:gotopage(45)", "javascript:gotopage(45)"},
      {siteA, "books.example", "/showbook.asp?id=123", "javascript:gotopage(45)", "javascript:gotopage(45)"},
      {siteA, "books.example", "/showbook.asp?bl_id=1", "JavaScript:GoToPage(45)", "JavaScript:GoToPage(45)"},
      {siteA, "books.example", "/showbook.asp?bl_id=1", "http://books.example/1.htm", "http://books.example/1.htm"},
      {dlcore::SiteRules{}, "", "/showbook.asp?bl_id=1", "javascript:gotopage(45)", "javascript:gotopage(45)"},
      {dlcore::SiteRules{"Books.Example", "", ""}, "books.example", "/s.asp?bl_id=1", "javascript:gotopage(2)",
       "http://Books.Example/readchapter.asp?bu_id=2&bl_id=1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dlcore::ApplyScriptChapterRule(c.rules, c.host, c.object, c.link), c.result) << c.link << " " << c.host;
}

// The first load runs before the ini file exists, so a missing file has to give empty hosts. The
// second file sets SiteAHost in another section first; reading "x" would mean that the section
// name was ignored.
TEST(SiteRulesTest, HostsAreSettingsEmptyByDefault) {
  qt_test::TestHome home;
  const std::string ini = home.Join("QuConfig.ini");
  dlcore::SiteRules rules = dlcore::LoadSiteRules(ini);
  EXPECT_TRUE(rules.SiteAHost.empty() && rules.SiteADomain.empty() && rules.SiteBHost.empty());
  qt_test::WriteAll(ini, "[Other]\r\nSiteAHost=x\r\n[SiteRules]\r\nSiteAHost=a.example\r\nSiteADomain=example\r\n"
                         "SiteBHost=b.example\r\n");
  rules = dlcore::LoadSiteRules(ini);
  EXPECT_EQ(rules.SiteAHost, "a.example");
  EXPECT_EQ(rules.SiteADomain, "example");
  EXPECT_EQ(rules.SiteBHost, "b.example");
}

class StartUpTest : public ui_test::UiTest {
 protected:

  // The three links cover an ordinary address, a script link that the site rule may rewrite, and a
  // title holding "::", the same mark that separates address and title on an index line. ToText
  // has to write that title so that it reads back whole.
  static std::string IndexText() {
    plat::handoff::IndexFile index;
    index.LocationUrl = "http://books.example/showbook.asp?bl_id=123";
    index.LocationName = G(u8"茶园小记 第一卷");
    index.Links = {{"http://books.example/1.htm", G(u8"第一章")},
                   {"javascript:gotopage(45)", G(u8"第二章")},
                   {"http://books.example/3.htm", G(u8"第三章 上::下")}};
    return index.ToText();
  }

  // Expects the link list with the links of IndexText; answers with result (OK unticks the
  // first row and renames the book).
  void ExpectLinkList(int result, const std::string& secondUrl = "javascript:gotopage(45)") {
    // Captures by value, since the handler runs only when InitInstance opens the dialog, after
    // this function has returned and its parameters are gone.
    ui.ExpectDialog([=, this](fw::CDialog& d) {
      auto& list = dynamic_cast<CLinkListDlg&>(d);
      EXPECT_EQ(list.m_strLocationUrl, "http://books.example/showbook.asp?bl_id=123");
      // Only the first word of the location name is proposed as the book name.
      EXPECT_EQ(d.GetDlgItemText(IDC_LINKS_BOOK_NAME), G(u8"茶园小记"));
      ASSERT_EQ(list.m_entries.size(), 3u);
      EXPECT_EQ(list.m_entries[1].Url, secondUrl);
      EXPECT_EQ(list.m_entries[2].Title, G(u8"第三章 上::下"));
      if (result == fw::IDOK) {
        list.SetRowTicked(0, false);
        // Ticked explicitly, so that the download list does not depend on whether a script link
        // starts ticked.
        list.SetRowTicked(1, true);
        // The slash cannot stay in a file name; the download dialog is expected to receive
        // "Tea_Garden".
        d.SetDlgItemText(IDC_LINKS_BOOK_NAME, "Tea/Garden");
      }
      // The dialog result doubles as the id of the button that gives it, so one parameter picks
      // both the edits and the way out.
      ui_test::Click(d.GetDlgItem(result));
    });
  }

  // Also the program's settings folder: a QuConfig.ini or registry.ini placed here is the one that
  // start-up reads.
  qt_test::TestHome home;
};

// The file is deleted although the user cancels the list, so reading it is what uses it up, not
// the download.
TEST_F(StartUpTest, AHandOffFileIsReadAndDeleted) {
  const std::string path = plat::handoff::Write("TomeCaskTmp.index", IndexText());
  ASSERT_FALSE(path.empty());
  ExpectLinkList(fw::IDCANCEL);
  CQuilloGetApp app;
  EXPECT_FALSE(app.InitInstance({path}));
  EXPECT_FALSE(plat::fs::Exists(path));
}

TEST_F(StartUpTest, AUsersIndexFileIsReadAndKeptAndOkStartsTheChapterDownload) {
  const std::string path = home.Join("My Links.INDEX");
  qt_test::WriteAll(path, IndexText());
  ExpectLinkList(fw::IDOK);
  // Opens second, after OK in the link list, so it is registered second.
  ui.ExpectDialog([&](fw::CDialog& d) {
    auto& download = dynamic_cast<CChapterDownloadDlg&>(d);
    // Row 0 was unticked; addresses and titles are parallel lists, and both must lose the same
    // row.
    EXPECT_EQ(download.m_urls, (std::vector<std::string>{"javascript:gotopage(45)", "http://books.example/3.htm"}));
    EXPECT_EQ(download.m_titles, (std::vector<std::string>{G(u8"第二章"), G(u8"第三章 上::下")}));
    EXPECT_EQ(download.m_strLocationUrl, "http://books.example/showbook.asp?bl_id=123");
    // Renaming the book leaves the location name whole, second word included.
    EXPECT_EQ(download.m_strLocationName, G(u8"茶园小记 第一卷"));
    EXPECT_EQ(download.m_strBookName, "Tea_Garden") << "the edited name, made safe";
  });
  CQuilloGetApp app;
  EXPECT_FALSE(app.InitInstance({path}));
  EXPECT_EQ(qt_test::ReadAll(path), IndexText()) << "a user's own index file stays as it was";
}

TEST_F(StartUpTest, TheSiteRuleAppliesOnTheConfiguredHost) {
  qt_test::WriteAll(home.Join("QuConfig.ini"), "[SiteRules]\r\nSiteAHost=books.example\r\n");
  const std::string path = home.Join("links.index");
  qt_test::WriteAll(path, IndexText());
  // The script link is rewritten before the list shows it: 45 comes from the link, and bl_id=123
  // from the list's own location address, whose host equals the configured one.
  ExpectLinkList(fw::IDCANCEL, "http://books.example/readchapter.asp?bu_id=45&bl_id=123");
  CQuilloGetApp app;
  app.InitInstance({path});
}

TEST_F(StartUpTest, AnIndexFileThatCannotBeReadGivesAMessageAndNothingElse) {
  ASSERT_TRUE(plat::fs::MakeDir(home.Join("folder.index")));
  // One byte over the longest line allowed, with both section markers in place, so that only the
  // length is wrong.
  const std::string damaged = "[HREFURL_BEGIN]\r\n" + std::string(plat::handoff::kMaxIndexLineBytes + 1, 'x') + "\r\n[HREFURL_END]\r\n";
  qt_test::WriteAll(home.Join("damaged.index"), damaged);
  // The same damaged text as a hand-off file: the message is the same, but this copy must be gone
  // afterwards while the user's copy stays.
  const std::string handoff = plat::handoff::Write("TomeCaskTmp.index", damaged);
  ASSERT_FALSE(handoff.empty());
  // Files that are no link list: bytes of no text, and zeros (the text ends at the first).
  std::string noise(64 * 1024, '\0');
  // A fixed seed gives the same bytes in every run, and unsigned overflow simply wraps.
  std::uint32_t seed = 36;
  for (char& b : noise) {
    seed = seed * 1103515245u + 12345u;
    // The remainder is 0 to 254, so the byte is 1 to 255 and never zero; a zero would end the text
    // early and turn this into the case of the zeros file.
    b = static_cast<char>(1 + (seed >> 16) % 255);
  }
  qt_test::WriteAll(home.Join("noise.index"), noise);
  qt_test::WriteAll(home.Join("zeros.index"), std::string(std::size_t{1} << 20, '\0'));
  // Nothing ever opens the writing end, so a plain blocking open for reading would hang the test
  // here instead of failing it.
  ASSERT_EQ(::mkfifo(plat::fs::OsPath(home.Join("pipe.index")).c_str(), 0600), 0);
  const struct {
    std::string path;
    const char8_t* message;
  } cases[] = {
      {home.Join("missing.index"), u8"无法打开或读取链接列表文件(文件不存在)"},
      {home.Join("folder.index"), u8"无法打开或读取链接列表文件(这是一个目录，不是文件)"},
      {home.Join("pipe.index"), u8"无法打开或读取链接列表文件(这不是普通文件，而是管道、设备或套接字)"},
      {home.Join("damaged.index"), u8"链接列表文件已损坏(有一行过长)"},
      {handoff, u8"链接列表文件已损坏(有一行过长)"},
      {home.Join("noise.index"), u8"链接列表文件已损坏(这不是链接列表：文件中没有链接列表的段落)"},
      {home.Join("zeros.index"), u8"链接列表文件已损坏(这不是链接列表：文件中没有链接列表的段落)"},
  };
  for (const auto& c : cases) {
    ui.ExpectMessage([&](const fw::MessageRequest& m) {
      EXPECT_NE(m.text.find(G(c.message)), std::string::npos) << qt_test::U(m.text);
      EXPECT_NE(m.text.find(c.path), std::string::npos) << qt_test::U(m.text);
      // The reason in the user's words, not the system's.
      EXPECT_EQ(m.text.find("Invalid argument"), std::string::npos) << qt_test::U(m.text);
      return fw::IDOK;
    });
    CQuilloGetApp app;
    EXPECT_FALSE(app.InitInstance({c.path}));
    // The checks above run only if the message appears; without this line a start that says
    // nothing would pass.
    EXPECT_TRUE(ui.AllTaken());
  }
  EXPECT_EQ(qt_test::ReadAll(home.Join("damaged.index")), damaged) << "a user's file stays, even damaged";
  EXPECT_FALSE(plat::fs::Exists(handoff)) << "a hand-off file is read once, even damaged";
}

// A link list that holds no link says so instead of opening an empty list whose OK would
// start a download of nothing; a list with one link opens as usual.
TEST_F(StartUpTest, AnIndexFileWithoutLinksSaysSoAndOpensNoList) {
  const std::string header = "[HEADER_BEGIN]\r\nLOCATION_URL=http://books.example/\r\nLOCATION_NAME=Tea\r\n"
                             "HREFURL_NUMBER=0\r\n[HEADER_END]\r\n";
  // The cases show that the reason comes from the link section and not from the header: a link
  // without an end marker is refused for the marker although HREFURL_NUMBER is 0, and a list with
  // no header at all opens with its one link.
  const struct {
    const char* name;
    std::string text;
    const char8_t* why;  // empty: the list opens
  } cases[] = {
      {"header only", header, u8"(文件中没有链接段落 [HREFURL_BEGIN])"},
      {"empty link section", header + "[HREFURL_BEGIN]\r\n[HREFURL_END]\r\n", u8"(链接段落中没有链接)"},
      {"blank lines only", header + "[HREFURL_BEGIN]\r\n\r\n  \r\n\r\n[HREFURL_END]\r\n", u8"(链接段落中没有链接)"},
      {"no end marker", header + "[HREFURL_BEGIN]\r\nhttp://books.example/1.htm::1\r\n",
       u8"(链接段落没有结束标记 [HREFURL_END])"},
      {"links without a header", "[HREFURL_BEGIN]\r\nhttp://books.example/1.htm::1\r\n[HREFURL_END]\r\n", u8""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since the start before has deleted its file.
    const std::string path = plat::handoff::Write("TomeCaskTmp.index", c.text);
    ASSERT_FALSE(path.empty());
    if (*c.why) {
      ui.ExpectMessage([&](const fw::MessageRequest& m) {
        EXPECT_EQ(m.text, G(u8"链接列表文件中没有链接，没有可下载的章节") + G(c.why) + ":\n" + path);
        return fw::IDOK;
      });
    } else {
      ui.ExpectDialog([](fw::CDialog& d) {
        EXPECT_EQ(dynamic_cast<CLinkListDlg&>(d).m_entries.size(), 1u);
        ui_test::Click(d.GetDlgItem(fw::IDCANCEL));
      });
    }
    CQuilloGetApp app;
    EXPECT_FALSE(app.InitInstance({path}));
    EXPECT_TRUE(ui.AllTaken());
    EXPECT_FALSE(plat::fs::Exists(path)) << "a hand-off file is read once, also without links";
  }
}

// A settings file that is there but cannot be read is named once at start-up, with why, and
// the program goes on with the defaults; a pipe is not waited for.
TEST_F(StartUpTest, UnreadableSettingsFilesAreNamedOnceAtStartUp) {
  const std::string config = home.Join("QuConfig.ini"), registry = home.Join("registry.ini");
  // The cases run in this order on one folder, and each plant builds on what the case before left:
  // the first start writes registry.ini, the second case puts a pipe in its place, and the third
  // clears away both the folder and the pipe. A failed ASSERT inside a plant leaves only that
  // lambda, and the case still runs.
  const struct {
    const char* name;
    std::function<void()> plant;
    std::string message;  // empty: none
  } cases[] = {
      {"healthy", [] {}, ""},
      {"a folder and a pipe",
       [&] {
         ASSERT_TRUE(plat::fs::MakeDir(config));
         // mkfifo fails on a name that exists, so the file has to go first.
         ASSERT_TRUE(plat::fs::RemoveFile(registry)) << "the healthy start wrote it";
         ASSERT_EQ(::mkfifo(plat::fs::OsPath(registry).c_str(), 0600), 0);
       },
       G(u8"设置文件无法读取，这次运行不用其中的设置:\n") + config + "\n" + G(u8"这是一个目录，不是文件。\n") + registry +
           "\n" + G(u8"这不是普通文件，而是管道、设备或套接字。\n")},
      {"a link to nothing",
       [&] {
         ASSERT_TRUE(plat::fs::RemoveEmptyDir(config));
         // From here registry.ini is simply missing, and the expected message does not name it: a
         // missing file is no error, while a link to a missing file is.
         ASSERT_EQ(::unlink(plat::fs::OsPath(registry).c_str()), 0);
         // The relative target is looked up in the link's own folder, where no nowhere.ini exists.
         ASSERT_EQ(::symlink("nowhere.ini", plat::fs::OsPath(config).c_str()), 0);
       },
       G(u8"设置文件无法读取，这次运行不用其中的设置:\n") + config + "\n" + G(u8"这是一个链接，它指向的文件不存在。\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant();
    if (!c.message.empty()) {
      ui.ExpectMessage([&](const fw::MessageRequest& m) {
        EXPECT_EQ(m.text, c.message) << qt_test::U(m.text);
        EXPECT_EQ(m.caption, "QuGeterDlg");
        return fw::IDOK;
      });
    }
    // Expected in every case, since unreadable settings must not keep the program from opening.
    ui.ExpectDialog([](fw::CDialog& d) { EXPECT_NE(dynamic_cast<CBrowserDlg*>(&d), nullptr); });
    CQuilloGetApp app;
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_TRUE(ui.AllTaken());
  }
}

TEST_F(StartUpTest, AnAddressOpensThePageDownloadAndAnythingElseTheBrowser) {
  // The page download starts fetching: no name is looked up.
  dl::SetResolverHook([](const std::string&) { return std::optional<std::uint32_t>(); });
  // The three expectations stand in the order of the three InitInstance calls below.
  ui.ExpectDialog([](fw::CDialog& d) {
    EXPECT_EQ(dynamic_cast<CPageDownloadDlg&>(d).m_strUrl, "HTTP://Example/Book/1.HTM");
  });
  ui.ExpectDialog([](fw::CDialog& d) { EXPECT_NE(dynamic_cast<CBrowserDlg*>(&d), nullptr); });
  ui.ExpectDialog([](fw::CDialog& d) { EXPECT_NE(dynamic_cast<CBrowserDlg*>(&d), nullptr); });
  CQuilloGetApp app;
  app.InitInstance({"HTTP://Example/Book/1.HTM"});
  app.InitInstance({});
  app.InitInstance({"list.txt"});
  // The hook outlives this test's objects; left set, it would make host lookups fail in later
  // tests of the same process.
  dl::SetResolverHook(nullptr);
}

TEST_F(StartUpTest, SettingsInTheSettingsFolderAndTheProgramPathRegistered) {
  ui.ExpectDialog([](fw::CDialog&) {});
  CQuilloGetApp app;
  EXPECT_FALSE(app.InitInstance({}));
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_EQ(app.m_store.ConfigIni, home.Path() + "/QuConfig.ini");
  EXPECT_EQ(app.m_store.StateIni, home.Path() + "/korrin.ini");

  char self[4096];
  // readlink writes no closing zero and returns the length, or -1 on failure; the check for more
  // than 0 must come before that length is cast to an unsigned size below.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const auto exe = plat::registry::QueryValue(plat::registry::kQuilloJarKey, plat::registry::kExePathNameValue);
  ASSERT_TRUE(exe.has_value());
  // The running program here is the test itself, so its own path is what start-up must have
  // registered.
  EXPECT_EQ(exe->text, std::string(self, static_cast<std::size_t>(n)));
}

}  // namespace
