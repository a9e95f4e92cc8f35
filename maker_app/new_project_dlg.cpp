/*
 * Collects the folder, file name and title of a new project, checks them and stores the result in
 * settings. The edits and the members Directory, FileName and Title are kept in step by
 * UpdateData, which each handler calls with true before it uses the members. Typing a file name
 * runs FollowFileName, which can change the title as well, and OnConfig passes both texts through
 * the settings dialog and back. OnOK runs its checks in turn, leaving the dialog open at the first
 * that fails, and builds the project path.
 */
#include "maker_app/new_project_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "book_engine/settings/home_page.h"
#include "book_engine/text/text_utils.h"
#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "maker_app/project_settings_dlg.h"
#include "platform/fs/fs.h"
#include "resources/maker/maker_resources.h"
#include "skin/hyper_link.h"
#include "skin/skin_button.h"

namespace maker {

using fw::G;
using namespace res;

void FollowFileName(std::string& fileName, std::string& title) {
  if (!fileName.empty()) fileName = book::MakeSafeFileName(fileName);
  // The test uses the new file name: title "ab" and name "abc" give title "abc", while a title
  // typed as "My book" stays. Shortening the name does not shorten the title: with title "abc" and
  // name "ab", compare sets "ab" against "abc", finds them different and leaves the title.
  if (title.empty() || fileName.compare(0, title.size(), title) == 0) title = fileName;
}

namespace {

const fw::Command<CNewProjectDlg> kCommands[] = {
    {IDC_NEW_BROWSE, &CNewProjectDlg::OnBrowseDir},
    {IDC_NEW_CONFIG, &CNewProjectDlg::OnConfig},
};
const fw::Notify<CNewProjectDlg> kNotifications[] = {
    {IDC_NEW_FILE_NAME, fw::Event::Changed, &CNewProjectDlg::OnChangeFileName},
};

// Sets an edit's text only when it differs, keeping the cursor where the user types.
void ShowText(fw::CDialog& dlg, int id, const std::string& text) {
  auto* edit = dlg.Item<QLineEdit>(id);
  if (!edit || dlg.GetDlgItemText(id) == text) return;
  const int cursor = edit->cursorPosition();
  dlg.SetDlgItemText(id, text);
  // Setting the text of a QLineEdit moves its cursor to the end, so the old position is put back;
  // one beyond a shortened text leaves the cursor at the end.
  edit->setCursorPosition(cursor);
}

}  // namespace

CNewProjectDlg::CNewProjectDlg(QWidget* parent) : fw::CDialog(parent) {
  SetCommands<CNewProjectDlg>(kCommands);
  SetNotifications<CNewProjectDlg>(kNotifications);
}

void CNewProjectDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"新建JAR书工程")));
  setFixedSize(400, 272);
  auto label = [&](const char8_t* text, int x, int y, int width) {
    PlaceItem(0, new QLabel(fw::Qs(G(text))), x, y, width, 22);
  };

  auto* link = new CHyperLink;
  link->SetLink(G(u8"新建JAR书工程 - Quilloruzoz"), book::kDefaultHomePageUrl);
  link->SetBkColor(QColor(0xE6, 0xE6, 0xE6));
  link->setAlignment(Qt::AlignCenter);
  PlaceItem(IDC_NEW_HOME_LINK, link, 0, 0, 400, 28);

  label(u8"工程目录:", 12, 42, 110);
  PlaceItem(IDC_NEW_DIRECTORY, new QLineEdit, 124, 42, 228, 24);
  auto* browse = new CSkinButton("..");
  browse->setAutoDefault(false);
  PlaceItem(IDC_NEW_BROWSE, browse, 356, 42, 32, 24);
  label(u8"电子书文件名:", 12, 74, 110);
  PlaceItem(IDC_NEW_FILE_NAME, new QLineEdit, 124, 74, 264, 24);
  label(u8"电子书标题(书)名:", 12, 106, 110);
  PlaceItem(IDC_NEW_TITLE, new QLineEdit, 124, 106, 264, 24);
  label(u8"JAR书名:", 12, 138, 110);
  PlaceItem(IDC_NEW_JAR_NAME, new QLineEdit, 124, 138, 120, 24);
  PlaceItem(IDC_NEW_SAME_NAME, new QCheckBox(fw::Qs(G(u8"JAR电子书是否同名"))), 254, 138, 134, 24);

  PlaceItem(0, new QGroupBox(fw::Qs(G(u8"新建工程文件方式"))), 12, 168, 376, 60);
  PlaceItem(IDC_NEW_AS_INDEX, new QRadioButton(fw::Qs(G(u8"以索引文件的工程文件(不压缩成工程包)<*.proj>"))), 22, 184,
            360, 20);
  PlaceItem(IDC_NEW_AS_PACKAGE, new QRadioButton(fw::Qs(G(u8"直接压缩成工程文件包<*.qujar>"))), 22, 204, 360, 20);

  const struct {
    int id;
    const char8_t* text;
    int x;
  } buttons[] = {{IDC_NEW_CONFIG, u8"配置(&F)", 12}, {fw::IDOK, u8"确认(&O)", 212}, {fw::IDCANCEL, u8"取消(&C)", 304}};
  for (const auto& b : buttons) {
    auto* button = new CSkinButton(G(b.text));
    // With auto-default on, a focused button would take the Enter key over from OK.
    button->setAutoDefault(false);
    button->setDefault(b.id == fw::IDOK);
    PlaceItem(b.id, button, b.x, 236, 84, 28);
  }
}

bool CNewProjectDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  CheckDlgButton(IDC_NEW_AS_INDEX, 1);
  CheckDlgButton(IDC_NEW_AS_PACKAGE, 0);
  return true;
}

void CNewProjectDlg::DoDataExchange(fw::DataExchange& dx) {
  dx.Text(IDC_NEW_DIRECTORY, Directory);
  dx.Text(IDC_NEW_FILE_NAME, FileName);
  dx.Text(IDC_NEW_TITLE, Title);
}

void CNewProjectDlg::OnChangeFileName() {
  if (!UpdateData(true)) return;
  FollowFileName(FileName, Title);
  ShowText(*this, IDC_NEW_FILE_NAME, FileName);
  ShowText(*this, IDC_NEW_TITLE, Title);
}

void CNewProjectDlg::OnBrowseDir() {
  // Reads the edits first, since UpdateData(false) below writes all three members back and would
  // undo a name or title typed meanwhile.
  if (!UpdateData(true)) return;
  fw::FileRequest request;
  request.title = G(u8"请选择要加入工程文本所在目录:");
  request.initialPath = Directory;
  if (auto folder = fw::ChooseFolder(this, request)) {
    Directory = *folder;
    UpdateData(false);
  }
}

void CNewProjectDlg::OnConfig() {
  if (!UpdateData(true)) return;
  // The settings dialog starts from the texts as typed; when it is cancelled, settings keeps these
  // two values and nothing else in it changes.
  settings.BookTitle = Title;
  settings.BookFileName = FileName;
  CProjectSettingsDlg dlg(settings, settings.ProjectPath, 0, this);
  dlg.Library = Library;
  if (dlg.DoModal() != fw::IDOK) return;
  settings = dlg.settings;
  Title = settings.BookTitle;
  FileName = settings.BookFileName;
  UpdateData(false);
}

void CNewProjectDlg::OnOK() {
  if (!UpdateData(true)) return;
  const std::string& caption = G(u8"新建JAR书工程");
  if (Title.empty() || FileName.empty()) {
    const std::string text = G(u8"没有输入书名或者JAR文件名,请输入!");
    fw::MessageBox(this, text, text, fw::MB_OK);
    return;
  }
  // The name may come from the settings dialog as typed there: it stays inside the folder.
  FileName = book::MakeSafeFileName(FileName);
  // Separators at the end are dropped because one is added below: folder "books/" and name "novel"
  // give "books/novel.proj".
  const std::string dir = plat::fs::StripTrailingSeparators(Directory);
  if (dir.empty()) {
    fw::MessageBox(this, G(u8"请输入工程目录!"), caption, fw::MB_OK | fw::MB_ICONWARNING);
    return;
  }
  if (!plat::fs::IsDir(dir) && !plat::fs::MakeDirs(dir)) {
    fw::MessageBox(this, G(u8"无法创建工程目录:\n") + dir, caption, fw::MB_OK | fw::MB_ICONERROR);
    return;
  }
  const std::string path = dir + "/" + FileName + ".proj";
  // Asked only when the file exists; any answer but Yes keeps the dialog open before settings is
  // written, so another name can be chosen.
  if (plat::fs::Exists(path) &&
      fw::MessageBox(this, G(u8"工程文件已经存在:\n") + path + G(u8"\n保存时将覆盖它，要继续吗?"), caption,
                     fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
    return;
  settings.BookTitle = Title;
  settings.BookFileName = FileName;
  settings.ProjectPath = path;
  UpdateData(false);
  EndDialog(fw::IDOK);
}

}  // namespace maker
