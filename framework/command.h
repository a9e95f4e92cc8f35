// Command tables as plain data: what a command id runs and when its menu and toolbar
// items are enabled. A dialog binds its tables once, in its constructor:
//
//   const fw::Command<CMyDlg> kCommands[] = {
//       {57600, &CMyDlg::OnNewProject},                               // enabled: has a handler
//       {57603, &CMyDlg::OnSave, [](const CMyDlg& d) { return d.m_bModified != 0; }},
//       {57604},                                                      // no handler: disabled
//   };
//   SetCommands<CMyDlg>(kCommands);
#pragma once

#include <string>

namespace fw {

template <class D>
struct Command {
  int id = 0;
  void (D::*handler)() = nullptr;         // null: the command does nothing
  bool (*update)(const D&) = nullptr;     // null: enabled exactly when there is a handler
};

// What a control reports. Each fires for the user's actions only.
enum class Event {
  Clicked,    // a button pressed, a list clicked
  Changed,    // an edit's text changed by typing
  SelChange,  // a list's or combo box's selection changed
  DblClk,     // a list item double-clicked
  RClick,     // a list right-clicked
};

template <class D>
struct Notify {
  int id = 0;
  Event event = Event::Clicked;
  void (D::*handler)() = nullptr;
};

// A menu as a flat table, children following their popup one level deeper:
//   {0, 0, G(u8"文件(&F)")}, {1, 57600, G(u8"新建工程(&N)\tCtrl+N")}, {1, 0, ""}, ...
// id 0 with a label opens a popup; id 0 without one is a separator. Labels are GBK; the
// text after "\t" is shown beside the item and binds no key.
struct MenuItem {
  int depth = 0;
  int id = 0;
  std::string label;
};

// A toolbar button; id 0 is a separator. image indexes the toolbar's image strip (-1: none);
// text is "status prompt\ntooltip" (GBK) and the tooltip is also the caption when showText.
struct ToolItem {
  int id = 0;
  int image = -1;
  std::string text;
  bool showText = false;
};

}  // namespace fw
