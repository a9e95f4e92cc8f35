/*
 * Runs dialogs whose controls, commands and notifications are looked up by number. A control's Qt
 * signal goes through Wire to Fire, which calls the bound notification handlers or, for a button
 * click nobody handled, passes the id to OnCommand; menus, toolbars and accelerators reach
 * OnCommand directly. OnCommand searches the command table first and falls back to OnOK and
 * OnCancel, and these finish in EndDialog, as do Qt's own accept, reject and done. Changes made by
 * code raise the fromCode_ counter, which keeps Fire silent. After commands and notifications,
 * UpdateCommands sets the enabled state of the bar items again.
 */
#include "framework/dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "framework/application.h"
#include "framework/command_bar_theme.h"
#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/modal_hook.h"
#include "framework/prompts.h"
#include "framework/text.h"

namespace fw {
namespace {

// Not owned here: whoever sets a hook keeps it alive until it is replaced. Null means DoModal uses
// Qt's exec().
IModalHook* g_hook = nullptr;

// The label shown for a command item: the tooltip part of "prompt\ntip".
QString TipOf(const std::string& text) {
  const QString t = Qs(text);
  // "Open\nOpen a file" has its break at 4, so the text from 5 on, "Open a file", is used. Without
  // a break the whole text serves as the tip.
  const qsizetype nl = t.indexOf(u'\n');
  return nl < 0 ? t : t.mid(nl + 1);
}

}  // namespace

// Handing back the previous hook lets a caller put it back afterwards, so that replacements can
// nest.
IModalHook* SetModalHook(IModalHook* hook) {
  IModalHook* old = g_hook;
  g_hook = hook;
  return old;
}

IModalHook* ModalHook() { return g_hook; }

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

CDialog::~CDialog() = default;

void CDialog::EnsureControls() {
  if (controlsCreated_) return;
  // Set before CreateControls runs, so that a nested call from there does not build the controls a
  // second time.
  controlsCreated_ = true;
  CreateControls();
}

int CDialog::DoModal() {
  EnsureControls();
  ended_ = false;
  // Preset so that a run which stops without EndDialog, for example because the window was merely
  // hidden, still reports a cancel.
  result_ = IDCANCEL;
  OnInitDialog();
  if (!ended_) {  // OnInitDialog may end the dialog at once
    if (IModalHook* hook = ModalHook()) {
      show();
      activateWindow();
      hook->RunModal(*this);
      // A hook may return without ending the dialog. Ending it here hides the window and leaves
      // ended_ true, as after a normal run.
      if (!ended_) EndDialog(IDCANCEL);
    } else {
      inExec_ = true;
      exec();
      inExec_ = false;
    }
  }
  // Reached on each path, also when OnInitDialog ended the dialog before it was shown, so cleanup
  // in OnDestroy must not rely on the window having appeared.
  OnDestroy();
  return result_;
}

bool CDialog::Create(QWidget* parent) {
  // Controls exist after an earlier Create or DoModal, so a dialog that has run modally cannot
  // become a page later.
  if (controlsCreated_) return false;
  // Qt::Widget takes away the dialog's window flag. With a parent given, isWindow() is then false,
  // which is how keyPressEvent and closeEvent recognise a page.
  setParent(parent, Qt::Widget);
  EnsureControls();
  OnInitDialog();
  return true;
}

void CDialog::EndDialog(int result) {
  // The result and both flags are set before QDialog::done, because that call hides the window and
  // emits finished signals, and code run from there may already ask IsEnded. ending_ lets done and
  // closeEvent pass straight through meanwhile instead of starting a second end.
  result_ = result;
  ended_ = true;
  ending_ = true;
  QDialog::done(result);
  ending_ = false;
}

void CDialog::done(int result) {
  // Qt's own paths (a button box, say) end the dialog through EndDialog too.
  if (ending_)
    QDialog::done(result);
  else
    EndDialog(result);
}

void CDialog::accept() { OnOK(); }
void CDialog::reject() { OnCancel(); }

void CDialog::closeEvent(QCloseEvent* event) {
  // A close during or after the end, or of a page, is simply accepted. Otherwise the event is
  // refused and OnClose decides: the window goes away if that leads to EndDialog and stays open if
  // an override declines.
  if (ending_ || ended_ || !isWindow()) {
    event->accept();
    return;
  }
  event->ignore();
  OnClose();
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  if (!isWindow()) {
    // A page: Enter and Esc belong to the dialog that holds it.
    event->ignore();
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers() == Qt::NoModifier) {
    // The focused push button, else the default one, else OK.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    // A disabled focused button does not swallow Enter; the search goes on to the default button.
    if (focused && focused->isEnabled()) {
      focused->click();
      return;
    }
    for (QPushButton* b : findChildren<QPushButton*>()) {
      if (b->isDefault() && b->isVisible() && b->isEnabled()) {
        b->click();
        return;
      }
    }
    // Goes through OnCommand rather than OnOK, so that a table entry for IDOK takes precedence.
    OnCommand(IDOK);
    return;
  }
  // Esc ends up here: QDialog answers it with reject(), which is overridden to call OnCancel.
  QDialog::keyPressEvent(event);
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  UpdateCommands();
  return true;
}

void CDialog::OnOK() {
  // When a value fails its check the dialog stays open and the user can correct it.
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnClose() { OnCancel(); }

void CDialog::FromCode(const std::function<void()>& fn) {
  // A counter, not a flag, because calls nest: UpdateData raises it to 1, a SetDlgItemText inside
  // DoDataExchange raises it to 2, and leaving that inner call must not let notifications through
  // yet. The destructor of Leave lowers it even when fn throws.
  ++fromCode_;
  struct Leave {
    int& n;
    ~Leave() { --n; }
  } leave{fromCode_};
  fn();
}

// ---- controls by id ----

void CDialog::AddControl(int id, QWidget* control) {
  if (!control) return;
  // Registering a second widget under an id replaces the entry in the map, but the first one stays
  // wired and still fires that id.
  items_[id] = control;
  Wire(id, control);
}

void CDialog::PlaceWidget(int id, QWidget* control, int x, int y, int width, int height, QWidget* parent) {
  // Comes before setGeometry because the position is relative to the parent. Changing the parent
  // also hides the widget, so a control placed in a dialog already on screen needs its own show().
  control->setParent(parent ? parent : this);
  control->setGeometry(x, y, width, height);
  if (id) AddControl(id, control);
}

QWidget* CDialog::GetDlgItem(int id) const {
  auto it = items_.find(id);
  // The map holds QPointers, so a control that Qt has deleted reads as null here, the same as an
  // unknown id.
  return it == items_.end() ? nullptr : it->second.data();
}

int CDialog::GetDlgCtrlID(const QWidget* control) const {
  for (const auto& [id, w] : items_)
    if (w == control) return id;
  return 0;
}

void CDialog::Wire(int id, QWidget* w) {
  // The class of the widget selects which signals count. textEdited, activated and clicked are not
  // emitted for a text or index set by code, but textChanged of the multi-line edits is, which is
  // why setters must run inside FromCode. Other widgets, such as labels and group boxes, are
  // registered without notifications.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    connect(b, &QAbstractButton::clicked, this, [this, id] { Fire(id, Event::Clicked); });
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    connect(e, &QLineEdit::textEdited, this, [this, id] { Fire(id, Event::Changed); });
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    connect(p, &QPlainTextEdit::textChanged, this, [this, id] { Fire(id, Event::Changed); });
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    connect(t, &QTextEdit::textChanged, this, [this, id] { Fire(id, Event::Changed); });
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    connect(c, &QComboBox::activated, this, [this, id] { Fire(id, Event::SelChange); });
    // The inner edit exists only while the combo box is editable, so make it editable before
    // registering it.
    if (QLineEdit* le = c->lineEdit())
      connect(le, &QLineEdit::textEdited, this, [this, id] { Fire(id, Event::Changed); });
  } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
    // Give a view its model before AddControl: setModel installs a new selection model, and one
    // installed later is not connected here.
    if (QItemSelectionModel* sel = v->selectionModel())
      connect(sel, &QItemSelectionModel::selectionChanged, this, [this, id] { Fire(id, Event::SelChange); });
    connect(v, &QAbstractItemView::clicked, this, [this, id] { Fire(id, Event::Clicked); });
    connect(v, &QAbstractItemView::doubleClicked, this, [this, id] { Fire(id, Event::DblClk); });
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(v, &QWidget::customContextMenuRequested, this, [this, id] { Fire(id, Event::RClick); });
  }
}

void CDialog::Fire(int id, Event event) {
  // Notifications are for the user's actions only: never while code sets a control.
  if (fromCode_ > 0 || !InUserInput()) return;
  bool handled = false;
  // All matching entries run, in table order. A handler must not call SetNotifications, since
  // growing the vector would invalidate this loop.
  for (const BoundNotify& n : notifies_) {
    if (n.id == id && n.event == event) {
      n.handler();
      handled = true;
    }
  }
  // A bound Clicked handler therefore replaces the command of the same id; it does not run in
  // addition to it.
  if (!handled && event == Event::Clicked && qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
    OnCommand(id);  // runs the update rules itself
    return;
  }
  // The stand-in for the idle update: whatever the user changed (an edit's text, the list's
  // selection, a double-click and what its handler did) may be what an update rule reads.
  UpdateCommands();
}

void CDialog::SetDlgItemText(int id, std::string_view gbk) {
  QWidget* w = GetDlgItem(id);
  if (!w) return;
  const QString text = Qs(gbk);
  FromCode([&] {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w)) t->setPlainText(text);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
      // An editable box takes any text. In a fixed list, a text without a matching item gives
      // index -1, which clears the selection.
      if (c->isEditable()) c->setEditText(text);
      else c->setCurrentIndex(c->findText(text));
    } else w->setWindowTitle(text);
  });
}

std::string CDialog::GetDlgItemText(int id) const {
  QWidget* w = GetDlgItem(id);
  if (!w) return {};
  if (auto* e = qobject_cast<QLineEdit*>(w)) return Gbk(e->text());
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return Gbk(p->toPlainText());
  if (auto* t = qobject_cast<QTextEdit*>(w)) return Gbk(t->toPlainText());
  if (auto* l = qobject_cast<QLabel*>(w)) return Gbk(l->text());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return Gbk(b->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return Gbk(g->title());
  if (auto* c = qobject_cast<QComboBox*>(w)) return Gbk(c->currentText());
  return Gbk(w->windowTitle());
}

void CDialog::EnableDlgItem(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

void CDialog::ShowDlgItem(int id, bool show) {
  if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
}

void CDialog::CheckDlgButton(int id, int state) {
  auto* b = Item<QAbstractButton>(id);
  if (!b) return;
  FromCode([&] {
    // State 2 needs a check box; on other buttons it counts as checked. The tristate mode stays on
    // afterwards, so the user can then click through the third state too.
    if (auto* c = qobject_cast<QCheckBox*>(b); c && state == 2) {
      c->setTristate(true);
      c->setCheckState(Qt::PartiallyChecked);
    } else {
      b->setChecked(state != 0);
    }
  });
}

int CDialog::IsDlgButtonChecked(int id) const {
  auto* b = Item<QAbstractButton>(id);
  if (!b) return 0;
  if (auto* c = qobject_cast<QCheckBox*>(b); c && c->checkState() == Qt::PartiallyChecked) return 2;
  return b->isChecked() ? 1 : 0;
}

void CDialog::SetWindowText(std::string_view gbk) {
  setWindowTitle(Qs(gbk));
  update();
}

std::string CDialog::GetWindowText() const { return Gbk(windowTitle()); }

bool CDialog::UpdateData(bool save) {
  DataExchange dx(*this, save);
  // Held back in both directions, since an exchange routine may set controls while it saves as
  // well as while it loads.
  FromCode([&] { DoDataExchange(dx); });
  return !dx.Failed();
}

// ---- commands ----

bool CDialog::OnCommand(int id) {
  // The first entry with the id wins, and later duplicates are ignored. The update rule is not
  // consulted here; TrackPopupMenu asks IsCommandEnabled itself beforehand.
  for (const BoundCommand& c : commands_) {
    if (c.id != id) continue;
    // An entry without a handler still counts as found, so listing IDOK or IDCANCEL that way
    // switches off the default below.
    if (c.handler) c.handler();
    UpdateCommands();
    return true;
  }
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

bool CDialog::IsCommandEnabled(int id) const {
  for (const BoundCommand& c : commands_) {
    if (c.id != id) continue;
    // The rule alone decides when there is one; otherwise having a handler is enough. An id
    // missing from the table is disabled, even IDOK and IDCANCEL.
    if (c.update) return c.update();
    return static_cast<bool>(c.handler);
  }
  return false;
}

void CDialog::UpdateCommands() {
  // Actions die with their menu, as those of each TrackPopupMenu call do. Their entries must go
  // before the loop below dereferences the pointers.
  std::erase_if(actions_, [](const auto& a) { return a.second.isNull(); });
  for (const auto& [id, action] : actions_) action->setEnabled(IsCommandEnabled(id));
}

void CDialog::AddCommandAction(QAction* action, int id) {
  action->setData(id);
  actions_.emplace_back(id, action);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
}

void CDialog::FillMenu(QWidget* target, std::span<const MenuItem> items, std::size_t& pos, int depth) {
  auto* bar = qobject_cast<QMenuBar*>(target);
  auto* menu = qobject_cast<QMenu*>(target);
  // The table is a flat list in reading order, and pos is shared by all levels of the recursion.
  // With depths 0, 1, 1, 0 the first item opens a submenu, the nested call consumes items 1 and 2,
  // and this loop goes on at item 3.
  while (pos < items.size() && items[pos].depth == depth) {
    const MenuItem& item = items[pos++];
    if (item.id == 0 && item.label.empty()) {
      if (bar) bar->addSeparator();
      else menu->addSeparator();
    } else if (item.id == 0) {
      QMenu* sub = bar ? bar->addMenu(Qs(item.label)) : menu->addMenu(Qs(item.label));
      ApplyCommandBarTheme(sub);
      connect(sub, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
      FillMenu(sub, items, pos, depth + 1);
    } else {
      // The text after "\t" is shown in the key column only; no shortcut is bound.
      QAction* a = bar ? bar->addAction(Qs(item.label)) : menu->addAction(Qs(item.label));
      a->setShortcut(QKeySequence());
      AddCommandAction(a, item.id);
    }
    while (pos < items.size() && items[pos].depth > depth) ++pos;  // malformed nesting: skip
  }
}

QMenuBar* CDialog::CreateMenuBar(std::span<const MenuItem> menu) {
  auto* bar = new QMenuBar(this);
  ApplyCommandBarTheme(bar);
  std::size_t pos = 0;
  // FillMenu returns early when the depth drops below its starting depth, as in a table that
  // begins at 1 and goes on at 0. Starting again at the new depth keeps the remaining items, and
  // each call consumes at least one, so the loop ends.
  while (pos < menu.size()) {
    const int depth = menu[pos].depth;
    FillMenu(bar, menu, pos, depth);
  }
  UpdateCommands();
  return bar;
}

QToolBar* CDialog::CreateToolBar(std::span<const ToolItem> items, const QPixmap& strip, int size) {
  auto* bar = new QToolBar(this);
  ApplyCommandBarTheme(bar);
  bar->setIconSize(QSize(size, size));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const ToolItem& item : items) {
    if (item.id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* a = bar->addAction(TipOf(item.text));
    // The strip is a row of square images. With size 16, image 2 is cut from x = 32 and needs a
    // strip at least 48 wide; an image beyond the end leaves the button without an icon.
    if (item.image >= 0 && !strip.isNull() && (item.image + 1) * size <= strip.width())
      a->setIcon(QIcon(strip.copy(item.image * size, 0, size, std::min(size, strip.height()))));
    a->setToolTip(TipOf(item.text));
    AddCommandAction(a, item.id);
    if (item.showText) {
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
  }
  UpdateCommands();
  return bar;
}

int CDialog::TrackPopupMenu(std::span<const MenuItem> items, QPoint screenPos) {
  QMenu menu(this);
  ApplyCommandBarTheme(&menu);
  std::size_t pos = 0;
  while (pos < items.size()) FillMenu(&menu, items, pos, items[pos].depth);
  // The chosen id runs below, once: a menu that triggers its chosen action runs nothing more.
  for (QAction* a : menu.findChildren<QAction*>()) disconnect(a, &QAction::triggered, this, nullptr);
  UpdateCommands();
  const int id = Prompts().TrackPopup(menu, screenPos);
  // Asked again after the popup closes, because the state may have changed while it was open. The
  // id is returned even when the command did not run.
  if (id > 0 && IsCommandEnabled(id)) OnCommand(id);
  return id;
}

void CDialog::AddAccelerator(const QKeySequence& key, int id) {
  auto* s = new QShortcut(key, this);
  // The key works while the window containing the dialog is active, so for a page it covers the
  // whole holding window.
  s->setContext(Qt::WindowShortcut);
  connect(s, &QShortcut::activated, this, [this, id] { OnCommand(id); });
}

}  // namespace fw
