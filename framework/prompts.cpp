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
#include "platform/fs/fs.h"

namespace fw {
namespace {

// GBK path from a path the chooser gives.
std::string ToGbkPath(const QString& path) { return Gbk(path); }

// The folder part of a chooser's path ('/' is never the second byte of a GBK character).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Where Qt's chooser opens for a proposal: the proposal itself where its folder is there;
// otherwise (the default book folder before the first book) the nearest folder above that is
// there, with the proposed name. Qt would open the working folder in its place.
QString StartPath(const std::string& proposal, bool named) {
  if (proposal.empty() || proposal.front() != '/') return Qs(proposal);
  std::string folder = named ? FolderOf(proposal) : plat::fs::StripTrailingSeparators(proposal);
  if (folder.empty() || plat::fs::IsDir(folder)) return Qs(proposal);
  while (folder.size() > 1 && !plat::fs::IsDir(folder)) folder = FolderOf(folder);
  return Qs(named ? plat::fs::WithTrailingSeparator(folder) + proposal.substr(proposal.rfind('/') + 1) : folder);
}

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

// The answers of a message box's buttons, in the order it shows them.
std::vector<int> Answers(unsigned style) {
  switch (style & 0x0F) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    default: return {IDOK};
  }
}

QMessageBox::StandardButton ButtonOf(int answer) {
  switch (answer) {
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    case IDCANCEL: return QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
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
    const std::vector<int> answers = Answers(r.style);
    QMessageBox::StandardButtons buttons;
    for (const int answer : answers) buttons |= ButtonOf(answer);
    box.setStandardButtons(buttons);
    // Named, not left to Qt, which would take the first button (是 where 否 must be).
    box.setDefaultButton(ButtonOf(DefaultAnswer(r.style)));
    switch (box.exec()) {
      case QMessageBox::Ok: return IDOK;
      case QMessageBox::Yes: return IDYES;
      case QMessageBox::No: return IDNO;
      default: return (r.style & 0x0F) == MB_OK ? IDOK : IDCANCEL;
    }
  }

  std::vector<std::string> OpenFiles(QWidget* owner, const FileRequest& r) override {
    QFileDialog chooser(owner, Qs(r.title), StartPath(r.initialPath, false), QtFilter(r.filter));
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
    QFileDialog chooser(owner, Qs(r.title), StartPath(r.initialPath, true), QtFilter(r.filter));
    PrepareChooser(chooser);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    if (!r.defaultExt.empty()) chooser.setDefaultSuffix(Qs(r.defaultExt));
    const std::vector<std::string> chosen = Chosen(chooser);
    if (chosen.empty()) return std::nullopt;
    return chosen.front();
  }

  std::optional<std::string> ChooseFolder(QWidget* owner, const FileRequest& r) override {
    QFileDialog chooser(owner, Qs(r.title), StartPath(r.initialPath, false));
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

// The folder of the last choice, for the window's thread only.
std::string& LastChooserFolder() {
  static std::string folder;
  return folder;
}

// A request's start where it names no folder of its own.
FileRequest InChooserFolder(FileRequest request) {
  if (request.initialPath.empty()) {
    request.initialPath = ChooserFolder();
  } else if (request.initialPath.front() != '/') {
    request.initialPath = plat::fs::WithTrailingSeparator(ChooserFolder()) + request.initialPath;
  }
  return request;
}

void ChoseIn(const std::string& folder) {
  if (!folder.empty()) SetChooserFolder(folder);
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

std::string ChooserFolder(std::string_view otherwise) {
  if (!LastChooserFolder().empty()) return LastChooserFolder();
  return otherwise.empty() ? plat::fs::DefaultSavePath() : std::string(otherwise);
}

void SetChooserFolder(std::string folder) { LastChooserFolder() = std::move(folder); }

std::vector<std::string> OpenFiles(QWidget* owner, FileRequest request) {
  std::vector<std::string> chosen = Prompts().OpenFiles(owner, InChooserFolder(std::move(request)));
  if (!chosen.empty()) ChoseIn(FolderOf(chosen.front()));
  return chosen;
}

std::optional<std::string> SaveFile(QWidget* owner, FileRequest request) {
  std::optional<std::string> chosen = Prompts().SaveFile(owner, InChooserFolder(std::move(request)));
  if (chosen) ChoseIn(FolderOf(*chosen));
  return chosen;
}

std::optional<std::string> ChooseFolder(QWidget* owner, FileRequest request) {
  std::optional<std::string> chosen = Prompts().ChooseFolder(owner, InChooserFolder(std::move(request)));
  if (chosen) ChoseIn(FolderOf(plat::fs::WithTrailingSeparator(*chosen)));
  return chosen;
}

int DefaultAnswer(unsigned style) {
  const std::vector<int> answers = Answers(style);
  const std::size_t named = (style & 0xF00) >> 8;
  return named < answers.size() ? answers[named] : answers.front();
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
