// The main window's project and program commands: new, open and save, the book title and
// file name edits, the project settings, the introduction, and what goes to the desktop.
#include <algorithm>
#include <cstring>

#include "book_engine/project_files/project_file.h"
#include "book_engine/project_model/project_loader.h"
#include "book_engine/settings/home_page.h"
#include "book_engine/settings/settings_store.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "framework/desktop.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_table_model.h"
#include "maker_app/intro_dlg.h"
#include "maker_app/new_project_dlg.h"
#include "maker_app/project_settings_dlg.h"
#include "maker_app/quillo_jar_dlg.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk.h"
#include "resources/maker/maker_resources.h"

using namespace book;
using namespace res;
using fw::G;

namespace {

std::string FileNameOf(const std::string& path) {
  CPathSplit split(path);
  split.Split();
  return split.GetFileName();
}

// Deliberate: a new or saved project's title prefix differs from the opened one's.
const std::string& CreatorTitle() {
  static const std::string s = G(u8"手机小说生成器 Quillo Creater - ");
  return s;
}

}  // namespace

// ---- open ----

void CQuilloJarDlg::ShowProject(const std::string& titlePrefix) {
  const std::string& path = Project().Settings().ProjectPath;
  SetWindowText(titlePrefix + FileNameOf(path));
  SetDlgItemText(IDC_PROJECT_GROUP, path);
  m_rows->Reset();
  UpdateData(false);
  UpdateStatusText();
  UpdateButtons();
}

int CQuilloJarDlg::OpenProject(const std::string& path, bool readOnly) {
  const std::string caption = G(u8"打开工程文件");
  // A file that fails to load leaves the open project as it was.
  switch (m_session.Open(path, readOnly)) {
    case ProjectLoad::Loaded:
      break;
    case ProjectLoad::NotAProject:
      fw::MessageBox(this, path + G(u8"\n不是工程文件，或者文件头已经损坏，不能打开。"), caption,
                     fw::MB_OK | fw::MB_ICONERROR);
      return 0;
    case ProjectLoad::Unreadable:
      fw::MessageBox(this, path + G(u8"\n不能读取工程文件：") + Project().Error(), caption,
                     fw::MB_OK | fw::MB_ICONERROR);
      return 0;
  }
  // Deliberate: an opened project's title prefix has two blanks before the dash.
  ShowProject("Quillo ruzoz  - ");
  return 1;
}

bool CQuilloJarDlg::SaveModifiedFirst() {
  if (!m_session.HasUnsavedChanges()) return true;
  const int answer = fw::MessageBox(this, G(u8"当前工程已经修改，要保存吗?\n") + Project().Settings().ProjectPath,
                                    G(u8"保存工程"), fw::MB_YESNOCANCEL | fw::MB_ICONQUESTION);
  if (answer == fw::IDNO) return true;
  if (answer != fw::IDYES) return false;
  return SaveProject() == SaveResult::Saved;
}

void CQuilloJarDlg::OnOpenProject() {
  if (!SaveModifiedFirst()) return;
  bool readOnly = false;
  fw::FileRequest request;
  request.title = G(u8"打开工程文件(Open Project)");
  request.filter = G(u8"Quillo Jar 工程文件(*.proj,*.prbk)|*.proj;*.prbk|工程文件(.index,*.proj,*.prbk)|"
                     u8"*.index;*.proj;*.prbk|All File(*.*)|*.*||");
  request.initialPath = GetDriveDir(Project().Settings().ProjectPath);
  request.readOnly = &readOnly;
  const std::vector<std::string> files = fw::Prompts().OpenFiles(this, request);
  if (files.empty()) return;
  // The project just opened has no changes yet.
  if (OpenProject(files.front(), readOnly) == 0) return;
  EnableAddButtons(!readOnly);
  UpdateButtons();
  DisableResultWhenIdle();
}

// ---- new ----

void CQuilloJarDlg::OnNewProject() {
  // A modified project is saved without a question, edits included; a cancelled name or a
  // failed write keeps it open (a read-only project is never written, and goes).
  if (m_session.HasUnsavedChanges() && SaveProject() != SaveResult::Saved) return;
  CNewProjectDlg dlg(this);
  dlg.settings = m_session.NewProjectSettings();
  dlg.Directory = GetDriveDir(Project().Settings().ProjectPath);
  dlg.Library = &m_session.Program().Schemes;
  if (dlg.DoModal() != fw::IDOK) return;
  m_session.NewProject(dlg.settings);
  ShowProject(CreatorTitle());
  EnableAddButtons(true);
  UpdateButtons();
  DisableResultWhenIdle();
}

// ---- save ----

CQuilloJarDlg::SaveResult CQuilloJarDlg::SaveProject() {
  if (!UpdateData(true)) return SaveResult::NotSaved;
  const std::string caption = G(u8"保存工程");
  CMakerSession::SaveQuestions ask;
  ask.chooseName = [this](const std::string& path) {
    fw::FileRequest request;
    request.title = G(u8"保存新的工程文件(Save Project)");
    request.filter = G(u8"Quillo Jar 工程文件(*.proj)|*.proj||");
    request.initialPath = path;
    request.defaultExt = "proj";
    return fw::Prompts().SaveFile(this, request);
  };
  ask.replaceBeside = [&](const std::string& path) {
    return fw::MessageBox(this, G(u8"工程文件已经存在:\n") + path + G(u8"\n要覆盖它吗?"), caption,
                          fw::MB_YESNO | fw::MB_ICONQUESTION) == fw::IDYES;
  };
  const SaveResult result = m_session.Save(ask);
  UpdateData(false);  // the file name made safe
  const std::string& path = m_session.LastSavePath();
  if (result == SaveResult::Failed) {
    fw::MessageBox(this, G(u8"工程文件保存失败:\n") + path + "\n" + Project().Error() + G(u8"\n原来的文件没有改动。"), caption,
                   fw::MB_OK | fw::MB_ICONERROR);
  } else if (result == SaveResult::Saved) {
    SetDlgItemText(IDC_PROJECT_GROUP, path);
    SetWindowText(CreatorTitle() + FileNameOf(path));
    SetDlgItemText(IDC_PROJECT_STATUS, G(u8"工程文件: < ") + path + G(u8" > 已保存..."));
  }
  return result;
}

// ---- the two edits ----

void CQuilloJarDlg::OnChangeBookTitle() { Project().SetModified(); }

void CQuilloJarDlg::OnChangeFileName() {
  Project().SetModified();
  if (!UpdateData(true)) return;
  std::string& fileName = m_session.FileName;
  std::string& title = m_session.BookTitle;
  FollowFileName(fileName, title);
  for (const auto& [id, text] : {std::pair{IDC_FILE_NAME, &fileName}, std::pair{IDC_BOOK_TITLE, &title}})
    if (GetDlgItemText(id) != *text) SetDlgItemText(id, *text);
}

// ---- settings and introduction ----

int CQuilloJarDlg::OnConfig() {
  if (!UpdateData(true)) return fw::IDCANCEL;
  m_session.NamesIntoProject();
  CProjectSettingsDlg dlg(Project().Settings(), Project().Settings().ProjectPath, 0, this);
  dlg.Library = &m_session.Program().Schemes;
  const int result = dlg.DoModal();
  if (result != fw::IDOK) return result;
  // The program-wide defaults follow the project's output options.
  const CMakerSession::NotWritten failed = m_session.SettingsConfirmed(dlg.settings);
  UpdateData(false);
  ReportSettingsNotWritten(failed);
  return fw::IDOK;
}

void CQuilloJarDlg::OnEditIntroduction() {
  CIntroDlg dlg(this);
  dlg.Text = Project().Settings().Intro;
  if (dlg.DoModal() != fw::IDOK) return;
  Project().Settings().Intro = dlg.Text;
  Project().SetModified();
}

// ---- the desktop ----

void CQuilloJarDlg::OnHelpMaker() { fw::Desktop().OpenFile(plat::fs::ModuleDir() + G(u8"使用说明.htm")); }

void CQuilloJarDlg::OnHelpDownloader() {
  fw::Desktop().OpenFile(plat::fs::ModuleDir() + G(u8"QuilloGet使用说明.htm"));
}

void CQuilloJarDlg::OnOpenSourceUrl() {
  // The address comes from the project file: only a web address goes to the desktop.
  const std::string& url = Project().Settings().LocationUrl;
  if (fw::IsWebUrl(url)) fw::Desktop().OpenUrl(url);
}

void CQuilloJarDlg::OnVisitHomePage() { fw::Desktop().OpenUrl(kDefaultHomePageUrl); }

void CQuilloJarDlg::OnOnlineUpgrade() {
  const std::string updater = plat::fs::ModuleDir() + "Updrift.exe";
  if (plat::fs::IsRegularFile(updater)) fw::Desktop().StartProgram(updater, {});
}
