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

int CQuilloJarDlg::OpenProject(const std::string& path, bool readOnly) {
  const std::string caption = G(u8"打开工程文件");
  // A file that fails to load leaves the open project as it was.
  switch (m_project.Open(path, readOnly, m_program.Defaults())) {
    case ProjectLoad::Loaded:
      break;
    case ProjectLoad::NotAProject:
      fw::MessageBox(this, path + G(u8"\n不是工程文件，或者文件头已经损坏，不能打开。"), caption,
                     fw::MB_OK | fw::MB_ICONERROR);
      return 0;
    case ProjectLoad::Unreadable:
      fw::MessageBox(this, path + G(u8"\n不能读取工程文件：") + m_project.Error(), caption,
                     fw::MB_OK | fw::MB_ICONERROR);
      return 0;
  }
  const CBookSettings& project = m_project.Settings();
  // Deliberate: an opened project's title prefix has two blanks before the dash.
  SetWindowText("Quillo ruzoz  - " + FileNameOf(path));
  SetDlgItemText(IDC_PROJECT_GROUP, project.ProjectPath);
  m_strBookTitle = project.BookTitle;
  m_strFileName = project.BookFileName;
  m_rows->Reset();
  UpdateData(false);
  UpdateStatusText();
  UpdateButtons();
  return 1;
}

bool CQuilloJarDlg::SaveModifiedFirst() {
  if (!m_project.IsModified() || m_project.IsReadOnly()) return true;
  const int answer = fw::MessageBox(this, G(u8"当前工程已经修改，要保存吗?\n") + m_project.Settings().ProjectPath,
                                    G(u8"保存工程"), fw::MB_YESNOCANCEL | fw::MB_ICONQUESTION);
  if (answer == fw::IDNO) return true;
  if (answer != fw::IDYES) return false;
  return OnSaveProject() == 1;
}

void CQuilloJarDlg::OnOpenProject() {
  if (!SaveModifiedFirst()) return;
  bool readOnly = false;
  fw::FileRequest request;
  request.title = G(u8"打开工程文件(Open Project)");
  request.filter = G(u8"Quillo Jar 工程文件(*.proj,*.prbk)|*.proj;*.prbk|工程文件(.index,*.proj,*.prbk)|"
                     u8"*.index;*.proj;*.prbk|All File(*.*)|*.*||");
  request.initialPath = GetDriveDir(m_project.Settings().ProjectPath);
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
  if (m_project.IsModified() && !m_project.IsReadOnly() && SaveWithEdits() != SaveResult::Saved) return;
  const std::string folder = GetDriveDir(m_project.Settings().ProjectPath);
  CNewProjectDlg dlg(this);
  dlg.settings = m_project.Settings();
  dlg.settings.ProjectPath = folder + G(u8"未命名");
  dlg.settings.BookTitle.clear();
  dlg.settings.BookFileName.clear();
  dlg.settings.Intro.clear();
  dlg.Directory = folder;
  dlg.Library = &m_program.Schemes;
  if (dlg.DoModal() != fw::IDOK) return;

  m_project.New(dlg.settings);
  CBookSettings& project = m_project.Settings();
  if (project.Rules.empty()) project.Rules = m_program.Schemes.CurrentRules();
  SetDlgItemText(IDC_PROJECT_GROUP, project.ProjectPath);
  m_strBookTitle = project.BookTitle;
  m_strFileName = project.BookFileName;
  m_rows->Reset();
  SetWindowText(CreatorTitle() + FileNameOf(project.ProjectPath));
  UpdateData(false);
  UpdateStatusText();
  EnableAddButtons(true);
  UpdateButtons();
  DisableResultWhenIdle();
}

// ---- save ----

void CQuilloJarDlg::TakeEditsIntoProject() {
  CBookSettings& project = m_project.Settings();
  project.BookTitle = m_strBookTitle;
  project.BookFileName = m_strFileName;
  if (project.JarBookTitle.empty()) project.JarBookTitle = m_strBookTitle;
}

int CQuilloJarDlg::OnSaveProject() { return SaveWithEdits() == SaveResult::Saved ? 1 : 0; }

CQuilloJarDlg::SaveResult CQuilloJarDlg::SaveWithEdits() {
  if (!UpdateData(true)) return SaveResult::NotSaved;
  m_strFileName = MakeSafeFileName(m_strFileName);
  TakeEditsIntoProject();
  UpdateData(false);
  return SaveToFile();
}

int CQuilloJarDlg::SaveProject() { return SaveToFile() == SaveResult::Saved ? 1 : 0; }

CQuilloJarDlg::SaveResult CQuilloJarDlg::SaveToFile() {
  if (m_project.IsReadOnly()) return SaveResult::NotSaved;
  const std::string caption = G(u8"保存工程");
  std::string path = m_project.Settings().ProjectPath;
  if (CProject::NeedsName(path)) {
    fw::FileRequest request;
    request.title = G(u8"保存新的工程文件(Save Project)");
    request.filter = G(u8"Quillo Jar 工程文件(*.proj)|*.proj||");
    request.initialPath = path;
    request.defaultExt = "proj";
    auto chosen = fw::Prompts().SaveFile(this, request);
    if (!chosen) return SaveResult::NotSaved;
    path = *chosen;
  }
  // The project file's time before the save stamps the rows added since the last load.
  const std::time_t before = plat::fs::ModTime(path).value_or(std::time(nullptr));
  // A chapter-list file and a package are read only: the project is saved beside them as a
  // ".proj" (writing it into a package would replace the archive and what else it holds).
  // A ".proj" in any case keeps its own name: "Book.PROJ" is written, not a "Book.proj".
  bool besideIt = false;
  path = CProject::SaveTarget(path, &besideIt);
  // An X.proj beside the file is not overwritten unasked.
  if (besideIt && plat::fs::Exists(path) &&
      fw::MessageBox(this, G(u8"工程文件已经存在:\n") + path + G(u8"\n要覆盖它吗?"), caption,
                     fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
    return SaveResult::NotSaved;

  if (!m_project.Save(path, before)) {
    // The writer replaces the file only after a complete write: the old one is intact.
    fw::MessageBox(this, G(u8"工程文件保存失败:\n") + path + "\n" + m_project.Error() + G(u8"\n原来的文件没有改动。"), caption,
                   fw::MB_OK | fw::MB_ICONERROR);
    return SaveResult::Failed;
  }
  SetDlgItemText(IDC_PROJECT_GROUP, path);
  SetWindowText(CreatorTitle() + FileNameOf(path));
  SetDlgItemText(IDC_PROJECT_STATUS, G(u8"工程文件: < ") + path + G(u8" > 已保存..."));
  return SaveResult::Saved;
}

// ---- the two edits ----

void CQuilloJarDlg::OnChangeBookTitle() { m_project.SetModified(); }

void CQuilloJarDlg::OnChangeFileName() {
  m_project.SetModified();
  if (!UpdateData(true)) return;
  FollowFileName(m_strFileName, m_strBookTitle);
  for (const auto& [id, text] : {std::pair{IDC_FILE_NAME, &m_strFileName}, std::pair{IDC_BOOK_TITLE, &m_strBookTitle}})
    if (GetDlgItemText(id) != *text) SetDlgItemText(id, *text);
}

// ---- settings and introduction ----

int CQuilloJarDlg::OnConfig() {
  if (!UpdateData(true)) return fw::IDCANCEL;
  TakeEditsIntoProject();
  CProjectSettingsDlg dlg(m_project.Settings(), m_project.Settings().ProjectPath, 0, this);
  dlg.Library = &m_program.Schemes;
  const int result = dlg.DoModal();
  if (result != fw::IDOK) return result;
  CBookSettings& project = m_project.Settings();
  project = dlg.settings;
  m_strBookTitle = project.BookTitle;
  m_strFileName = project.BookFileName;
  UpdateData(false);
  m_project.SetModified();
  // The program-wide defaults follow the project's output options.
  CBookSettings& config = m_program.Config;
  config.SaveFlag = project.SaveFlag;
  config.SavePath = project.SavePath;
  config.JarLength = project.JarLength;
  config.PhoneType = project.PhoneType;
  config.TextHight = project.TextHight;
  config.TextColor = project.TextColor;
  config.BackColor = project.BackColor;
  config.DeleteHhp = project.DeleteHhp;
  config.TextFormat = project.TextFormat;
  config.TextNameWay = project.TextNameWay;
  if (config.Producers.empty()) config.Producers = project.Producers;
  if (config.ProducersEmail.empty()) config.ProducersEmail = project.ProducersEmail;
  if (m_program.Store && !m_program.SaveConfig()) ReportSettingsNotWritten(m_program.Store->ConfigIni, m_program.Error());
  return fw::IDOK;
}

void CQuilloJarDlg::OnEditIntroduction() {
  CIntroDlg dlg(this);
  dlg.Text = m_project.Settings().Intro;
  if (dlg.DoModal() != fw::IDOK) return;
  m_project.Settings().Intro = dlg.Text;
  m_project.SetModified();
}

// ---- the desktop ----

void CQuilloJarDlg::OnHelpMaker() { fw::Desktop().OpenFile(plat::fs::ModuleDir() + G(u8"使用说明.htm")); }

void CQuilloJarDlg::OnHelpDownloader() {
  fw::Desktop().OpenFile(plat::fs::ModuleDir() + G(u8"QuilloGet使用说明.htm"));
}

void CQuilloJarDlg::OnOpenSourceUrl() {
  // The address comes from the project file: only a web address goes to the desktop.
  const std::string& url = m_project.Settings().LocationUrl;
  if (fw::IsWebUrl(url)) fw::Desktop().OpenUrl(url);
}

void CQuilloJarDlg::OnVisitHomePage() { fw::Desktop().OpenUrl(g_HomePageUrl); }

void CQuilloJarDlg::OnOnlineUpgrade() {
  const std::string updater = plat::fs::ModuleDir() + "Updrift.exe";
  if (plat::fs::IsRegularFile(updater)) fw::Desktop().StartProgram(updater, {});
}
