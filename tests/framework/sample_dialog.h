// A tiny dialog built on the framework the way every dialog of the programs is: controls
// by id, data exchange, a command table with update rules, notifications, bars.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <span>
#include <string>
#include <vector>

#include "framework/data_exchange.h"
#include "framework/dialog.h"
#include "framework/ids.h"
#include "framework/text.h"

// Gives tests a dialog whose behaviour can be read back from public fields. The constructor hands
// over the command and notification tables, and CreateControls builds the widgets under the same
// ids, so the ids tie the two together. Most handlers only count their calls; OnChangeName also
// sets modified, which the save rule reads, and OnSave clears it again. DoDataExchange pairs name,
// fix, saveFlag and size with their controls.
class CSampleDlg : public fw::CDialog {
 public:
  enum : int {
    kEditName = 6002, kCheckFix = 6061, kRadio0 = 6080, kRadio1 = 6081, kRadio2 = 6082, kEditSize = 6007,
    kList = 1001, kButtonApply = 1020, kCmdSave = 57603, kCmdOpen = 57601, kCmdSaveAs = 57604,
    kCmdSelectAll = 57642, kCmdExit = 32778,
  };

  CSampleDlg() {
    // The tables are static, built once and shared by all instances, so each rule takes the dialog
    // as a parameter instead of capturing it. kCmdSaveAs has neither handler nor rule and
    // kCmdSelectAll has only a rule, so neither has a counter below.
    static const fw::Command<CSampleDlg> commands[] = {
        {kCmdOpen, &CSampleDlg::OnOpen},
        {kCmdSave, &CSampleDlg::OnSave, [](const CSampleDlg& d) { return d.modified && !d.readOnly; }},
        {kCmdSaveAs},
        {kCmdSelectAll, nullptr, [](const CSampleDlg& d) { return d.listRows > 0; }},
        {kButtonApply, &CSampleDlg::OnApply},
        {kCmdExit, &CSampleDlg::OnExit},
    };
    static const fw::Notify<CSampleDlg> notifications[] = {
        {kEditName, fw::Event::Changed, &CSampleDlg::OnChangeName},
        {kCheckFix, fw::Event::Clicked, &CSampleDlg::OnClickFix},
        {kList, fw::Event::SelChange, &CSampleDlg::OnListSelChange},
    };
    SetCommands<CSampleDlg>(commands);
    SetNotifications<CSampleDlg>(notifications);
  }

  // The first number is the depth: an entry at 0 starts a top-level menu, and the entries at 1
  // after it belong to that menu.
  static const std::vector<fw::MenuItem>& Menu() {
    static const std::vector<fw::MenuItem> menu = {
        {0, 0, fw::G(u8"文件(&F)")},
        {1, kCmdOpen, fw::G(u8"打开工程(&O)...")},
        {1, kCmdSave, fw::G(u8"保存工程(&S)\tCtrl+S")},
        {1, kCmdSaveAs, fw::G(u8"另存工程...")},
        {1, 0, ""},
        {1, kCmdExit, fw::G(u8"退出(&E)\tCtrl+F4")},
        {0, 0, fw::G(u8"编辑(&E)")},
        {1, kCmdSelectAll, fw::G(u8"全选(&A)\tCtrl+A")},
    };
    return menu;
  }

  static const std::vector<fw::ToolItem>& Tools() {
    static const std::vector<fw::ToolItem> tools = {
        {kCmdOpen, 0, fw::G(u8"打开\n打开工程")},
        {kCmdSave, 1, fw::G(u8"保存\n保存工程"), true},
        {0},
        {kCmdSaveAs, 2, fw::G(u8"另存\n另存工程")},
    };
    return tools;
  }

  // Members exchanged with the controls.
  std::string name = fw::G(u8"未命名");
  int fix = 1;
  int saveFlag = 1;
  unsigned size = 64000;
  // State the update rules read.
  int modified = 0;
  // Nothing in this class writes it. While it is non-zero, saving stays disabled even when
  // modified is 1.
  int readOnly = 0;
  // The select-all rule reads this number, not the list widget: the three rows that CreateControls
  // adds leave it at 0 until a test sets it.
  int listRows = 0;
  // What ran.
  int opened = 0, saved = 0, applied = 0, nameChanges = 0, fixClicks = 0, selChanges = 0, exits = 0;

  // Both bars stay null until CreateControls has run.
  QMenuBar* menuBar = nullptr;
  QToolBar* toolBar = nullptr;

 protected:
  void CreateControls() override {
    setWindowTitle(QStringLiteral("Sample"));
    auto* layout = new QVBoxLayout(this);
    auto add = [&](int id, QWidget* w) {
      layout->addWidget(w);
      AddControl(id, w);
    };
    add(kEditName, new QLineEdit);
    add(kCheckFix, new QCheckBox(fw::Qs(fw::G(u8"文件需要整理"))));
    add(kRadio0, new QRadioButton(QStringLiteral("0")));
    add(kRadio1, new QRadioButton(QStringLiteral("1")));
    add(kRadio2, new QRadioButton(QStringLiteral("2")));
    add(kEditSize, new QLineEdit);
    auto* list = new QListWidget;
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    add(kList, list);
    add(kButtonApply, new QPushButton(QStringLiteral("Apply")));
    add(fw::IDOK, new QPushButton(QStringLiteral("OK")));
    add(fw::IDCANCEL, new QPushButton(QStringLiteral("Cancel")));
    menuBar = CreateMenuBar(Menu());
    layout->setMenuBar(menuBar);
    // 48 by 16 pixels is room for three 16-pixel squares, matching the picture numbers 0 to 2 in
    // Tools().
    QPixmap strip(48, 16);
    strip.fill(Qt::darkCyan);
    toolBar = CreateToolBar(Tools(), strip);
    // The edits and buttons are already in the layout, so index 0 puts the tool bar above them.
    layout->insertWidget(0, toolBar);
    AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_F4), kCmdExit);
  }

  void DoDataExchange(fw::DataExchange& dx) override {
    dx.Text(kEditName, name);
    dx.Check(kCheckFix, fix);
    dx.Radio({kRadio0, kRadio1, kRadio2}, saveFlag);
    dx.Number(kEditSize, size, 0, 10240000);
  }

  void OnOpen() { ++opened; }
  void OnSave() {
    ++saved;
    // Makes the save rule false again: a second save needs another name change first.
    modified = 0;
  }
  void OnApply() { ++applied; }
  void OnExit() {
    ++exits;
    // Ends with the same result as Cancel, so a caller tells the two apart only by exits.
    EndDialog(fw::IDCANCEL);
  }
  void OnChangeName() {
    ++nameChanges;
    modified = 1;
  }
  void OnClickFix() { ++fixClicks; }
  void OnListSelChange() { ++selChanges; }
};
