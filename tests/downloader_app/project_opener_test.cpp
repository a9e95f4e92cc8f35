// Opening a written project: through the desktop only when the desktop sees the file as a
// project and names a program for projects, else the e-book maker from the registry store.
// A stand-in xdg-mime on PATH gives the desktop's answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "downloader_app/project_opener.h"
#include "platform/registry/program_paths.h"
#include "platform/registry/registry.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using namespace dlapp;

namespace {

class ProjectOpenerTest : public ui_test::UiTest {
 protected:
  // xdg-mime answering "query default TYPE" with defaultApp and "query filetype FILE" with fileType.
  void FakeXdgMime(const std::string& defaultApp, const std::string& fileType) {
    const std::string bin = home.Join("bin");
    plat::fs::MakeDirs(bin);
    qt_test::WriteAll(bin + "/xdg-mime", "#!/bin/sh\n"
                                         "case \"$2\" in\n"
                                         "  default) [ -n '" + defaultApp + "' ] && echo '" + defaultApp + "' ;;\n"
                                         "  filetype) echo '" + fileType + "' ;;\n"
                                         "esac\nexit 0\n");
    ::chmod((bin + "/xdg-mime").c_str(), 0755);
  }

  qt_test::TestHome home;
  qt_test::ScopedEnv settings{"QUILLO_HOME", home.Join("settings")};
  qt_test::ScopedEnv path{"PATH", home.Join("bin") + ":/usr/bin:/bin"};
};

TEST_F(ProjectOpenerTest, TheDesktopOpensOnlyAFileItSeesAsAProject) {
  struct Case {
    const char* defaultApp;
    const char* fileType;
    bool throughDesktop;
  } cases[] = {
      {"quillojar.desktop", "application/x-quillo-project", true},
      // Without a desktop environment the type comes from the content: the maker is started.
      {"quillojar.desktop", "text/plain", false},
      {"", "application/x-quillo-project", false},
  };
  const std::string project = home.Join("book.proj");
  qt_test::WriteAll(project, "Quillo");
  plat::registry::SetString(plat::registry::kQuilloJarKey, "ExeCreateBookName", "/opt/quillo/QuilloJar");
  for (const Case& c : cases) {
    FakeXdgMime(c.defaultApp, c.fileType);
    EXPECT_TRUE(OpenProjectWithDesktop(project)) << c.defaultApp << " " << c.fileType;
    ASSERT_FALSE(ui.DesktopCalls().empty());
    EXPECT_EQ(ui.DesktopCalls().back(),
              c.throughDesktop ? "file " + project : "start /opt/quillo/QuilloJar " + project)
        << c.defaultApp << " " << c.fileType;
  }
}

}  // namespace
