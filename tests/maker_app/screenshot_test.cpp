// The main window with the sample project, rendered offscreen into a picture kept for
// people to look at (build/.../test-artefacts/quillojar_main_window.png).
#include <gtest/gtest.h>

#include <QLabel>
#include <cstdlib>

#include "book_engine/settings/settings_store.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/quillo_jar_dlg.h"
#include "tests/maker_app/quillo_jar_dlg_peer.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace book;

namespace {

class ScreenshotTest : public ui_test::UiTest {
 protected:
  qt_test::TestHome home;
};

TEST_F(ScreenshotTest, MainWindowWithTheSampleProject) {
  CSettingsStore store;
  store.ConfigIni = home.Join("QuConfig.ini");
  store.StateIni = home.Join("korrin.ini");
  g_pSettingsStore = &store;
  CQuilloJarDlg dlg;
  dlg.SetCommandLineProject(std::string(std::getenv("QUILLO_SOURCE_DIR")) + "/resources/sample/sample.proj");
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_EQ(Peer(dlg).m_list->GetItemCount(), 5);
    Peer(dlg).m_list->SelectRow(1, true);
    const QImage img = ui_test::Render(d);
    ui_test::SaveArtefact(img, "quillojar_main_window");
    EXPECT_EQ(img.size(), d.size());
  });
  dlg.DoModal();
  g_pSettingsStore = nullptr;
}

}  // namespace
