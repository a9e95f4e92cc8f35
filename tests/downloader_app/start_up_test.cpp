// QuGeterDlg's start-up: the argument decides the dialog; the settings store, the registered
// program path; index files read from the command line.
#include <gtest/gtest.h>

#include "downloader_app/quillo_get_app.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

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

}  // namespace
