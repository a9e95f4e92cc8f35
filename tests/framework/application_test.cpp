// The start-up both programs share: their title, and dialogs on #EDEDED with black text
// while the rest of the system palette stays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "framework/application.h"
#include "framework/prompts.h"

namespace {

TEST(ProgramStart, SetsTheTitleAndTheDialogColours) {
  const QPalette before = QApplication::palette();
  const std::string title = fw::AppTitle();
  for (const char* program : {"QuilloJar", "QuGeterDlg"}) {
    fw::SetUpProgram(program);
    EXPECT_EQ(fw::AppTitle(), program);
    const QPalette pal = QApplication::palette();
    EXPECT_EQ(pal.color(QPalette::Window), QColor(0xED, 0xED, 0xED));
    EXPECT_EQ(pal.color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(pal.color(QPalette::Base), before.color(QPalette::Base));
    EXPECT_EQ(pal.color(QPalette::Highlight), before.color(QPalette::Highlight));
  }
  QApplication::setPalette(before);
  fw::SetAppTitle(title);
}

}  // namespace
