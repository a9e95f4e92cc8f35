// The fixture of the main-window tests: a settings store in a private settings folder, a
// project writer, and a modal run of the window handed to a script.
#pragma once

#include <QTest>
#include <functional>
#include <string>

#include "book_engine/project_files/project_file.h"
#include "maker_app/quillo_jar_dlg.h"
#include "tests/maker_app/quillo_jar_dlg_peer.h"
#include "tests/maker_app/settings_home_fixture.h"

using namespace maker;

class MainWindowTest : public SettingsHomeTest {
 protected:
  // Runs script on the shown main window; returns the modal result.
  int Run(CQuilloJarDlg& dlg, const std::function<void(CQuilloJarDlg&)>& script) {
    ui.ExpectDialog([&](fw::CDialog& d) {
      // Keys reach the window's shortcuts once it is the active window.
      d.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
      script(dlg);
    });
    return dlg.DoModal();
  }

  // Writes a binary project file at path with these settings and chapters.
  static void WriteProjectFile(const std::string& path, const book::CBookSettings& s,
                               const book::ChapterList& chapters) {
    book::CProjectFile file;
    EXPECT_EQ(file.WriteProject(path, s, chapters), 1);
  }
};
