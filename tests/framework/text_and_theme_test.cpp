/*
 * Checks GBK to QString conversion, the recognition of web URLs, and how long a command bar theme
 * lives. The first two compare results with fixed values. The theme test counts living styles
 * through a shared int while a dialog opens, the theme is replaced and the dialog goes.
 */
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>

#include "framework/command_bar_theme.h"
#include "framework/desktop.h"
#include "framework/text.h"
#include "tests/framework/sample_dialog.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

namespace {

TEST(TextTest, GbkBecomesQStringOnlyAtTheWidget) {
  const std::string gbk = qt_test::G(u8"退出(&E)");
  EXPECT_EQ(fw::Qs(gbk), QStringLiteral("退出(&E)"));
  EXPECT_EQ(fw::Gbk(QStringLiteral("退出(&E)")), gbk);
  EXPECT_EQ(fw::G(u8"退出(&E)"), gbk);
  // The emoji is a surrogate pair in the QString, so two 3F bytes (question marks) are expected,
  // one per UTF-16 unit.
  EXPECT_EQ(fw::Gbk(QStringLiteral("a\u20ACb😀")), qt_test::Hex("61 80 62 3F 3F"));  // euro maps, emoji does not
}

TEST(DesktopTest, OnlyWebUrlsCountAsUrls) {
  struct Case {
    const char* url;
    bool web;
  } cases[] = {{"http://a.b/", true},    {"HTTPS://x", true}, {"https://", false}, {"file:///etc/passwd", false},
               {"javascript:x", false}, {"", false},         {"/tmp/x", false},   {"http://", false},
               {"ftp://127.0.0.1/x", false}, {"--help", false}};
  for (const Case& c : cases) EXPECT_EQ(fw::IsWebUrl(c.url), c.web) << c.url;
}

class CountingStyle : public QProxyStyle {
 public:
  explicit CountingStyle(int* alive) : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), alive_(alive) {
    ++*alive_;
  }
  ~CountingStyle() override { --*alive_; }

 private:
  // Belongs to the test and must outlive the style, whose destructor still writes to it.
  int* alive_;
};

TEST(CommandBarThemeTest, BarsKeepTheirThemeAfterANewOneIsInstalled) {
  int alive = 0;
  fw::SetCommandBarTheme(std::make_shared<CountingStyle>(&alive));
  {
    fw::ScriptedUi ui([](const std::string& w) { ADD_FAILURE() << w; });
    auto dlg = std::make_unique<CSampleDlg>();
    ui.ExpectDialog([&](fw::CDialog&) {
      QStyle* first = dlg->menuBar->style();
      fw::SetCommandBarTheme(std::make_shared<CountingStyle>(&alive));
      EXPECT_EQ(alive, 2);  // the first lives on in the bars that use it
      EXPECT_EQ(dlg->menuBar->style(), first);
      (void)ui_test::Render(*dlg);
    });
    dlg->DoModal();
    dlg.reset();
    EXPECT_EQ(alive, 1);
  }
  // Drops the installed second style while the counter is still in scope; destroyed later, it
  // would write through a dangling pointer.
  fw::SetCommandBarTheme(nullptr);
  EXPECT_EQ(alive, 0);
}

}  // namespace
