// Qt's own choosers and message box behind the prompts seam: the open chooser's read-only box,
// the save chooser's default extension, and Qt's texts in Chinese, answered by finding the
// dialog once it is shown.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTreeView>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <optional>

#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

namespace {

// Answers the next chooser that opens: act gets it, then it is accepted.
[[nodiscard]] ui_test::ModalAnswer AnswerChooser(std::function<void(QFileDialog&)> act) {
  return ui_test::AnswerModal<QFileDialog>("file chooser", std::move(act), "accept");
}

// Types the name into the chooser's name box, as a user would (selectFile takes effect only
// once the chooser has read its folder; before that the chooser refused the answer and stayed
// open).
void TypeFileName(QFileDialog& chooser, const std::string& path) {
  auto* name = chooser.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setText(QString::fromStdString(path));
}

// The texts of the dialog's buttons, sorted and joined by '|'.
std::string ButtonTexts(const QWidget& dialog) {
  QStringList texts;
  for (const QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons()) texts << b->text();
  texts.sort();
  return texts.join(u'|').toStdString();
}

QStringList LabelTexts(const QWidget& dialog) {
  QStringList texts;
  for (const QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
  return texts;
}

// The answering helper never waits for ever: a dialog that refuses its answer, or a modal
// dialog other than the one looked for, fails the test naming what never happened, and the
// dialog on top is ended so that the test goes on.
TEST(ModalAnswerTest, ADialogThatNeverComesOrNeverEndsFailsTheTest) {
  class Stubborn : public QDialog {
   public:
    void accept() override {}  // refuses the answer
  };
  struct Case {
    const char* name;
    bool lookForFileChooser;  // else for any dialog
    const char* failure;
  } cases[] = {
      {"refused answer", false, "the stubborn dialog was still open 200 ms after it was answered (accept)"},
      {"other dialog", true, "no stubborn dialog opened within 200 ms (on top: QDialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
          ui_test::ModalAnswer answer(
              "stubborn dialog",
              [&](QWidget* w) -> QDialog* {
                return c.lookForFileChooser ? qobject_cast<QFileDialog*>(w) : qobject_cast<QDialog*>(w);
              },
              [](QDialog&) {}, "accept", std::chrono::milliseconds(200));
          Stubborn dialog;
          result = dialog.exec();
        },
        c.failure);
    EXPECT_EQ(result, QDialog::Rejected);
  }
}

TEST(FileChoosersTest, OpenChooserReportsItsReadOnlyBox) {
  qt_test::TestHome home;
  const std::string file = home.Join("a.proj");
  qt_test::WriteAll(file, "x");
  for (const bool tick : {true, false}) {
    SCOPED_TRACE(tick);
    const auto answer = AnswerChooser([&](QFileDialog& chooser) {
      auto* box = chooser.findChild<QCheckBox*>();
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->isVisible());
      box->setChecked(tick);
      TypeFileName(chooser, file);
    });
    bool readOnly = !tick;
    fw::FileRequest request;
    request.initialPath = home.Path();
    request.readOnly = &readOnly;
    EXPECT_EQ(fw::Prompts().OpenFiles(nullptr, request), std::vector<std::string>{file});
    EXPECT_EQ(readOnly, tick);
  }
}

// A name typed without its extension gets the default one before the chooser looks for the
// file: a new name is taken at once; the name of an existing project asks before it is
// replaced, and the user's answer decides (no: the chooser stays open, then is cancelled).
TEST(FileChoosersTest, SaveChooserAddsTheDefaultExtensionBeforeAskingToReplace) {
  qt_test::TestHome home;
  qt_test::WriteAll(home.Join("Gui.proj"), "old");
  struct Case {
    const char* typed;
    QMessageBox::StandardButton answer;  // to the question, when one comes
    bool asked;
    std::optional<std::string> result;
  } cases[] = {
      {"book", QMessageBox::Yes, false, home.Join("book.proj")},
      {"Gui", QMessageBox::Yes, true, home.Join("Gui.proj")},
      {"Gui", QMessageBox::No, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typed << " " << c.answer);
    QStringList questions;
    std::optional<ui_test::ModalAnswer> question;
    if (c.asked)
      question.emplace(
          "question before replacing", [](QWidget* w) -> QDialog* { return qobject_cast<QMessageBox*>(w); },
          [&questions, answer = c.answer](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            questions << box.text();
            box.button(answer)->click();
            if (answer == QMessageBox::No)  // the chooser is still open: cancel it
              QTimer::singleShot(0, [] {
                if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) chooser->reject();
              });
          },
          nullptr);
    const auto chooserAnswer = AnswerChooser([&](QFileDialog& chooser) { TypeFileName(chooser, home.Join(c.typed)); });
    fw::FileRequest request;
    request.initialPath = home.Path();
    request.filter = "Project (*.proj)|*.proj||";
    request.defaultExt = "proj";
    EXPECT_EQ(fw::Prompts().SaveFile(nullptr, request), c.result);
    ASSERT_EQ(questions.size(), c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_TRUE(questions[0].contains(QStringLiteral("Gui.proj"))) << questions[0].toStdString();
    }
  }
  EXPECT_EQ(qt_test::ReadAll(home.Join("Gui.proj")), "old") << "the chooser writes nothing";
}

// Qt's choosers open where the windows propose, never in the working folder: a bare name and a
// request without a folder start in the default book folder, and while that folder is not
// there yet (before the first book) in the nearest folder above it, with the proposed name,
// making nothing (Qt would open the working folder in its place).
TEST(FileChoosersTest, ChoosersOpenAboveAProposedFolderThatIsNotThereYet) {
  ui_test::StartedFromATerminal started;
  fw::SetChooserFolder({});
  const QString above = QFileInfo(QString::fromStdString(started.BookFolder())).path();
  enum class Kind { Save, Open, Folder };
  struct Case {
    const char* name;
    Kind kind;
    const char* proposed;  // the request's initial path
    const char* typed;     // what the name box shows
  } cases[] = {
      {"save, a bare name", Kind::Save, "book.proj", "book.proj"},
      {"open, no folder", Kind::Open, "", ""},
      {"folder, no folder", Kind::Folder, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString folder, typed;
    const auto answer = ui_test::AnswerModal<QFileDialog>(
        "file chooser",
        [&](QFileDialog& chooser) {
          folder = chooser.directory().absolutePath();
          typed = chooser.findChild<QLineEdit*>("fileNameEdit")->text();
          if (c.kind == Kind::Save) ui_test::SaveArtefact(chooser.grab().toImage(), "framework_save_chooser_first_book");
        },
        "reject");
    fw::FileRequest request;
    request.initialPath = c.proposed;
    switch (c.kind) {
      case Kind::Save: EXPECT_FALSE(fw::SaveFile(nullptr, request)); break;
      case Kind::Open: EXPECT_TRUE(fw::OpenFiles(nullptr, request).empty()); break;
      case Kind::Folder: EXPECT_FALSE(fw::ChooseFolder(nullptr, request)); break;
    }
    EXPECT_EQ(folder.toStdString(), above.toStdString());
    EXPECT_EQ(typed.toStdString(), c.typed);
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(started.BookFolder()))) << "proposing makes nothing";
}

// The colour chooser offers a default colour as a button of its own, which chooses it; without
// a default it has no such button.
TEST(ColorChooserTest, TheDefaultColourButtonChoosesTheDefault) {
  const QColor initial(0x10, 0x20, 0x30), offered(0xFF, 0xFF, 0xFF);
  for (const bool withDefault : {true, false}) {
    SCOPED_TRACE(withDefault);
    bool sawButton = false;
    const auto answer = ui_test::AnswerModal<QColorDialog>(
        "colour chooser",
        [&sawButton](QColorDialog& chooser) {
          for (QPushButton* b : chooser.findChildren<QPushButton*>()) {
            if (b->text() != QString::fromUtf8(u8"默认颜色")) continue;
            sawButton = true;
            b->click();
            return;
          }
          chooser.accept();
        },
        nullptr);
    const std::optional<QColor> chosen =
        fw::Prompts().ChooseColor(nullptr, initial, withDefault ? offered : QColor());
    EXPECT_EQ(sawButton, withDefault);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, withDefault ? offered : initial);
  }
}

// The message box's standard buttons speak Chinese, as the rest of the programs does.
TEST(QtTextsTest, MessageBoxButtonsAreChinese) {
  std::string buttons;
  const auto answer = ui_test::AnswerModal<QMessageBox>(
      "message box",
      [&](QMessageBox& box) {
        buttons = ButtonTexts(box);
        ui_test::SaveArtefact(box.grab().toImage(), "framework_message_box_zh");
      },
      "reject");
  EXPECT_EQ(fw::MessageBox(nullptr, fw::G(u8"是否保存对工程的修改?"), fw::G(u8"Quillo ruzoz"),
                           fw::MB_YESNOCANCEL | fw::MB_ICONQUESTION),
            fw::IDCANCEL);
  EXPECT_EQ(buttons, "取消|否(&N)|是(&Y)");
}

// Enter in Qt's message box presses the button the style names as its default, so that a
// question guarding another's save can make Enter keep it; a style that names none, or one
// the box lacks, leaves it on the first button.
TEST(MessageBoxTest, EnterPressesTheNamedDefaultButton) {
  struct Case {
    const char* name;
    unsigned style;
    int enter;  // the answer Enter gives
  } cases[] = {
      {"yes/no", fw::MB_YESNO, fw::IDYES},
      {"yes/no, second", fw::MB_YESNO | fw::MB_DEFBUTTON2, fw::IDNO},
      {"yes/no, third: none such", fw::MB_YESNO | fw::MB_DEFBUTTON3, fw::IDYES},
      {"yes/no/cancel, second", fw::MB_YESNOCANCEL | fw::MB_DEFBUTTON2, fw::IDNO},
      {"yes/no/cancel, third", fw::MB_YESNOCANCEL | fw::MB_DEFBUTTON3, fw::IDCANCEL},
      {"ok/cancel, second", fw::MB_OKCANCEL | fw::MB_DEFBUTTON2, fw::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fw::DefaultAnswer(c.style), c.enter);
    const auto answer = ui_test::AnswerModal<QMessageBox>(
        "message box",
        [](QMessageBox& box) {
          // The key goes where the user's would: to the box's focused button, if any.
          QWidget* focused = box.focusWidget();
          QTest::keyClick(focused ? focused : &box, Qt::Key_Return);
        },
        nullptr);
    EXPECT_EQ(fw::MessageBox(nullptr, fw::G(u8"要覆盖它吗?"), "", c.style | fw::MB_ICONWARNING), c.enter);
  }
}

// The choosers are Qt's own (the desktop's would follow the desktop's language): their title,
// labels and buttons are Chinese when the caller gives no title.
TEST(QtTextsTest, ChoosersAreChinese) {
  qt_test::TestHome home;
  struct Case {
    bool save;
    std::string title;
    std::string buttons;
  } cases[] = {{true, "另存为", "保存(&S)|取消"}, {false, "打开", "取消|打开(&O)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save);
    std::string title, buttons;
    QStringList labels;
    const auto answer = ui_test::AnswerModal<QFileDialog>(
        c.save ? "save chooser" : "open chooser",
        [&](QFileDialog& chooser) {
          title = chooser.windowTitle().toStdString();
          buttons = ButtonTexts(chooser);
          labels = LabelTexts(chooser);
          ui_test::SaveArtefact(chooser.grab().toImage(), c.save ? "framework_save_chooser_zh" : "framework_open_chooser_zh");
        },
        "reject");
    fw::FileRequest request;
    request.initialPath = home.Path();
    request.filter = fw::G(u8"工程文件(*.proj)|*.proj||");
    if (c.save) {
      EXPECT_FALSE(fw::Prompts().SaveFile(nullptr, request));
    } else {
      EXPECT_TRUE(fw::Prompts().OpenFiles(nullptr, request).empty());
    }
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_TRUE(labels.contains(QStringLiteral("查找范围："))) << labels.join(u'|').toStdString();
  }
}

// What the chooser's file list and type line show, whatever the system's locale (the tests
// run under C.UTF-8, where Qt's list wrote "Folder", "92 bytes" and "17 Dec"): sizes, types
// and dates in Chinese, and each file type once, as the caller wrote it.
TEST(QtTextsTest, ChoosersListFilesInChinese) {
  qt_test::TestHome home;
  qt_test::WriteAll(home.Join("a.txt"), std::string(92, 'x'));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.Join("sub"))));
  QStringList rows, types, headers;
  const auto answer = ui_test::AnswerModal<QFileDialog>(
      "file chooser",
      [&](QFileDialog& chooser) {
        auto* view = chooser.findChild<QTreeView*>("treeView");
        ASSERT_NE(view, nullptr);
        chooser.setViewMode(QFileDialog::Detail);
        QAbstractItemModel* list = view->model();
        const QModelIndex root = view->rootIndex();
        ASSERT_TRUE(ui_test::WaitUntil([&] {
          if (list->rowCount(root) != 2) return false;
          for (int row = 0; row < 2; ++row)  // the sizes and types come after the names
            if (list->index(row, 2, root).data().toString().isEmpty()) return false;
          return true;
        })) << "the chooser never listed the folder's two entries with their types";
        // The size, type and date columns are as wide as the texts they show ("纯文本文档" and
        // the date were cut at the default size), and the list needs no scrolling sideways.
        QHeaderView* header = view->header();
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        QString cut;
        auto allFit = [&] {
          cut.clear();
          for (int column = 1; column <= 3; ++column)
            for (int row = 0; row < list->rowCount(root); ++row) {
              const QString text = list->index(row, column, root).data().toString();
              const int need = view->fontMetrics().horizontalAdvance(text) + margins;
              if (need > header->sectionSize(column))
                cut += QStringLiteral("'%1' needs %2 of %3; ").arg(text).arg(need).arg(header->sectionSize(column));
            }
          return cut.isEmpty() && header->length() <= view->viewport()->width();
        };
        EXPECT_TRUE(ui_test::WaitUntil(allFit))
            << "the columns never fitted their texts: " << cut.toStdString() << " list " << header->length() << " of "
            << view->viewport()->width();
        for (int row = 0; row < list->rowCount(root); ++row) {
          QStringList cells;
          for (int column = 0; column < list->columnCount(root); ++column)
            cells << list->index(row, column, root).data().toString();
          rows << cells.join(u'|');
        }
        for (int column = 0; column < list->columnCount(root); ++column)
          headers << list->headerData(column, Qt::Horizontal).toString();
        auto* typeLine = chooser.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(typeLine, nullptr);
        for (int i = 0; i < typeLine->count(); ++i) types << typeLine->itemText(i);
        ui_test::SaveArtefact(chooser.grab().toImage(), "framework_open_chooser_list_zh");
      },
      "reject");
  fw::FileRequest request;
  request.initialPath = home.Path();
  request.filter = fw::G(u8"文本文件(*.txt)|*.txt|工程文件(*.proj)|*.proj|文本及HTML文件|*.htm;*.txt|All File(*.*)|*.*||");
  EXPECT_TRUE(fw::Prompts().OpenFiles(nullptr, request).empty());

  ASSERT_EQ(rows.size(), 2) << rows.join(u'\n').toStdString();
  rows.sort();
  const QDate today = QDate::currentDate();
  const QString date = QLocale(QLocale::Chinese, QLocale::China).toString(today, QLocale::ShortFormat);
  EXPECT_TRUE(rows[0].startsWith(QString::fromUtf8(u8"a.txt|92 字节|"))) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].startsWith(QString::fromUtf8(u8"sub||文件夹|"))) << rows[1].toStdString();
  for (const QString& row : rows) {
    EXPECT_TRUE(row.section(u'|', 3).startsWith(date)) << row.toStdString() << " is not of " << date.toStdString();
    // No English word beside the name: a type, size or date in the system's English.
    EXPECT_FALSE(row.section(u'|', 1).contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
        << row.toStdString();
  }
  EXPECT_FALSE(headers.join(u'|').contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
      << headers.join(u'|').toStdString();
  EXPECT_EQ(types.join(u'|'), QString::fromUtf8(u8"文本文件(*.txt)|工程文件(*.proj)|文本及HTML文件|All File(*.*)"));
}

}  // namespace
