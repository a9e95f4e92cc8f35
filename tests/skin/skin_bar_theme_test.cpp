// The command-bar look that skinned dialogs install.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "framework/command_bar_theme.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "skin/skin_bar_theme.h"
#include "skin/skin_dialog.h"
#include "tests/framework/support/ui_test.h"

using Look = CSkinBarTheme::ItemLook;
using ui_test::PixelName;

namespace {

TEST(SkinBarThemeTest, ItemLookByState) {
  struct Case {
    // Disabled overrides every other flag. Pressed or selected alone gives Hot, and the two
    // together give Down. An open item is Down without either, and a checked one turns from
    // Checked to Down once it is selected.
    bool enabled, selected, pressed, checked, open;
    Look look;
  } cases[] = {
      {true, false, false, false, false, Look::None},   {true, true, false, false, false, Look::Hot},
      {true, false, true, false, false, Look::Hot},     {true, true, true, false, false, Look::Down},
      {true, false, false, false, true, Look::Down},    {true, false, false, true, false, Look::Checked},
      {true, true, false, true, false, Look::Down},     {false, true, true, true, true, Look::None},
  };
  // The flags are streamed so that a failure names its row: 11000 is enabled and selected.
  for (const Case& c : cases)
    EXPECT_EQ(CSkinBarTheme::LookFor(c.enabled, c.selected, c.pressed, c.checked, c.open), c.look)
        << c.enabled << c.selected << c.pressed << c.checked << c.open;
}

TEST(SkinBarThemeTest, SkinnedDialogsDrawTheirBarsInTheTheme) {
  class CBarsDlg : public CSkinDialog {
   public:
    QMenuBar* menu = nullptr;
    QToolBar* tools = nullptr;

   protected:
    bool OnInitDialog() override {
      CSkinDialog::OnInitDialog();  // installs the theme; bars made afterwards use it
      static const std::vector<fw::MenuItem> items = {{0, 0, fw::G(u8"文件(&F)")}, {1, 57600, "New"}};
      static const std::vector<fw::ToolItem> buttons = {{57600, -1, "New\nNew", true}, {0}, {57601, -1, "Open\nOpen", true}};
      menu = CreateMenuBar(items);
      tools = CreateToolBar(buttons, QPixmap());
      auto* layout = new QVBoxLayout(this);
      layout->setMenuBar(menu);
      layout->addWidget(tools);
      // The stretch takes the spare height, so the tool bar keeps its own height at the top.
      layout->addStretch();
      resize(300, 160);
      return true;
    }
  } dlg;
  fw::ScriptedUi ui([](const std::string& w) { ADD_FAILURE() << w; });
  ui.ExpectDialog([&](fw::CDialog& d) {
    // A widget without a style of its own returns the application's, so a successful cast shows
    // that the theme reached this bar.
    EXPECT_NE(dynamic_cast<CSkinBarTheme*>(dlg.menu->style()), nullptr);
    EXPECT_NE(dynamic_cast<CSkinBarTheme*>(dlg.tools->style()), nullptr);
    const QImage bar = ui_test::Render(*dlg.tools);
    // All three samples lie near the right end, away from the buttons: a light top row, a darker
    // bottom row and the fill between them.
    EXPECT_EQ(PixelName(bar, bar.width() - 3, 0), "#f5f5f5");                 // docked frame, top
    EXPECT_EQ(PixelName(bar, bar.width() - 3, bar.height() - 1), "#c4c4c4");  // and bottom
    EXPECT_EQ(PixelName(bar, bar.width() - 3, bar.height() / 2), "#ededed");
    ui_test::SaveArtefact(ui_test::Render(d), "skin_bar_theme");
    // Ends the modal loop; DoModal below would not return without it.
    d.EndDialog(fw::IDOK);
  });
  dlg.DoModal();
}

}  // namespace
