// QuGeterDlg's dialogs on a link list of 300 links, rendered offscreen into pictures kept for
// people to look at (build/.../test-artefacts/qugeterdlg_*.png).
#include <gtest/gtest.h>

#include <QListWidget>
#include <QItemSelectionModel>
#include <QTreeView>

#include "platform/handoff/index_file.h"
#include "downloader_app/downloader_resources.h"
#include "downloader_app/link_filter_dlg.h"
#include "downloader_app/link_list_dlg.h"
#include "downloader_app/quillo_get_app.h"
#include "framework/ids.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace dlapp;
using namespace res;
using qt_test::G;

namespace {

class ScreenshotTest : public ui_test::UiTest {
 protected:
  qt_test::TestHome home;
};

// The list goes through an index file and the program's own start-up, so the pictures show the
// dialogs as InitInstance fills them from disk.
TEST_F(ScreenshotTest, LinkListAndLinkFilterOn300Links) {
  plat::handoff::IndexFile index;
  index.LocationUrl = "http://www.novel.example/book/1234/index.html";
  index.LocationName = G(u8"茶园小记 最新章节 - 小说网");
  const char* sites[] = {"www.ads.example", "bbs.novel.example"};
  for (int i = 1; i <= 300; ++i) {
    // Every 25th link leaves the book's site, 12 in all: i = 25 gives 25 / 25 % 2 = 1, the bbs
    // site, and i = 50 gives 0, the ads site, so each gets six. The other 288 are chapters.
    if (i % 25 == 0)
      index.Links.push_back({std::string("http://") + sites[i / 25 % 2] + "/list.php?id=" + std::to_string(i),
                             G(u8"推荐作品 ") + std::to_string(i)});
    else
      index.Links.push_back({"http://www.novel.example/book/1234/" + std::to_string(1000 + i) + ".html",
                             G(u8"第") + std::to_string(i) + G(u8"章 茶园里的春天")});
  }
  index.Links.push_back({"http://www.novel.example/book/1234/all.html", G(u8"全文阅读")});
  const std::string path = home.Join("links.index");
  ASSERT_TRUE(index.Save(path));

  ui.ExpectDialog([&](fw::CDialog& d) {
    auto& list = dynamic_cast<CLinkListDlg&>(d);
    EXPECT_EQ(list.List()->model()->rowCount(), 301);
    int ticked = 0;
    for (int i = 0; i < 301; ++i) ticked += list.IsRowTicked(i);
    // 13 of the 301 rows start unticked, as many as the 12 off-site links and the full-text link
    // together; the sum checks the number only, not which rows they are.
    EXPECT_EQ(ticked, 288);
    list.List()->selectionModel()->select(list.List()->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QImage img = ui_test::Render(d);
    ui_test::SaveArtefact(img, "qugeterdlg_link_list");
    EXPECT_EQ(img.size(), d.size());

    // Registered inside the running handler and before the click, because the click is what opens
    // the filter dialog.
    ui.ExpectDialog([&](fw::CDialog& f) {
      auto& filter = dynamic_cast<CLinkFilterDlg&>(f);
      // The book's own site and the two others; the extensions are html and php, whatever query
      // follows list.php.
      EXPECT_EQ(filter.SiteList()->count(), 3);
      EXPECT_EQ(filter.ExtensionList()->count(), 2);
      ui_test::SaveArtefact(ui_test::Render(f), "qugeterdlg_link_filter");
    });
    ui_test::Click(d.GetDlgItem(IDC_LINKS_FILTER));
  });
  CQuilloGetApp app;
  app.InitInstance({path});
}

}  // namespace
