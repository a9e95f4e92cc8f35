#include "framework/prompts.h"

#include <QAction>
#include <QColorDialog>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>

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

// Every chooser: Qt's own, the file list in Chinese, and the file types named by their
// descriptions as the caller wrote them (Qt would add the patterns again after a
// description that already shows them, "工程文件(*.proj) (*.proj)").
void PrepareChooser(QFileDialog& chooser) {
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setOption(QFileDialog::HideNameFilterDetails);
  chooser.setProxyModel(new ChineseFileList(&chooser));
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
