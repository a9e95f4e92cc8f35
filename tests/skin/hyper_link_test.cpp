// The hyperlink opens the address its caller gave (the home link too: the skin reads no
// engine setting), through the desktop seam, and an empty address opens nothing.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/text.h"
#include "skin/hyper_link.h"
#include "tests/framework/support/ui_test.h"

namespace {

// Supplies ui, whose DesktopCalls list records what a link asked the desktop to open.
class HyperLinkTest : public ui_test::UiTest {};

TEST_F(HyperLinkTest, OpensTheAddressItsCallerGave) {
  struct Case {
    const char* name;
    // A factory, so each link is built inside the loop and owned there by a unique_ptr.
    std::function<CHyperLink*()> make;
    std::string text, url;
  };
  const Case cases[] = {
      {"home link", [] { return NewHomeLink("http://home.example/"); }, "Quilloruzoz", "http://home.example/"},
      {"home link, another address", [] { return NewHomeLink("https://other.example/q"); }, "Quilloruzoz",
       "https://other.example/q"},
      {"plain link",
       [] {
         auto* l = new CHyperLink;
         l->SetLink("help", "http://help.example/a.htm");
         return l;
       },
       "help", "http://help.example/a.htm"},
  };
  // Grows along with the recorded calls, which are not cleared between cases: after the second
  // case both lists hold two entries. A click that opened its address twice would therefore fail
  // too.
  std::vector<std::string> opened;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CHyperLink> link(c.make());
    EXPECT_EQ(link->Url(), c.url);
    EXPECT_EQ(link->toolTip(), fw::Qs(c.url));
    // Looks for the caption inside the text, so markup around it does not matter.
    EXPECT_NE(link->text().indexOf(fw::Qs(c.text)), -1) << link->text().toStdString();
    link->resize(120, 20);
    link->show();
    QTest::mouseClick(link.get(), Qt::LeftButton, Qt::NoModifier, link->rect().center());
    opened.push_back("url " + c.url);
    EXPECT_EQ(ui.DesktopCalls(), opened);
  }
}

TEST_F(HyperLinkTest, AnEmptyAddressOpensNothing) {
  CHyperLink link;
  link.SetLink("nowhere", "");
  // Follow is called directly, without a click; false reports that nothing was opened.
  EXPECT_FALSE(link.Follow());
  EXPECT_TRUE(ui.DesktopCalls().empty());
}

}  // namespace
