// The browser dialog: a web view that opens what the user types, and a notice instead of it
// where it cannot run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QLineEdit>
#include <QWebEngineView>

#include "downloader_app/browser_dlg.h"
#include "downloader_app/downloader_resources.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace dlapp;
using namespace res;
using qt_test::G;

namespace {

class BrowserDialogTest : public ui_test::UiTest {
 protected:
  qt_test::TestHome home;
};

TEST_F(BrowserDialogTest, OpensABlankPageThenTheTypedAddress) {
  // Chromium runs as root only without its sandbox; the test switches it off for itself.
  qt_test::ScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", "1");
  const std::string page = home.Join("page.html");
  // A web page in UTF-8.
  qt_test::WriteAll(page, std::string(reinterpret_cast<const char*>(
                              u8"<html><head><meta charset='utf-8'></head><body><h1>茶园小记</h1>"
                              u8"<p>第一章 茶园里的春天</p><a href='1.html'>第一章</a></body></html>")));
  CBrowserDlg dlg;
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_EQ(dlg.GetWindowText(), G(u8"重下载对话框"));
    ASSERT_NE(dlg.View(), nullptr) << qt_test::U(fw::Gbk(dlg.NoticeText()));
    EXPECT_TRUE(dlg.NoticeText().isEmpty());
    EXPECT_EQ(dlg.View()->url().toString(), QStringLiteral("about:blank"));
    bool loaded = false;
    QObject::connect(dlg.View(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    // A path without a scheme is read as a user types it: a local file.
    auto* edit = d.Item<QLineEdit>(IDC_BROWSER_ADDRESS);
    ui_test::TypeText(edit, fw::Qs(page));
    ui_test::Click(d.GetDlgItem(IDC_BROWSER_GO));
    ASSERT_TRUE(ui_test::WaitUntil([&] { return loaded; }, std::chrono::seconds(60)));
    EXPECT_EQ(dlg.View()->url(), QUrl::fromLocalFile(fw::Qs(page)));
    EXPECT_EQ(d.GetDlgItemText(IDC_BROWSER_ADDRESS), page);
    // Let the page paint before the picture is taken.
    QImage img;
    ui_test::WaitUntil([&] {
      img = ui_test::Render(d);
      const QPoint inView = dlg.View()->geometry().topLeft() + QPoint(40, 40);
      return ui_test::PixelName(img, inView.x(), inView.y()) != "#ffffff" ||
             ui_test::PixelName(img, inView.x() + 20, inView.y()) != "#ffffff";
    }, std::chrono::seconds(10));
    ui_test::SaveArtefact(img, "qugeterdlg_browser");
    ui_test::Click(d.GetDlgItem(fw::IDOK));
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
}

TEST_F(BrowserDialogTest, AsRootWithTheSandboxOnTheDialogSaysWhyThereIsNoPage) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root cannot run the web view with its sandbox";
  qt_test::ScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", "0");
  qt_test::ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", "");
  CBrowserDlg dlg;
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_EQ(dlg.View(), nullptr);
    EXPECT_NE(fw::Gbk(dlg.NoticeText()).find("root"), std::string::npos);
    ui_test::SaveArtefact(ui_test::Render(d), "qugeterdlg_browser_without_web_view");
    ui_test::Click(d.GetDlgItem(fw::IDCANCEL));
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
}

}  // namespace
