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

std::string LowerExt(const std::string& path) {
  CPathSplit split(path);
  split.Split();
  return plat::text::ToLowerAscii(split.GetExt());
}

const std::string& CreatorTitle() {
  static const std::string s = G(u8"手机小说生成器 Quillo Creater - ");
  return s;
}

std::string RemoveLineBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// ---- open ----

int CQuilloJarDlg::OpenProject(const std::string& path) {
  const std::string caption = G(u8"打开工程文件");
  // Loaded into a copy: a file that fails to load leaves the open project as it was.
  CBookSettings loaded = m_project;
  loaded.ProjectPath = path;
  loaded.Intro.clear();
  ChapterList chapters;
  const plat::Result<ProjectLoad> opened = OpenProjectFile(loaded, chapters, program_.Defaults());
  switch (opened) {
    case ProjectLoad::Loaded:
      break;
    case ProjectLoad::NotAProject:
      fw::MessageBox(this, path + G(u8"\n不是工程文件，或者文件头已经损坏，不能打开。"), caption,
                     fw::MB_OK | fw::MB_ICONERROR);
      return 0;
    case ProjectLoad::Unreadable:
      fw::MessageBox(this, path + G(u8"\n不能读取工程文件：") + opened.Error(), caption,
                     fw::MB_OK | fw::MB_ICONERROR);
      return 0;
  }
  m_project = std::move(loaded);
  m_chapters = std::move(chapters);
  SetWindowText("Quillo ruzoz  - " + FileNameOf(path));
  SetDlgItemText(IDC_PROJECT_GROUP, m_project.ProjectPath);
  m_strBookTitle = m_project.BookTitle;
  m_strFileName = m_project.BookFileName;
  ShowProjectRows();
  UpdateData(false);
  UpdateStatusText();
  UpdateButtons();
  return 1;
}

void CQuilloJarDlg::ShowProjectRows() {
  m_list->DeleteAllItems();
  for (std::size_t i = 0; i < m_chapters.size(); ++i)
    InsertChapterRow(m_chapters[i].Title, m_chapters[i].FileName, static_cast<int>(i));
}

bool CQuilloJarDlg::SaveModifiedFirst() {
  if (!m_bModified || m_bReadOnly) return true;
  const int answer = fw::MessageBox(this, G(u8"当前工程已经修改，要保存吗?\n") + m_project.ProjectPath,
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
  request.initialPath = GetDriveDir(m_project.ProjectPath);
  request.readOnly = &readOnly;
  const std::vector<std::string> files = fw::Prompts().OpenFiles(this, request);
  if (files.empty()) return;
  if (OpenProject(files.front()) == 0) return;
  // The project just opened has no changes yet.
  m_bReadOnly = readOnly ? 1 : 0;
  m_bModified = 0;
  EnableAddButtons(!readOnly);
  UpdateButtons();
  DisableResultWhenIdle();
}

// ---- new ----

void CQuilloJarDlg::OnNewProject() {
  // A modified project is saved without a question, edits included; a cancelled name or a
  // failed write keeps it open (a read-only project is never written, and goes).
  if (m_bModified && !m_bReadOnly && SaveWithEdits() != SaveResult::Saved) return;
  const std::string folder = GetDriveDir(m_project.ProjectPath);
  CNewProjectDlg dlg(this);
  dlg.settings = m_project;
  dlg.settings.ProjectPath = folder + G(u8"未命名");
  dlg.settings.BookTitle.clear();
  dlg.settings.BookFileName.clear();
  dlg.settings.Intro.clear();
  dlg.Directory = folder;
  dlg.Library = &program_.Schemes;
  if (dlg.DoModal() != fw::IDOK) return;

  m_project = dlg.settings;
  if (m_project.Rules.empty()) m_project.Rules = program_.Schemes.CurrentRules();
  SetDlgItemText(IDC_PROJECT_GROUP, m_project.ProjectPath);
  m_strBookTitle = m_project.BookTitle;
  m_strFileName = m_project.BookFileName;
  m_chapters.clear();
  m_list->DeleteAllItems();
  SetWindowText(CreatorTitle() + FileNameOf(m_project.ProjectPath));
  m_bReadOnly = 0;
  m_bModified = 0;
  UpdateData(false);
  UpdateStatusText();
  EnableAddButtons(true);
  UpdateButtons();
  DisableResultWhenIdle();
}

// ---- save ----

void CQuilloJarDlg::TakeEditsIntoProject() {
  m_project.BookTitle = m_strBookTitle;
  m_project.BookFileName = m_strFileName;
  if (m_project.JarBookTitle.empty()) m_project.JarBookTitle = m_strBookTitle;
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
  if (m_bReadOnly) return SaveResult::NotSaved;
  const std::string caption = G(u8"保存工程");
  std::string path = m_project.ProjectPath;
  CPathSplit split(path);
  split.Split();
  const std::string fileTitle = split.GetTitle();
  if (fileTitle.empty() || fileTitle == G(u8"未命名")) {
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
  const std::string ext = LowerExt(path);
  // A chapter-list file and a package are read only: the project is saved beside them as a
  // ".proj" (writing it into a package would replace the archive and what else it holds).
  // A ".proj" in any case keeps its own name: "Book.PROJ" is written, not a "Book.proj".
  const bool besideIt = ext == ".index" || ext == ".qupak";
  if (besideIt) {
    CPathSplit parts(path);
    parts.Split();
    path = parts.GetPathNoExt() + ".proj";
    // An X.proj beside the file is not overwritten unasked.
    if (besideIt && plat::fs::Exists(path) &&
        fw::MessageBox(this, G(u8"工程文件已经存在:\n") + path + G(u8"\n要覆盖它吗?"), caption,
                       fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
      return SaveResult::NotSaved;
  }

  CBookSettings saved = m_project;
  saved.ProjectPath = path;
  CProjectFile file;
  if (file.WriteProject(path, saved, RecordsOfRows(path, before)) == 0) {
    // The writer replaces the file only after a complete write: the old one is intact.
    fw::MessageBox(this, G(u8"工程文件保存失败:\n") + path + "\n" + file.Error() + G(u8"\n原来的文件没有改动。"), caption,
                   fw::MB_OK | fw::MB_ICONERROR);
    return SaveResult::Failed;
  }
  m_project.ProjectPath = path;
  SetDlgItemText(IDC_PROJECT_GROUP, path);
  SetWindowText(CreatorTitle() + FileNameOf(path));
  SetDlgItemText(IDC_PROJECT_STATUS, G(u8"工程文件: < ") + path + G(u8" > 已保存..."));
  m_bModified = 0;
  return SaveResult::Saved;
}

ChapterList CQuilloJarDlg::RecordsOfRows(const std::string& projectPath, std::time_t projectTime) const {
  CBookSettings at;
  at.ProjectPath = projectPath;
  ChapterList out;
  const int rows = m_list->GetItemCount();
  out.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    if (const ChapterItem* record = RecordOfRow(row)) {
      out.push_back(*record);
      continue;
    }
    ChapterItem item;
    item.Title = ReplaceAll(RemoveLineBreaks(m_list->GetItemText(row, 3)), "::", "[=3A]");
    item.OrigTitle = item.Title;
    item.FileName = m_list->GetItemText(row, 4);
    item.OrigPath = item.FileName;
    item.Index = row + 1;
    StampChapterFile(item, at.GetFullPath(item.FileName), projectTime);
    out.push_back(std::move(item));
  }
  return out;
}

// ---- the two edits ----

void CQuilloJarDlg::OnChangeBookTitle() { m_bModified = 1; }

void CQuilloJarDlg::OnChangeFileName() {
  m_bModified = 1;
  if (!UpdateData(true)) return;
  FollowFileName(m_strFileName, m_strBookTitle);
  for (const auto& [id, text] : {std::pair{IDC_FILE_NAME, &m_strFileName}, std::pair{IDC_BOOK_TITLE, &m_strBookTitle}})
    if (GetDlgItemText(id) != *text) SetDlgItemText(id, *text);
}

// ---- settings and introduction ----

int CQuilloJarDlg::OnConfig() {
  if (!UpdateData(true)) return fw::IDCANCEL;
  TakeEditsIntoProject();
  CProjectSettingsDlg dlg(m_project, m_project.ProjectPath, 0, this);
  dlg.Library = &program_.Schemes;
  const int result = dlg.DoModal();
  if (result != fw::IDOK) return result;
  m_project = dlg.settings;
  m_strBookTitle = m_project.BookTitle;
  m_strFileName = m_project.BookFileName;
  UpdateData(false);
  m_bModified = 1;
  // The program-wide defaults follow the project's output options.
  CBookSettings& config = program_.Config;
  config.SaveFlag = m_project.SaveFlag;
  config.SavePath = m_project.SavePath;
  config.JarLength = m_project.JarLength;
  config.PhoneType = m_project.PhoneType;
  config.TextHight = m_project.TextHight;
  config.TextColor = m_project.TextColor;
  config.BackColor = m_project.BackColor;
  config.DeleteHhp = m_project.DeleteHhp;
  config.TextFormat = m_project.TextFormat;
  config.TextNameWay = m_project.TextNameWay;
  if (config.Producers.empty()) config.Producers = m_project.Producers;
  if (config.ProducersEmail.empty()) config.ProducersEmail = m_project.ProducersEmail;
  if (program_.Store && !program_.SaveConfig()) ReportSettingsNotWritten(program_.Store->ConfigIni, program_.Error());
  return fw::IDOK;
}

void CQuilloJarDlg::OnEditIntroduction() {
  CIntroDlg dlg(this);
  dlg.Text = m_project.Intro;
  if (dlg.DoModal() != fw::IDOK) return;
  m_project.Intro = dlg.Text;
  m_bModified = 1;
}

// ---- the desktop ----

void CQuilloJarDlg::OnHelpMaker() { fw::Desktop().OpenFile(plat::fs::ModuleDir() + G(u8"使用说明.htm")); }

void CQuilloJarDlg::OnHelpDownloader() {
  fw::Desktop().OpenFile(plat::fs::ModuleDir() + G(u8"QuilloGet使用说明.htm"));
}

void CQuilloJarDlg::OnOpenSourceUrl() {
  // The address comes from the project file: only a web address goes to the desktop.
  if (fw::IsWebUrl(m_project.LocationUrl)) fw::Desktop().OpenUrl(m_project.LocationUrl);
}

void CQuilloJarDlg::OnVisitHomePage() { fw::Desktop().OpenUrl(g_HomePageUrl); }

void CQuilloJarDlg::OnOnlineUpgrade() {
  const std::string updater = plat::fs::ModuleDir() + "Updrift.exe";
  if (plat::fs::IsRegularFile(updater)) fw::Desktop().StartProgram(updater, {});
}
