#include "framework/prompts.h"

#include <algorithm>

#include <QAction>
#include <QColorDialog>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include "framework/ids.h"
#include "framework/text.h"

namespace fw {
namespace {

// GBK path from a path the chooser gives.
std::string ToGbkPath(const QString& path) { return Gbk(path); }

// The chooser's file list as the program's locale (Chinese) writes it: Qt's file list gives
// a file's size and date in the system's locale (English under C.UTF-8) and names a folder's
// type in English, which Qt's translations do not cover. The name column and everything
// else come from the list as they are.
class ChineseFileList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || index.column() == 0) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const bool folder = files->isDir(source);
    switch (index.column()) {
      case 1: return folder ? QString() : QLocale().formattedDataSize(files->size(source));
      case 2: return folder ? Qs(G(u8"文件夹")) : QIdentityProxyModel::data(index, role);
      case 3: return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
      default: return QIdentityProxyModel::data(index, role);
    }
  }
};

// The detail list's size, type and date columns as wide as the texts they show: Qt sizes them
// once for English samples ("mp3Folder", "10/29/81 02:02PM"), too narrow for the Chinese texts
// ("纯文本文档", "2026/12/31 09:27"), which were cut. Whenever the list's rows or texts change,
// the three columns widen to what their shown rows need (never narrowing what the user
// widened), and the name column gives up the room they take, down to a third of the list.
class ChooserColumns : public QObject {
 public:
  ChooserColumns(QTreeView* view, QAbstractItemModel* list) : QObject(view), view_(view) {
    fit_.setSingleShot(true);
    fit_.setInterval(0);
    connect(&fit_, &QTimer::timeout, this, &ChooserColumns::Fit);
    auto later = [this] { fit_.start(); };
    connect(list, &QAbstractItemModel::rowsInserted, this, later);
    connect(list, &QAbstractItemModel::dataChanged, this, later);
    connect(list, &QAbstractItemModel::layoutChanged, this, later);
    connect(list, &QAbstractItemModel::modelReset, this, later);
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) fit_.start();
    return QObject::eventFilter(watched, event);
  }

 private:
  void Fit() {
    QHeaderView* header = view_->header();
    if (header->count() < 4) return;
    int taken = 0;
    for (int column = 1; column <= 3; ++column) {
      // The tree view's own measure of the rows it shows (public through its base).
      const int shown = static_cast<const QAbstractItemView*>(view_)->sizeHintForColumn(column);
      const int want = std::max(shown, header->sectionSizeHint(column));
      if (header->sectionSize(column) < want) header->resizeSection(column, want);
      taken += header->sectionSize(column);
    }
    const int room = view_->viewport()->width() - taken;
    const int least = view_->viewport()->width() / 3;
    if (header->sectionSize(0) > room && header->sectionSize(0) > least)
      header->resizeSection(0, std::max(room, least));
  }

  QTreeView* view_;
  QTimer fit_;
};

// Every chooser: Qt's own, the file list in Chinese, and the file types named by their
// descriptions as the caller wrote them (Qt would add the patterns again after a
// description that already shows them, "工程文件(*.proj) (*.proj)").
void PrepareChooser(QFileDialog& chooser) {
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setOption(QFileDialog::HideNameFilterDetails);
  auto* list = new ChineseFileList(&chooser);
  chooser.setProxyModel(list);
  if (auto* view = chooser.findChild<QTreeView*>(QStringLiteral("treeView"))) new ChooserColumns(view, list);
}

// The chosen files of an accepted chooser, in GBK; nothing when it was cancelled.
std::vector<std::string> Chosen(QFileDialog& chooser) {
  std::vector<std::string> out;
  if (chooser.exec() != QDialog::Accepted) return out;
  for (const QString& f : chooser.selectedFiles()) out.push_back(ToGbkPath(f));
  return out;
}

class QtPrompts : public IPrompts {
 public:
  int MessageBox(QWidget* owner, const MessageRequest& r) override {
    QMessageBox box(owner);
    box.setText(Qs(r.text));
    box.setWindowTitle(Qs(r.caption));
    switch (r.style & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    switch (r.style & 0x0F) {
      case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
      case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
      case QMessageBox::Ok: return IDOK;
      case QMessageBox::Yes: return IDYES;
      case QMessageBox::No: return IDNO;
      default: return (r.style & 0x0F) == MB_OK ? IDOK : IDCANCEL;
    }
  }

  std::vector<std::string> OpenFiles(QWidget* owner, const FileRequest& r) override {
    QFileDialog chooser(owner, Qs(r.title), Qs(r.initialPath), QtFilter(r.filter));
    PrepareChooser(chooser);
    chooser.setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!r.readOnly) return Chosen(chooser);
    // The desktop's own chooser has no room for a check box: Qt's chooser with one below.
    auto* box = new QCheckBox(Qs(G(u8"以只读方式打开(&R)")), &chooser);
    box->setChecked(*r.readOnly);
    if (auto* grid = qobject_cast<QGridLayout*>(chooser.layout())) grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    std::vector<std::string> out = Chosen(chooser);
    if (!out.empty()) *r.readOnly = box->isChecked();
    return out;
  }

  std::optional<std::string> SaveFile(QWidget* owner, const FileRequest& r) override {
    // The chooser adds the default extension before it asks about overwriting.
    QFileDialog chooser(owner, Qs(r.title), Qs(r.initialPath), QtFilter(r.filter));
    PrepareChooser(chooser);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    if (!r.defaultExt.empty()) chooser.setDefaultSuffix(Qs(r.defaultExt));
    const std::vector<std::string> chosen = Chosen(chooser);
    if (chosen.empty()) return std::nullopt;
    return chosen.front();
  }

  std::optional<std::string> ChooseFolder(QWidget* owner, const FileRequest& r) override {
    QFileDialog chooser(owner, Qs(r.title), Qs(r.initialPath));
    PrepareChooser(chooser);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    const std::vector<std::string> chosen = Chosen(chooser);
    if (chosen.empty() || chosen.front().empty()) return std::nullopt;
    return chosen.front();
  }

  int TrackPopup(QMenu& menu, QPoint screenPos) override {
    QAction* chosen = menu.exec(screenPos);
    return chosen ? chosen->data().toInt() : 0;
  }
};

QtPrompts& QtDefault() {
  static QtPrompts prompts;
  return prompts;
}

IPrompts* g_prompts = nullptr;

std::string& Title() {
  static std::string title;
  return title;
}

}  // namespace

std::optional<QColor> IPrompts::ChooseColor(QWidget* owner, const QColor& initial, const QColor& defaultColour) {
  QColorDialog chooser(initial, owner);
  if (defaultColour.isValid()) {
    // The desktop's own chooser has no room for the button: Qt's chooser with it.
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    if (auto* buttons = chooser.findChild<QDialogButtonBox*>()) {
      QPushButton* byDefault = buttons->addButton(Qs(G(u8"默认颜色")), QDialogButtonBox::ResetRole);
      QObject::connect(byDefault, &QPushButton::clicked, &chooser, [&chooser, defaultColour] {
        chooser.setCurrentColor(defaultColour);
        chooser.accept();
      });
    }
  }
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  const QColor c = chooser.currentColor();
  if (!c.isValid()) return std::nullopt;
  return c;
}

IPrompts& Prompts() { return g_prompts ? *g_prompts : QtDefault(); }

IPrompts* SetPrompts(IPrompts* prompts) {
  IPrompts* old = g_prompts;
  g_prompts = prompts;
  return old;
}

void SetAppTitle(std::string titleGbk) { Title() = std::move(titleGbk); }
const std::string& AppTitle() { return Title(); }

int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style) {
  return Prompts().MessageBox(owner, MessageRequest{std::string(text), std::string(caption), style});
}

QString QtFilter(std::string_view filterGbk) {
  const QStringList parts = Qs(filterGbk).split(u'|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    QString desc = parts[i];
    // The description often repeats the patterns in brackets; Qt reads patterns from the
    // last bracket pair, so give them once, plainly.
    out << desc + QStringLiteral(" (") + patterns + u')';
  }
  return out.join(QStringLiteral(";;"));
}

}  // namespace fw
