// Qt's own choosers behind the prompts seam: the open chooser's read-only box and the save
// chooser's default extension, answered by finding the chooser once it is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QPushButton>
#include <QFileDialog>
#include <QTimer>

#include "framework/prompts.h"
#include "tests/support/test_support.h"

namespace {

// Answers the next chooser that opens: act gets it, then it is accepted.
void AnswerChooser(const std::function<void(QFileDialog&)>& act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!chooser) return;
    timer->stop();
    timer->deleteLater();
    act(*chooser);
    QMetaObject::invokeMethod(chooser, "accept");
  });
  timer->start();
}

TEST(FileChoosersTest, OpenChooserReportsItsReadOnlyBox) {
  qt_test::TestHome home;
  const std::string file = home.Join("a.proj");
  qt_test::WriteAll(file, "x");
  for (const bool tick : {true, false}) {
    SCOPED_TRACE(tick);
    AnswerChooser([&](QFileDialog& chooser) {
      auto* box = chooser.findChild<QCheckBox*>();
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->isVisible());
      box->setChecked(tick);
      chooser.selectFile(QString::fromStdString(file));
    });
    bool readOnly = !tick;
    fw::FileRequest request;
    request.initialPath = home.Path();
    request.readOnly = &readOnly;
    EXPECT_EQ(fw::Prompts().OpenFiles(nullptr, request), std::vector<std::string>{file});
    EXPECT_EQ(readOnly, tick);
  }
}

TEST(FileChoosersTest, SaveChooserAddsTheDefaultExtension) {
  qt_test::TestHome home;
  AnswerChooser([&](QFileDialog& chooser) { chooser.selectFile(QString::fromStdString(home.Join("book"))); });
  fw::FileRequest request;
  request.initialPath = home.Path();
  request.filter = "Project (*.proj)|*.proj||";
  request.defaultExt = "proj";
  EXPECT_EQ(fw::Prompts().SaveFile(nullptr, request), std::optional<std::string>(home.Join("book.proj")));
}

// The colour chooser offers a default colour as a button of its own, which chooses it; without
// a default it has no such button.
TEST(ColorChooserTest, TheDefaultColourButtonChoosesTheDefault) {
  const QColor initial(0x10, 0x20, 0x30), offered(0xFF, 0xFF, 0xFF);
  for (const bool withDefault : {true, false}) {
    SCOPED_TRACE(withDefault);
    bool sawButton = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &sawButton] {
      auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      if (!chooser) return;
      timer->stop();
      timer->deleteLater();
      for (QPushButton* b : chooser->findChildren<QPushButton*>()) {
        if (b->text() != QString::fromUtf8(u8"默认颜色")) continue;
        sawButton = true;
        b->click();
        return;
      }
      QMetaObject::invokeMethod(chooser, "accept");
    });
    timer->start();
    const std::optional<QColor> chosen =
        fw::Prompts().ChooseColor(nullptr, initial, withDefault ? offered : QColor());
    EXPECT_EQ(sawButton, withDefault);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, withDefault ? offered : initial);
  }
}

}  // namespace
