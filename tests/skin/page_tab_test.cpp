// The page tab control: pages by tab, switching by mouse and by the owner only.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "framework/text.h"
#include "skin/page_tab_ctrl.h"
#include "tests/framework/support/ui_test.h"

namespace {

class CPage : public fw::CDialog {
 public:
  explicit CPage(int n) : n_(n) {}
  // Counts OnInitDialog runs, so that a page created twice shows up as 2.
  int inits = 0;

 protected:
  void CreateControls() override {
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QString::number(n_)));
  }
  bool OnInitDialog() override {
    ++inits;
    return fw::CDialog::OnInitDialog();
  }

 private:
  int n_;
};

// Builds a shown 400 by 260 control with its pages already created, the state from which most
// tests here start.
struct Fixture {
  explicit Fixture(int pages) {
    for (int i = 0; i < pages; ++i) {
      page.push_back(std::make_unique<CPage>(i));
      EXPECT_TRUE(tabs->AddPage(fw::G(u8"页") + std::to_string(i), page.back().get(), 5021 + i));
    }
    tabs->resize(400, 260);
    tabs->show();
    tabs->CreatePages();
  }
  // Qt reports a widget as visible only if its ancestors are too, so this depends on the
  // constructor having shown the control.
  std::vector<bool> Shown() const {
    std::vector<bool> v;
    for (const auto& p : page) v.push_back(p->isVisible());
    return v;
  }
  std::vector<std::unique_ptr<CPage>> page;  // the owner's pages outlive the control here
  // Declared after page, so it is destroyed first. Its initializer still runs before the
  // constructor body, which uses it straight away.
  std::unique_ptr<CPageTabCtrl> tabs = std::make_unique<CPageTabCtrl>();
};

TEST(PageTabTest, CreatesEachPageOnceBelowTheTabsAndShowsTheFirst) {
  Fixture f(4);
  EXPECT_EQ(f.tabs->TabBar()->count(), 4);
  EXPECT_EQ(f.tabs->TabBar()->tabText(1), QStringLiteral("页1"));
  EXPECT_EQ(f.Shown(), (std::vector<bool>{true, false, false, false}));
  const QRect t = f.tabs->TabBar()->tabRect(0);
  for (const auto& p : f.page) {
    EXPECT_EQ(p->inits, 1);
    EXPECT_EQ(p->parentWidget(), f.tabs.get());
    // The page starts one blank row below the tab and leaves two pixels free at the right and at
    // the bottom. With a tab bottom of b, the height is 256 - b, so the last page row is b + 2 +
    // 256 - b - 1 = 257 of 0..259.
    EXPECT_EQ(p->geometry(), QRect(t.x(), t.bottom() + 2, 400 - t.x() - 2, 260 - (t.bottom() + 1) - 3));
  }
  const QImage img = ui_test::Render(*f.tabs);
  ui_test::SaveArtefact(img, "page_tab_ctrl");
  EXPECT_EQ(ui_test::PixelName(img, 395, 3), "#e6e6e6");  // the background beside the tabs
}

TEST(PageTabTest, SeventeenthPageIsRefused) {
  CPageTabCtrl tabs;
  CPage p(0);
  // The same page is added every time: duplicates are accepted, and only the count sets the limit.
  for (int i = 0; i < CPageTabCtrl::MAX_PAGES; ++i) EXPECT_TRUE(tabs.AddPage("t", &p, 1));
  EXPECT_FALSE(tabs.AddPage("t", &p, 1));
  EXPECT_EQ(tabs.GetPageCount(), CPageTabCtrl::MAX_PAGES);
}

TEST(PageTabTest, SetActivePageSwitchesWithinRangeOnly) {
  Fixture f(4);
  struct Step {
    // SetActivePage returns the page that was current before, or -1 for an index out of range,
    // which changes nothing. The steps build on each other: {3, 0, 3} leaves page 0, {3, 3, 3}
    // selects the page already shown, and {1, 3, 1} leaves page 3.
    int index, returns, current;
  } steps[] = {{-1, -1, 0}, {4, -1, 0}, {0, 0, 0}, {3, 0, 3}, {3, 3, 3}, {1, 3, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.index);
    EXPECT_EQ(f.tabs->SetActivePage(s.index), s.returns);
    EXPECT_EQ(f.tabs->GetCurrentPage(), s.current);
    EXPECT_EQ(f.tabs->TabBar()->currentIndex(), s.current);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.page[i]->isVisible(), i == s.current) << i;
  }
}

TEST(PageTabTest, MouseClicksSwitchPagesAndKeysOnlyMoveTheHighlight) {
  Fixture f(4);
  QTabBar* bar = f.tabs->TabBar();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
  EXPECT_EQ(f.tabs->GetCurrentPage(), 2);
  EXPECT_EQ(f.Shown(), (std::vector<bool>{false, false, true, false}));
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());  // the shown tab
  EXPECT_EQ(f.Shown(), (std::vector<bool>{false, false, true, false}));
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_Right);
  // The bar's index and the control's page now differ, 3 against 2, so code that wants the page on
  // show must ask GetCurrentPage and not the tab bar.
  EXPECT_EQ(bar->currentIndex(), 3);
  EXPECT_EQ(f.tabs->GetCurrentPage(), 2);
  EXPECT_EQ(f.Shown(), (std::vector<bool>{false, false, true, false}));
}

TEST(PageTabTest, TheControlGoingFirstLeavesTheCallersPagesAlive) {
  Fixture f(2);
  // The pages are children of the control, and Qt deletes children with their parent. The control
  // must detach them first, or the unique_ptrs in page would delete them a second time.
  f.tabs.reset();
  for (const auto& p : f.page) EXPECT_EQ(p->parentWidget(), nullptr);
  // ...and pages going first leave the control working.
  Fixture g(3);
  // The slot of a deleted page keeps its index. Selecting 1 returns 0 and still becomes current,
  // as the next call shows by returning 1, and switching away must not touch the dead page.
  g.page[1].reset();
  EXPECT_EQ(g.tabs->SetActivePage(1), 0);
  EXPECT_EQ(g.tabs->SetActivePage(2), 1);
  EXPECT_TRUE(g.page[2]->isVisible());
}

}  // namespace
