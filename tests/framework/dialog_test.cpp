// The dialog base driven the way tests drive every dialog: through the modal hook and the
// prompts seam, with the user's actions as input events.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "framework/prompts.h"
#include "tests/framework/sample_dialog.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

using qt_test::G;
using ui_test::Click;
using ui_test::TypeText;

namespace {

// The inherited ui is a queue of scripted answers. Each Expect call has to come before the code
// that uses it up, so a test queues its dialog step first and then calls DoModal, which runs the
// callback.
class DialogTest : public ui_test::UiTest {};

// Finds a command's action by the id kept in its data, searching submenus too because findChildren
// recurses. An action that opens a menu is passed over, since it is no command. Null means that
// the bar does not carry the id.
QAction* ActionOf(QWidget* bar, int id) {
  for (QAction* a : bar->findChildren<QAction*>())
    if (a->data().toInt() == id && !a->menu()) return a;
  return nullptr;
}

// Checks both directions of the data exchange: saveFlag 2 shows up as the third radio button, and
// clicking the first one brings 0 back into the member once OK has closed the dialog.
TEST_F(DialogTest, ModalRunLoadsControlsAndOkSavesThem) {
  CSampleDlg dlg;
  dlg.name = G(u8"第一卷");
  dlg.saveFlag = 2;
  ui.ExpectDialog([](fw::CDialog& d) {
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.GetDlgItemText(CSampleDlg::kEditName), G(u8"第一卷"));
    EXPECT_EQ(d.IsDlgButtonChecked(CSampleDlg::kRadio2), 1);
    EXPECT_EQ(d.IsDlgButtonChecked(CSampleDlg::kCheckFix), 1);
    EXPECT_EQ(d.GetDlgItemText(CSampleDlg::kEditSize), "64000");
    auto* edit = d.Item<QLineEdit>(CSampleDlg::kEditName);
    // With the loaded name selected, the typed text replaces it; otherwise both would end up in
    // the field.
    edit->selectAll();
    TypeText(edit, QStringLiteral("新书"));
    Click(d.GetDlgItem(CSampleDlg::kRadio0));
    Click(d.GetDlgItem(CSampleDlg::kCheckFix));
    Click(d.GetDlgItem(fw::IDOK));
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
  EXPECT_EQ(dlg.name, G(u8"新书"));
  EXPECT_EQ(dlg.saveFlag, 0);
  EXPECT_EQ(dlg.fix, 0);
  EXPECT_FALSE(dlg.isVisible());
}

// Each way out types into the name first, so an unchanged member proves that nothing was saved. In
// the fourth case the callback returns without ending the dialog, and DoModal still has to return
// IDCANCEL.
TEST_F(DialogTest, CancelEscapeAndCloseLeaveTheMembers) {
  enum How { kCancelButton, kEscape, kCloseBox, kScriptLeavesItOpen };
  for (How how : {kCancelButton, kEscape, kCloseBox, kScriptLeavesItOpen}) {
    SCOPED_TRACE(how);
    CSampleDlg dlg;
    ui.ExpectDialog([how](fw::CDialog& d) {
      auto* edit = d.Item<QLineEdit>(CSampleDlg::kEditName);
      TypeText(edit, QStringLiteral("x"));
      if (how == kCancelButton) Click(d.GetDlgItem(fw::IDCANCEL));
      if (how == kEscape) QTest::keyClick(edit, Qt::Key_Escape);
      if (how == kCloseBox) d.close();
    });
    EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
    EXPECT_EQ(dlg.name, fw::G(u8"未命名"));
  }
}

TEST_F(DialogTest, NotificationsFireForUserActionsOnly) {
  CSampleDlg dlg;
  ui.ExpectDialog([&](fw::CDialog& d) {
    auto* list = d.Item<QListWidget>(CSampleDlg::kList);
    // From code: nothing runs.
    d.SetDlgItemText(CSampleDlg::kEditName, G(u8"代码"));
    d.Item<QLineEdit>(CSampleDlg::kEditName)->setText(QStringLiteral("direct"));
    // Qt emits the same clicked signal for click() as for a mouse click, so a dialog that ran its
    // handlers straight from that signal would be caught here.
    d.CheckDlgButton(CSampleDlg::kCheckFix, 0);
    d.Item<QCheckBox>(CSampleDlg::kCheckFix)->click();
    d.Item<QPushButton>(CSampleDlg::kButtonApply)->click();
    list->setCurrentRow(2);
    d.UpdateData(false);
    EXPECT_EQ(dlg.nameChanges + dlg.fixClicks + dlg.applied + dlg.selChanges, 0);
    EXPECT_EQ(dlg.modified, 0);
    // From the user: each runs its handler once.
    TypeText(d.GetDlgItem(CSampleDlg::kEditName), QStringLiteral("a"));
    Click(d.GetDlgItem(CSampleDlg::kCheckFix));
    Click(d.GetDlgItem(CSampleDlg::kButtonApply));
    // Item rectangles are in viewport coordinates, so the click goes to the viewport. Row 2 was
    // made current above, hence a click on row 0 is a real change of selection.
    Click(list->viewport(), list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(dlg.nameChanges, 1);
    EXPECT_EQ(dlg.fixClicks, 1);
    EXPECT_EQ(dlg.applied, 1);
    EXPECT_EQ(dlg.selChanges, 1);
    EXPECT_EQ(dlg.modified, 1);
    d.EndDialog(fw::IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(DialogTest, NumberCheckReportsAndKeepsTheDialogOpen) {
  // The rows cover the edges: 10240000 is still accepted, even with spaces around it, while
  // 10240001 gets the range message. A minus sign, an empty field and a number too big for 32 bits
  // get the other message.
  struct Case {
    const char* typed;
    const char* message;  // null: accepted
    unsigned stored;
  } cases[] = {
      {"40000", nullptr, 40000},
      {" 10240000 ", nullptr, 10240000},
      {"10240001", "Please enter an integer between 0 and 10240000.", 64000},
      {"abc", "Please enter a positive integer.", 64000},
      {"", "Please enter a positive integer.", 64000},
      {"-5", "Please enter a positive integer.", 64000},
      {"99999999999", "Please enter a positive integer.", 64000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CSampleDlg dlg;
    ui.ExpectDialog([&](fw::CDialog& d) {
      d.SetDlgItemText(CSampleDlg::kEditSize, c.typed);
      Click(d.GetDlgItem(fw::IDOK));
      EXPECT_EQ(d.IsEnded(), c.message == nullptr);
      if (c.message) {
        // focusWidget() gives the child that last took focus within the dialog, so this check does
        // not depend on the window being active.
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(CSampleDlg::kEditSize));
        // A refused entry leaves the dialog open, so the script types a valid number and presses
        // OK again. That is why DoModal returns IDOK in every case and a refused one ends with
        // size 1.
        d.SetDlgItemText(CSampleDlg::kEditSize, "1");
        Click(d.GetDlgItem(fw::IDOK));
        EXPECT_TRUE(d.IsEnded());
      }
    });
    // Queued after the dialog step because steps are taken in order: the dialog opens first, and
    // the message box comes from the click on OK inside its callback.
    if (c.message) {
      ui.ExpectMessage([&](const fw::MessageRequest& r) {
        EXPECT_EQ(r.text, c.message);
        return fw::IDOK;
      });
    }
    EXPECT_EQ(dlg.DoModal(), fw::IDOK);
    EXPECT_EQ(dlg.size, c.message ? 1u : c.stored);
  }
}

// Uses a ScriptedUi of its own instead of the fixture's, so that the failures provoked here land
// in a vector and do not fail the test.
TEST(ScriptedUiTest, UnexpectedPromptsAndDialogsAndUntakenStepsFail) {
  std::vector<std::string> failures;
  {
    fw::ScriptedUi ui([&](const std::string& what) { failures.push_back(what); });
    EXPECT_EQ(fw::MessageBox(nullptr, G(u8"确定?"), "", fw::MB_YESNO), fw::IDCANCEL);
    CSampleDlg dlg;
    EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
    ui.ExpectFolder(std::string("/tmp"));
    // A call of the wrong kind does not use up the waiting step. The folder stays at the head, so
    // the message box below fails too, although two message answers are queued behind it.
    EXPECT_EQ(fw::Prompts().SaveFile(nullptr, {}), std::nullopt);  // wrong kind
    ui.ExpectMessage(fw::IDYES);
    ui.ExpectMessage(fw::IDNO);
    EXPECT_EQ(fw::MessageBox(nullptr, "a", "", fw::MB_YESNO), fw::IDCANCEL);  // folder still first
    // Desktop calls are recorded, never carried out.
    fw::Desktop().OpenUrl("http://127.0.0.1/x");
    fw::Desktop().StartProgram("prog", {"a b", "c"});
    EXPECT_EQ(ui.DesktopCalls(), (std::vector<std::string>{"url http://127.0.0.1/x", "start prog a b c"}));
  }
  // Four calls failed (message box, dialog, save chooser, second message box) and three steps were
  // left over (folder, yes, no), which makes seven. The leftovers are reported when ui goes out of
  // scope, so the count has to be taken after the block.
  ASSERT_EQ(failures.size(), 7u);
  EXPECT_NE(failures[0].find("unexpected message box"), std::string::npos);
  EXPECT_NE(failures[1].find("unexpected dialog"), std::string::npos);
  EXPECT_NE(failures[2].find("expected a folder chooser"), std::string::npos);
  EXPECT_NE(failures[4].find("never came"), std::string::npos);
  EXPECT_EQ(fw::SetPrompts(nullptr), nullptr);  // the real seams are back
  EXPECT_EQ(fw::ModalHook(), nullptr);
  EXPECT_EQ(fw::SetDesktop(nullptr), nullptr);
}

TEST_F(DialogTest, UpdateRulesEnableMenuAndToolbarItems) {
  CSampleDlg dlg;
  ui.ExpectDialog([&](fw::CDialog& d) {
    auto expectEnabled = [&](int id, bool enabled) {
      SCOPED_TRACE(id);
      QAction* m = ActionOf(dlg.menuBar, id);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->isEnabled(), enabled);
      // The toolbar may lack a command that the menu has; where both have it, they must agree.
      if (QAction* t = ActionOf(dlg.toolBar, id)) {
        EXPECT_EQ(t->isEnabled(), enabled);
      }
    };
    // Initially: a handler without a rule is enabled, no handler is disabled, rules decide.
    expectEnabled(CSampleDlg::kCmdOpen, true);
    expectEnabled(CSampleDlg::kCmdSaveAs, false);
    expectEnabled(CSampleDlg::kCmdSave, false);
    expectEnabled(CSampleDlg::kCmdSelectAll, false);
    // A user edit sets "modified"; the rules run after the command that follows.
    TypeText(d.GetDlgItem(CSampleDlg::kEditName), QStringLiteral("z"));
    // Any enabled command would do here; it is run only so that the rules are evaluated again
    // after the edit.
    d.OnCommand(CSampleDlg::kCmdOpen);
    expectEnabled(CSampleDlg::kCmdSave, true);
    // Clicking the toolbar's save runs the handler, which clears "modified".
    auto* saveButton = qobject_cast<QToolButton*>(dlg.toolBar->widgetForAction(ActionOf(dlg.toolBar, CSampleDlg::kCmdSave)));
    ASSERT_NE(saveButton, nullptr);
    EXPECT_EQ(saveButton->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    Click(saveButton);
    EXPECT_EQ(dlg.saved, 1);
    expectEnabled(CSampleDlg::kCmdSave, false);
    // A change made outside any command shows when the menu opens.
    dlg.listRows = 3;
    dlg.modified = 1;
    dlg.readOnly = 1;
    QMenu* edit = dlg.menuBar->actions().at(1)->menu();
    // Emitting the signal by hand runs the rules as opening the menu would, without a popup that
    // waits for input.
    emit edit->aboutToShow();
    expectEnabled(CSampleDlg::kCmdSelectAll, true);
    expectEnabled(CSampleDlg::kCmdSave, false);  // read-only wins
    // Or when the owner asks (a worker ended).
    dlg.readOnly = 0;
    d.UpdateCommands();
    expectEnabled(CSampleDlg::kCmdSave, true);
    d.EndDialog(fw::IDOK);
  });
  dlg.DoModal();
}

TEST_F(DialogTest, KeyTextsInLabelsBindNoKeysButAcceleratorsDo) {
  CSampleDlg dlg;
  ui.ExpectDialog([&](fw::CDialog& d) {
    QAction* save = ActionOf(dlg.menuBar, CSampleDlg::kCmdSave);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->shortcut().isEmpty());
    EXPECT_TRUE(save->text().endsWith(QStringLiteral("\tCtrl+S")));
    // Save has to be enabled before Ctrl+S is pressed; otherwise saved would stay 0 merely because
    // the command was disabled.
    dlg.modified = 1;
    d.UpdateCommands();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));  // keys reach the active window only
    QWidget* edit = d.GetDlgItem(CSampleDlg::kEditName);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dlg.saved, 0);
    QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(dlg.exits, 1);
    // DoModal also returns IDCANCEL for a dialog left open, so only this check shows that Ctrl+F4
    // really ended it.
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
}

TEST_F(DialogTest, PopupMenusGoThroughThePromptsAndRunEnabledCommandsOnly) {
  CSampleDlg dlg;
  ui.ExpectDialog([&](fw::CDialog& d) {
    const std::vector<fw::MenuItem> popup = {
        {0, CSampleDlg::kCmdOpen, "Open"},
        {0, 0, ""},
        {0, CSampleDlg::kCmdSaveAs, "Save as"},
    };
    ui.ExpectPopup([](QMenu& menu) {
      const QList<QAction*> items = menu.actions();
      EXPECT_EQ(items.size(), 3);
      EXPECT_TRUE(items[0]->isEnabled());
      EXPECT_TRUE(items[1]->isSeparator());
      EXPECT_FALSE(items[2]->isEnabled());
      return CSampleDlg::kCmdOpen;
    });
    EXPECT_EQ(d.TrackPopupMenu(popup, QPoint(10, 10)), CSampleDlg::kCmdOpen);
    EXPECT_EQ(dlg.opened, 1);
    ui.ExpectPopup([](QMenu&) { return CSampleDlg::kCmdSaveAs; });  // disabled: nothing runs
    ui.ExpectPopup([](QMenu&) { return 0; });                       // dismissed
    // The first call takes the disabled choice and the second the dismissal; opened stays at 1
    // through both.
    d.TrackPopupMenu(popup, QPoint(10, 10));
    EXPECT_EQ(d.TrackPopupMenu(popup, QPoint(10, 10)), 0);
    EXPECT_EQ(dlg.opened, 1);
    // A real menu triggers the chosen action before it hands its id back: still one run.
    ui.ExpectPopup([](QMenu& menu) {
      menu.actions()[0]->trigger();
      return CSampleDlg::kCmdOpen;
    });
    EXPECT_EQ(d.TrackPopupMenu(popup, QPoint(10, 10)), CSampleDlg::kCmdOpen);
    // One run was counted before, so 2 means that the trigger and the returned id together ran the
    // command once; 3 would mean twice.
    EXPECT_EQ(dlg.opened, 2);
    d.EndDialog(fw::IDOK);
  });
  dlg.DoModal();
}

// The input alternates label and patterns and ends with two bars. Labels are kept whole, even when
// they already show the pattern, and semicolons between patterns become spaces, as in
// "*.txt;*.htm" to "(*.txt *.htm)".
TEST(FilterTest, BarSeparatedFiltersBecomeQtFilters) {
  EXPECT_EQ(fw::QtFilter(G(u8"工程文件(*.proj)|*.proj|所有文件(*.*)|*.*||")).toStdString(),
            "工程文件(*.proj) (*.proj);;所有文件(*.*) (*.*)");
  EXPECT_EQ(fw::QtFilter("Text|*.txt;*.htm||").toStdString(), "Text (*.txt *.htm)");
  EXPECT_EQ(fw::QtFilter("").toStdString(), "");
}

}  // namespace

namespace {

TEST(RealModalLoopTest, EndDialogEndsANestedLoop) {
  // With a hook installed, DoModal would not enter its own event loop and the test would prove
  // nothing.
  ASSERT_EQ(fw::ModalHook(), nullptr);
  CSampleDlg dlg;
  // The timer has to be set before DoModal, which blocks until the dialog ends. It fires once the
  // nested loop runs, when the dialog is already visible.
  QTimer::singleShot(0, &dlg, [&] {
    EXPECT_TRUE(dlg.isVisible());
    dlg.EndDialog(fw::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
  EXPECT_FALSE(dlg.isVisible());
  CSampleDlg closed;
  QTimer::singleShot(0, &closed, [&] { closed.close(); });  // the close box
  EXPECT_EQ(closed.DoModal(), fw::IDCANCEL);
}

// A dialog holding a page (a child dialog): keys in the page reach the dialog.
class CHolderDlg : public fw::CDialog {
 public:
  // Held by value although the layout makes it a Qt child of the dialog. Members are destroyed
  // before the base class deletes its children, so the page has left its parent by then and is not
  // deleted twice.
  fw::CDialog page;

 protected:
  void CreateControls() override {
    auto* layout = new QVBoxLayout(this);
    page.Create(this);
    layout->addWidget(&page);
    auto* edit = new QLineEdit;
    (new QVBoxLayout(&page))->addWidget(edit);
    // The edit sits in the page but is registered with the holder, so GetDlgItem(100) on the outer
    // dialog finds it.
    AddControl(100, edit);
  }
};

// The page is a CDialog too and lies between the edit and the dialog, so it could take Escape as
// its own cancel. The two IsEnded checks tell the cases apart; the IDCANCEL result alone would
// not.
TEST_F(DialogTest, EscapeInAPageCancelsTheDialogAndLeavesThePage) {
  CHolderDlg dlg;
  ui.ExpectDialog([&](fw::CDialog& d) {
    QTest::keyClick(d.GetDlgItem(100), Qt::Key_Escape);
    EXPECT_TRUE(d.IsEnded());
    EXPECT_FALSE(dlg.page.IsEnded());
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
}

}  // namespace
