// The dialog base: controls known by numeric ids, data exchange, command and notification
// tables, command bars built from tables, modal runs.
//
// A derived dialog builds its controls in CreateControls (its "template"), registers each
// with AddControl(id, widget), binds its tables in its constructor, and overrides
// OnInitDialog / DoDataExchange / OnOK / OnCancel as needed.
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QPointer>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/command.h"

class QAbstractButton;
class QAction;
class QMenu;
class QMenuBar;
class QPixmap;
class QToolBar;

namespace fw {

class DataExchange;

class CDialog : public QDialog {
 public:
  explicit CDialog(QWidget* parent = nullptr);
  ~CDialog() override;

  // Modal run: creates the controls (once), runs OnInitDialog and waits for EndDialog.
  // Returns the EndDialog result (IDCANCEL when the window was closed otherwise).
  int DoModal();
  // Creates the dialog as a child window of parent (a page), creates its controls and
  // runs OnInitDialog. Returns false when it exists already.
  bool Create(QWidget* parent);
  void EndDialog(int result);
  bool IsEnded() const { return ended_; }

  // Controls by id. Registered widgets are owned by their Qt parents (the dialog or a layout).
  void AddControl(int id, QWidget* control);
  // Puts control at (x, y) of the dialog (or of parent) with the given size and registers it
  // under id (0: not registered); returns it.
  template <class W>
  W* PlaceItem(int id, W* control, int x, int y, int width, int height, QWidget* parent = nullptr) {
    PlaceWidget(id, control, x, y, width, height, parent);
    return control;
  }
  QWidget* GetDlgItem(int id) const;
  template <class W>
  W* Item(int id) const { return dynamic_cast<W*>(GetDlgItem(id)); }
  int GetDlgCtrlID(const QWidget* control) const;  // 0 when not registered

  // Setting a control from code never runs a notification handler.
  void SetDlgItemText(int id, std::string_view gbk);
  std::string GetDlgItemText(int id) const;
  void EnableDlgItem(int id, bool enable);
  void ShowDlgItem(int id, bool show);
  void CheckDlgButton(int id, int state);  // 0 unchecked, 1 checked, 2 indeterminate
  int IsDlgButtonChecked(int id) const;
  void SetWindowText(std::string_view gbk);
  std::string GetWindowText() const;

  // Data exchange: false when a control's value failed its check (already reported).
  bool UpdateData(bool save = true);

  // Commands: the handler for id (menus, toolbar, accelerators and buttons), then the
  // update rules. Returns false when the dialog has no such command.
  bool OnCommand(int id);
  bool IsCommandEnabled(int id) const;
  // Runs the update rules over every menu and toolbar item. Also runs when a menu opens,
  // after each command and after each notification of a user's change; call it when a
  // worker ends.
  void UpdateCommands();

  // Command bars from tables; items run OnCommand. The bars are children of the dialog.
  QMenuBar* CreateMenuBar(std::span<const MenuItem> menu);
  QToolBar* CreateToolBar(std::span<const ToolItem> items, const QPixmap& imageStrip, int imageSize = 16);
  // A popup at a screen point, through the prompts seam; runs the chosen command and
  // returns its id (0 when none was chosen).
  int TrackPopupMenu(std::span<const MenuItem> menu, QPoint screenPos);
  // A key that gives a command (an accelerator).
  void AddAccelerator(const QKeySequence& key, int id);

 protected:
  // Builds the controls; called once before the first OnInitDialog.
  virtual void CreateControls() {}
  // Base: loads the controls from the members (UpdateData(false)). Return value as the
  // window system's: true to let the framework give the focus.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(DataExchange& dx) {}
  // Base: UpdateData(true), then EndDialog(IDOK) when it succeeded.
  virtual void OnOK();
  // Base: EndDialog(IDCANCEL).
  virtual void OnCancel();
  // The window's close request (close box, Alt+F4, system menu). Base: OnCancel.
  virtual void OnClose();
  // The window goes away: called once at the end of each modal run. Base: nothing.
  virtual void OnDestroy() {}

  template <class D>
  void SetCommands(std::span<const Command<D>> table);
  template <class D>
  void SetNotifications(std::span<const Notify<D>> table);

  // Runs fn with notifications held back (for setting controls through Qt directly).
  void FromCode(const std::function<void()>& fn);

  // QDialog overrides that route to the handlers above.
  void accept() override;
  void reject() override;
  void done(int result) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void PlaceWidget(int id, QWidget* control, int x, int y, int width, int height, QWidget* parent);

  struct BoundCommand {
    int id;
    std::function<void()> handler;
    std::function<bool()> update;
  };
  struct BoundNotify {
    int id;
    Event event;
    std::function<void()> handler;
  };

  void EnsureControls();
  void Wire(int id, QWidget* control);
  void Fire(int id, Event event);
  void AddCommandAction(QAction* action, int id);
  void FillMenu(QWidget* menuOrBar, std::span<const MenuItem> items, std::size_t& pos, int depth);

  std::map<int, QPointer<QWidget>> items_;
  std::vector<BoundCommand> commands_;
  std::vector<BoundNotify> notifies_;
  std::vector<std::pair<int, QPointer<QAction>>> actions_;
  int fromCode_ = 0;
  bool controlsCreated_ = false;
  bool ended_ = false;
  bool ending_ = false;
  bool inExec_ = false;
  int result_ = 0;
};

template <class D>
void CDialog::SetCommands(std::span<const Command<D>> table) {
  D* self = static_cast<D*>(this);
  for (const Command<D>& c : table) {
    BoundCommand b{c.id, nullptr, nullptr};
    if (c.handler) b.handler = [self, h = c.handler] { (self->*h)(); };
    if (c.update) b.update = [self, u = c.update] { return u(*self); };
    commands_.push_back(std::move(b));
  }
}

template <class D>
void CDialog::SetNotifications(std::span<const Notify<D>> table) {
  D* self = static_cast<D*>(this);
  for (const Notify<D>& n : table)
    if (n.handler) notifies_.push_back({n.id, n.event, [self, h = n.handler] { (self->*h)(); }});
}

}  // namespace fw
