#include "maker_app/quillo_jar_dlg.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include <cstdio>

#include "book_engine/settings/home_page.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "framework/colors.h"
#include "framework/command_bar_theme.h"
#include "framework/data_exchange.h"
#include "framework/desktop.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "maker_app/about_dlg.h"
#include "maker_app/build_job_view.h"
#include "maker_app/caption_group_box.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_prop_dlg.h"
#include "maker_app/chapter_table_model.h"
#include "maker_app/elided_label.h"
#include "maker_app/intro_dlg.h"
#include "maker_app/maker_desktop.h"
#include "maker_app/new_project_dlg.h"
#include "maker_app/project_settings_dlg.h"
#include "maker_app/scheme_editor_dlg.h"
#include "maker_app/text_view_dlg.h"
#include "maker_app/title_dlg.h"
#include "platform/fs/fs.h"
#include "resources/maker/maker_resources.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/hyper_link.h"
#include "skin/skin_bar_theme.h"
#include "skin/skin_button.h"

namespace maker {

using namespace book;
using namespace res;
using fw::G;

namespace {

// The client area of template 102 (below the bars), in pixels.
constexpr int kClientWidth = 680;
constexpr int kClientHeight = 440;

using Dlg = CQuilloJarDlg;

bool Always(const Dlg&) { return true; }
bool Never(const Dlg&) { return false; }
bool Rows(const Dlg& d) { return d.Project().Count() > 0; }
bool Writable(const Dlg& d) { return !d.Project().IsReadOnly(); }
bool Saveable(const Dlg& d) { return d.Session().HasUnsavedChanges(); }
bool NoWorker(const Dlg& d) { return !d.IsWorkerRunning(); }
bool CanBuild(const Dlg& d) { return Rows(d) && NoWorker(d); }
bool Selected(const Dlg& d) { return d.FirstSelectedRow() >= 0; }
bool CanDelete(const Dlg& d) { return Selected(d) && Writable(d); }
bool CanMoveUp(const Dlg& d) { return d.FirstSelectedRow() > 0 && Writable(d); }
bool CanMoveDown(const Dlg& d) {
  const int s = d.FirstSelectedRow();
  return s >= 0 && s < d.Project().Count() - 1 && Writable(d);
}

// The command table: id, handler (null: the command does nothing), update rule. The buttons
// beside the chapter list follow their commands' rules (UpdateButtons).
const fw::Command<Dlg> kCommandTable[] = {
    {ID_NEW_PROJECT, &Dlg::OnNewProject, Always},
    {ID_OPEN_PROJECT, &Dlg::OnOpenProject, Always},
    {ID_SAVE_PROJECT, &Dlg::OnSaveProject, Saveable},
    {ID_SAVE_PROJECT_AS, nullptr, Never},
    {ID_TIDY_PROJECT, &Dlg::OnTidyProject, NoWorker},
    {ID_IMPORT_CHM, nullptr, Never},
    {ID_IMPORT_PDF, nullptr, Never},
    {ID_FILE_MRU_FIRST, nullptr, Never},
    {ID_FILE_MRU_LAST, nullptr, Never},
    {ID_FILE_EXIT, &Dlg::OnFileExit, Always},
    {ID_EDIT_UNDO, nullptr, Never},
    {ID_EDIT_REDO, nullptr, Never},
    {ID_EDIT_CUT, nullptr, Never},
    {ID_EDIT_COPY, nullptr, Never},
    {ID_EDIT_PASTE, nullptr, Never},
    {ID_EDIT_CLEAR, &Dlg::OnDeleteChapters, CanDelete},
    {ID_EDIT_SELECT_ALL, nullptr, Rows},
    {ID_ADD_FILES, &Dlg::OnAddFiles, Writable},
    {ID_ADD_DIRECTORY, &Dlg::OnAddDirectory, Writable},
    {ID_EDIT_INTRODUCTION, &Dlg::OnEditIntroduction, Always},
    {ID_ADD_COVER, nullptr, Never},
    {ID_BUILD_JAR, &Dlg::OnBuildJar, CanBuild},
    {ID_BUILD_CHM, &Dlg::OnBuildChm, CanBuild},
    {ID_BUILD_PDF, nullptr, CanBuild},
    {ID_BUILD_TXT, &Dlg::OnBuildTxt, CanBuild},
    {ID_PUBLISH, nullptr, Never},
    {ID_EDIT_SCHEME_LIBRARY, &Dlg::OnEditSchemeLibrary, Always},
    {ID_OPEN_SOURCE_URL, &Dlg::OnOpenSourceUrl, Always},
    {ID_CONFIG, &Dlg::OnConfigCommand, Always},
    {ID_APP_ABOUT, &Dlg::ShowAboutBox, Always},
    {ID_VISIT_HOME_PAGE, &Dlg::OnVisitHomePage, Always},
    {ID_HELP_MAKER, &Dlg::OnHelpMaker, Always},
    {ID_HELP_DOWNLOADER, &Dlg::OnHelpDownloader, Always},
    {ID_ONLINE_UPGRADE, &Dlg::OnOnlineUpgrade, Always},
    {IDC_VIEW_TEXT, &Dlg::OnViewText, Always},
    {ID_CHANGE_CHAPTER_TITLE, &Dlg::OnChangeChapterTitle, Always},
    {ID_TOGGLE_EDIT_LOCK, &Dlg::OnToggleEditLock, Always},
    {ID_TOGGLE_DOWNLOAD_LOCK, &Dlg::OnToggleDownloadLock, Always},
    {IDC_MOVE_UP, &Dlg::OnMoveUp, CanMoveUp},
    {IDC_MOVE_DOWN, &Dlg::OnMoveDown, CanMoveDown},
    {ID_MOVE_TO_TOP, &Dlg::OnMoveToTop, CanMoveUp},
    {ID_MOVE_TO_BOTTOM, &Dlg::OnMoveToBottom, CanMoveDown},
    // Buttons only: the job view enables the result and exit buttons.
    {IDC_PROPERTIES, &Dlg::OnChapterProperties, nullptr},
    {IDC_VIEW_RESULT, &Dlg::OnViewResult, nullptr},
    {IDC_EXIT, &Dlg::OnExit, nullptr},
};

const fw::Notify<Dlg> kNotifications[] = {
    {IDC_CHAPTER_LIST, fw::Event::SelChange, &Dlg::OnListItemChanged},
    {IDC_BOOK_TITLE, fw::Event::Changed, &Dlg::OnChangeBookTitle},
    {IDC_FILE_NAME, fw::Event::Changed, &Dlg::OnChangeFileName},
    {IDC_CHAPTER_LIST, fw::Event::DblClk, &Dlg::OnListDblClk},
    {IDC_CHAPTER_LIST, fw::Event::RClick, &Dlg::OnListRClick},
};

// The buttons beside the chapter list: the add buttons follow their commands; the others
// also need a selected row (the view and properties menu items stay enabled without one).
constexpr int kAddButtons[] = {ID_ADD_FILES, ID_ADD_DIRECTORY};
constexpr int kRowButtons[] = {IDC_PROPERTIES, IDC_VIEW_TEXT, ID_EDIT_CLEAR, IDC_MOVE_UP, IDC_MOVE_DOWN};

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

CQuilloJarDlg::CQuilloJarDlg(ProgramSettings& program, QWidget* parent) : CSkinDialog(parent), m_session(program) {
  SetCommands<Dlg>(kCommandTable);
  SetNotifications<Dlg>(kNotifications);
  SetFrameStyle(kMinimizeBox | kSystemMenu);
}

CQuilloJarDlg::~CQuilloJarDlg() {
  qApp->removeEventFilter(this);
  // A worker still running here is told to stop (again) and joined before the window goes.
  m_jobs.reset();
  // The chapter rows read the session's project, which goes before the child widgets do: the list shows
  // no model from here on (hiding the window still asks it for rows).
  delete m_rows;
  m_rows = nullptr;
}

// ---- template 102 ----

void CQuilloJarDlg::CreateControls() {
  setWindowTitle(QStringLiteral("Quillo ruzoz"));
  // Placed at its template position; PlaceBars moves it below the menu and tool bars.
  auto place = [this](int id, QWidget* w, int x, int y, int width, int height) {
    PlaceItem(id, w, x, y, width, height)->setProperty("templatePos", QPoint(x, y));
    return w;
  };
  auto label = [&](int id, const char8_t* text, int x, int y, int width) {
    auto* l = new QLabel(fw::Qs(G(text)));
    place(id, l, x, y, width, 20);
    return l;
  };
  auto button = [&](int id, const char8_t* text, int x, int y, int width, int height) {
    auto* b = new CSkinButton(G(text));
    b->setAutoDefault(false);
    place(id, b, x, y, width, height);
    return b;
  };

  label(IDC_BOOK_TITLE_LABEL, u8"电子书名(标题)：", 10, 9, 104);
  place(IDC_BOOK_TITLE, new QLineEdit, 114, 8, 226, 22);
  label(IDC_FILE_NAME_LABEL, u8"文件名：", 356, 9, 56);
  place(IDC_FILE_NAME, new QLineEdit, 412, 8, 160, 22);
  place(IDC_HOME_LINK, NewHomeLink(kDefaultHomePageUrl), 584, 9, 88, 20);

  place(IDC_PROJECT_GROUP, new CaptionGroupBox(fw::Qs(G(u8"编辑形成Quillo电子书的文本"))), 8, 36, 664, 320);
  m_rows = new CChapterTableModel(Project(), this);
  m_list = new CChapterListCtrl(m_rows);
  place(IDC_CHAPTER_LIST, m_list, 18, 58, 562, 288);
  const int bx = 588, bw = 76, bh = 26;
  button(ID_ADD_FILES, u8"加入文件", bx, 58, bw, bh);
  button(ID_ADD_DIRECTORY, u8"加入目录", bx, 90, bw, bh);
  button(ID_EDIT_CLEAR, u8"删除", bx, 130, bw, bh)->setIcon(QIcon(Bitmap(IDB_DELETE)));
  button(IDC_MOVE_UP, u8"上移", bx, 162, bw, bh)->setIcon(QIcon(Bitmap(IDB_MOVE_UP)));
  button(IDC_MOVE_DOWN, u8"下移", bx, 194, bw, bh)->setIcon(QIcon(Bitmap(IDB_MOVE_DOWN)));
  button(IDC_VIEW_TEXT, u8"查看", bx, 234, bw, bh);
  button(IDC_PROPERTIES, u8"属性", bx, 266, bw, bh);

  auto* progress = new CGradientProgressCtrl;
  place(IDC_PROGRESS, progress, 8, 362, 664, 16);
  // A failure's reason is at the end of its line: a line too long shows its end, and whole
  // as its tooltip.
  place(IDC_JOB_STATUS, new CElidedLabel, 8, 382, 664, 18);
  place(IDC_PROJECT_STATUS, new QLabel, 8, 408, 468, 20);
  CSkinButton* result = button(IDC_VIEW_RESULT, u8"查看成果", 484, 402, 92, 30);
  CSkinButton* exit = button(IDC_EXIT, u8"退  出", 582, 402, 90, 30);
  // Deliberate: the window's template holds a tree control that is made hidden and never used.
  auto* tree = new QTreeWidget;
  place(IDC_TREE_UNUSED, tree, 0, 0, 10, 10);
  tree->hide();

  resize(kClientMargins.left() + kClientWidth + kClientMargins.right(),
         kClientMargins.top() + kClientHeight + kClientMargins.bottom());

  CBuildJobView::Window window;
  window.owner = this;
  window.showStatus = [this](const std::string& line) {
    UpdateData(true);
    SetDlgItemText(IDC_JOB_STATUS, line);
    UpdateData(false);
  };
  window.reopen = [this](const std::string& path, bool readOnly) { OpenProject(path, readOnly); };
  window.commandsChanged = [this] { UpdateCommands(); };
  m_jobs = std::make_unique<CBuildJobView>(m_session, std::move(window), progress, result, exit);

  SetUpControls();
  CreateBars();
  qApp->installEventFilter(this);
}

void CQuilloJarDlg::DoDataExchange(fw::DataExchange& dx) {
  dx.Text(IDC_BOOK_TITLE, m_session.BookTitle);
  dx.Text(IDC_FILE_NAME, m_session.FileName);
}

// ---- start ----

bool CQuilloJarDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  setWindowIcon(QIcon(ProgramIcon()));

  // A command-line project that the open refuses (after its message) leaves the untitled
  // project, as a start without one.
  if (!m_session.StartUp([this](const std::string& path) { return OpenProject(path) == ProjectLoad::Loaded; })) {
    // Deliberate: one of three title prefixes; "Quillo ruzoz - " is the untitled project's.
    SetWindowText("Quillo ruzoz - " + G(u8"未命名.proj"));
    SetDlgItemText(IDC_PROJECT_GROUP, Project().Settings().ProjectPath);
  }
  UpdateButtons();
  EnableDlgItem(IDC_VIEW_RESULT, false);
  UpdateCommands();
  return true;
}

// The menu bar and toolbar with the command images and prompts, the system menu's About
// item and the exit key.
void CQuilloJarDlg::CreateBars() {
  // The bars take the skinned theme that the frame's start installs for later bars too.
  fw::SetCommandBarTheme(std::make_shared<CSkinBarTheme>());
  QMenuBar* menuBar = CreateMenuBar(MainMenu());
  QToolBar* toolBar = CreateToolBar(MainToolBar(), CommandImages(), 16);
  toolBar->setMovable(false);
  toolBar->setFloatable(false);
  // Menu items show the command images too, and the string table's prompts.
  const QPixmap images = CommandImages();
  for (QAction* a : menuBar->findChildren<QAction*>()) {
    const int id = a->data().toInt();
    if (const int i = CommandImageIndex(id); i >= 0 && !images.isNull())
      a->setIcon(QIcon(images.copy(i * 16, 0, 16, 16)));
    if (const std::string& s = LoadString(id); !s.empty()) a->setStatusTip(fw::Qs(s.substr(0, s.find('\n'))));
  }
  PlaceBars(menuBar, toolBar);
  AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_F4), ID_FILE_EXIT);
  if (const std::string& about = LoadString(IDS_ABOUTBOX); !about.empty()) {
    AppendSystemMenu(0, "");
    AppendSystemMenu(IDM_ABOUTBOX, about);
  }
}

// The chapter list's images and header pictures, the progress bar's colours, the buttons'
// pictures.
void CQuilloJarDlg::SetUpControls() {
  m_rows->SetImageList(BitmapWithKey(IDB_LIST_IMAGES, QColor(0xFF, 0xFF, 0xFF)), 16);
  const QColor green(0, 0xFF, 0);
  m_rows->SetHeaderImage(CChapterTableModel::kTitle, BitmapWithKey(IDB_HEADER_TITLE, green));
  m_rows->SetHeaderImage(CChapterTableModel::kFile, BitmapWithKey(IDB_HEADER_FILE, green));
  m_rows->SetHeaderImage(CChapterTableModel::kSource, BitmapWithKey(IDB_HEADER_SOURCE, green));

  auto* progress = Item<CGradientProgressCtrl>(IDC_PROGRESS);
  progress->StartColor = fw::Bgr(0xC87800);
  progress->EndColor = fw::Bgr(0xC87800);
  progress->FaceColor = fw::Bgr(0xFFFFFF);
  progress->LabelColor = fw::Bgr(0x64EA64);
  progress->BorderColor = fw::Bgr(0);
  progress->LabelMode = 1;

  for (int id : {ID_EDIT_CLEAR, IDC_MOVE_UP, IDC_MOVE_DOWN}) Item<CSkinButton>(id)->setIconSize(QSize(16, 16));
  Item<CSkinButton>(IDC_EXIT)->setIcon(QIcon(Bitmap(IDB_EXIT)));
  Item<CSkinButton>(IDC_VIEW_RESULT)->setIcon(QIcon(Bitmap(IDB_VIEW_RESULT)));
  for (int id : {IDC_EXIT, IDC_VIEW_RESULT}) Item<CSkinButton>(id)->setIconSize(QSize(20, 20));
}

void CQuilloJarDlg::PlaceBars(QMenuBar* menuBar, QToolBar* toolBar) {
  const int left = kClientMargins.left(), top = kClientMargins.top();
  const int menuH = menuBar->sizeHint().height();
  const int toolH = toolBar->sizeHint().height();
  menuBar->setGeometry(left, top, kClientWidth, menuH);
  toolBar->setGeometry(left, top + menuH, kClientWidth, toolH);
  const int barsH = menuH + toolH;
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant pos = w->property("templatePos");
    if (!pos.isValid()) continue;
    const QPoint p = pos.toPoint();
    w->move(left + p.x(), top + barsH + p.y());
  }
  resize(left + kClientWidth + kClientMargins.right(), top + barsH + kClientHeight + kClientMargins.bottom());
  menuBar->raise();
  toolBar->raise();
}

// ---- what the window shows ----

void CQuilloJarDlg::UpdateStatusText() {
  char count[32];
  std::snprintf(count, sizeof count, "%d", Project().Count());
  SetDlgItemText(IDC_PROJECT_STATUS,
                 G(u8"工程文件: < ") + Project().Settings().ProjectPath + G(u8" > 共计 ") + count + G(u8" 文本文件"));
}

void CQuilloJarDlg::UpdateButtons() {
  for (int id : kAddButtons) EnableDlgItem(id, IsCommandEnabled(id));
  for (int id : kRowButtons) EnableDlgItem(id, Selected(*this) && IsCommandEnabled(id));
}

bool CQuilloJarDlg::IsWorkerRunning() const { return m_jobs && m_jobs->IsWorkerRunning(); }

int CQuilloJarDlg::FirstSelectedRow() const { return m_list ? m_list->GetFirstSelectedRow() : -1; }

void CQuilloJarDlg::ShowProject(const std::string& titlePrefix) {
  const std::string& path = Project().Settings().ProjectPath;
  SetWindowText(titlePrefix + FileNameOf(path));
  SetDlgItemText(IDC_PROJECT_GROUP, path);
  m_rows->Reset();
  UpdateData(false);
  UpdateStatusText();
  UpdateButtons();
}

// ---- the window's end ----

void CQuilloJarDlg::OnListItemChanged() {
  UpdateButtons();
  UpdateCommands();
}

void CQuilloJarDlg::OnExit() {
  if (m_session.Job() != JobState::Idle) return;
  // The project is saved whatever its state, the two edits too (an opened ".index" becomes
  // its ".proj"; an untitled project asks for a name). A cancelled save dialog still exits,
  // and so does a "no" to replacing a project file changed since (it stays as it is on disk);
  // a failed write, or "cancel" to that question, keeps the window so that nothing is lost.
  bool stay = false;
  if (SaveProject(&stay) == SaveResult::Failed || stay) return;
  OnCancel();
}

void CQuilloJarDlg::OnFileExit() { OnCancel(); }

void CQuilloJarDlg::OnSysCommand(int id) {
  if ((id >= 16 && id <= 31) || id == ID_APP_ABOUT) {
    ShowAboutBox();
    return;
  }
  CSkinDialog::OnSysCommand(id);
}

void CQuilloJarDlg::OnClose() {
  // Refused while a job runs, and while a stopped job has not yet sent its end record.
  if (m_session.Job() != JobState::Idle) {
    // Deliberate: the message names the JAR book whichever job runs (CHM, TXT and tidy too).
    fw::MessageBox(this, G(u8"程序正在创建JAR ,现在不能中止程序? \n要关闭程序请先停止创建JAR书!"),
                   G(u8"警告!现在不能关闭程序"), fw::MB_OK | fw::MB_ICONWARNING);
    return;
  }
  CSkinDialog::OnClose();
}

void CQuilloJarDlg::OnCancel() {
  SaveProgramSettings();
  CSkinDialog::OnCancel();
}

void CQuilloJarDlg::SaveProgramSettings() { ReportSettingsNotWritten(m_session.SaveProgramSettings()); }

void CQuilloJarDlg::ReportSettingsNotWritten(const CMakerSession::NotWritten& failed) {
  if (failed.files.empty()) return;
  std::string list = failed.files;
  while (!list.empty() && list.back() == '\n') list.pop_back();
  fw::MessageBox(this, G(u8"设置文件不能写入:\n") + list + "\n" + failed.reasons + G(u8"这些设置的改动没有保存。"),
                 fw::AppTitle(), fw::MB_OK | fw::MB_ICONERROR);
}

void CQuilloJarDlg::OnDestroy() {
  if (m_list) m_list->HideCellTip();
  if (m_jobs) m_jobs->StopAndWait();
  // The scheme library and the defaults belong to the application: nothing a worker could
  // still read is freed here (a job works on its own copies). The settings files are written
  // when the window is cancelled; here only when it ended otherwise.
  SaveProgramSettings();
  CSkinDialog::OnDestroy();
}

bool CQuilloJarDlg::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // Enter and Esc never end the window.
  if (widget && widget->window() == this && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
  }
  return CSkinDialog::eventFilter(watched, event);
}

// ---- project: open, new, save ----

ProjectLoad CQuilloJarDlg::OpenProject(const std::string& path, bool readOnly) {
  const std::string caption = G(u8"打开工程文件");
  // A file that fails to load leaves the open project as it was.
  switch (m_session.Open(path, readOnly)) {
    case ProjectLoad::Loaded:
      break;
    case ProjectLoad::NotAProject:
      fw::MessageBox(this, path + G(u8"\n不是工程文件，或者文件头已经损坏，不能打开。"), caption,
                     fw::MB_OK | fw::MB_ICONERROR);
      return ProjectLoad::NotAProject;
    case ProjectLoad::Unreadable:
      fw::MessageBox(this, path + G(u8"\n不能读取工程文件：") + Project().Error(), caption,
                     fw::MB_OK | fw::MB_ICONERROR);
      return ProjectLoad::Unreadable;
  }
  // Deliberate: an opened project's title prefix has two blanks before the dash.
  ShowProject("Quillo ruzoz  - ");
  return ProjectLoad::Loaded;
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
  const std::vector<std::string> files = fw::OpenFiles(
      this, desktop::OpenProjectRequest(GetDriveDir(Project().Settings().ProjectPath), &readOnly));
  if (files.empty()) return;
  // The project just opened has no changes yet; its buttons were set as it was shown.
  if (OpenProject(files.front(), readOnly) != ProjectLoad::Loaded) return;
  m_jobs->DisableResultWhenIdle();
}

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
  m_jobs->DisableResultWhenIdle();
}

CQuilloJarDlg::SaveResult CQuilloJarDlg::SaveProject(bool* stay) {
  if (!UpdateData(true)) return SaveResult::NotSaved;
  const std::string caption = G(u8"保存工程");
  CMakerSession::SaveQuestions ask;
  ask.chooseName = [this](const std::string& path) {
    // The untitled name is proposed where the choosers were last used, else in its own folder.
    const std::string folder = fw::ChooserFolder(GetDriveDir(path));
    return fw::SaveFile(this, desktop::SaveProjectRequest(plat::fs::WithTrailingSeparator(folder) + FileNameOf(path)));
  };
  ask.replaceBeside = [&](const std::string& path) {
    return fw::MessageBox(this, G(u8"工程文件已经存在:\n") + path + G(u8"\n要覆盖它吗?"), caption,
                          fw::MB_YESNO | fw::MB_ICONQUESTION) == fw::IDYES;
  };
  ask.replaceChanged = [&](const std::string& path) {
    std::string text = G(u8"工程文件在本窗口打开或保存之后已被修改(也许是另一个窗口或程序保存了它):\n") + path +
                       G(u8"\n要用本窗口的工程覆盖它吗? 那样,它的这些修改会丢失。\n");
    text += stay ? G(u8"选“否”不写入工程文件,直接退出;选“取消”回到窗口。")
                 : G(u8"选“否”不写入,磁盘上的工程文件保持不变。");
    // Enter keeps the other save: 否 writes nothing; at the exit button 取消, which also keeps
    // this window and its project open.
    const unsigned buttons = stay ? fw::MB_YESNOCANCEL | fw::MB_DEFBUTTON3 : fw::MB_YESNO | fw::MB_DEFBUTTON2;
    const int answer = fw::MessageBox(this, text, caption, buttons | fw::MB_ICONWARNING);
    if (stay) *stay = answer != fw::IDYES && answer != fw::IDNO;
    return answer == fw::IDYES;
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

// ---- the two edits, the settings and the introduction ----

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

void CQuilloJarDlg::OnEditSchemeLibrary() {
  CSchemeEditorDlg editor(this);
  editor.Program = &m_session.Program();
  editor.DoModal();
}

// ---- the desktop ----

void CQuilloJarDlg::OnHelpMaker() { desktop::OpenMakerHelp(); }
void CQuilloJarDlg::OnHelpDownloader() { desktop::OpenDownloaderHelp(); }
void CQuilloJarDlg::OnOpenSourceUrl() { desktop::OpenSourceUrl(Project().Settings().LocationUrl); }
void CQuilloJarDlg::OnVisitHomePage() { fw::Desktop().OpenUrl(kDefaultHomePageUrl); }
void CQuilloJarDlg::OnOnlineUpgrade() { desktop::StartUpdater(); }

void CQuilloJarDlg::ShowAboutBox() {
  CAboutDlg dlg(this);
  dlg.DoModal();
}

// ---- the chapter list ----

void CQuilloJarDlg::OnAddFiles() {
  const std::vector<std::string> files = fw::OpenFiles(this, desktop::AddFilesRequest());
  if (files.empty()) return;
  m_rows->AddFiles(files);
  UpdateStatusText();
}

void CQuilloJarDlg::OnAddDirectory() {
  if (!UpdateData(true)) return;
  fw::FileRequest request;
  request.title = G(u8"请选择要加入工程文本所在目录:");
  const auto folder = fw::ChooseFolder(this, request);
  if (!folder) return;
  m_rows->AddFiles(CProject::ChapterFilesOf(*folder));
  Project().SetModified();
  UpdateData(false);
  UpdateStatusText();
}

void CQuilloJarDlg::OnDeleteChapters() {
  m_rows->Delete(m_list->GetSelectedRows());
  UpdateStatusText();
  UpdateButtons();
}

void CQuilloJarDlg::MoveSelectedRow(RowMove how) {
  if (m_list->MoveFirstSelected(how)) UpdateButtons();
}

void CQuilloJarDlg::OnMoveUp() { MoveSelectedRow(RowMove::Up); }
void CQuilloJarDlg::OnMoveDown() { MoveSelectedRow(RowMove::Down); }
void CQuilloJarDlg::OnMoveToTop() { MoveSelectedRow(RowMove::ToTop); }
void CQuilloJarDlg::OnMoveToBottom() { MoveSelectedRow(RowMove::ToBottom); }

void CQuilloJarDlg::ToggleLocks(const std::vector<int>& rows, CProject::LockKind kind) {
  if (Project().ToggleLocks(rows, kind)) m_rows->RowsChanged(rows);
}

void CQuilloJarDlg::OnToggleEditLock() { ToggleLocks(m_list->GetSelectedRows(), CProject::LockKind::Edit); }
void CQuilloJarDlg::OnToggleDownloadLock() {
  ToggleLocks(m_list->GetSelectedRows(), CProject::LockKind::Download);
}

void CQuilloJarDlg::OnChangeChapterTitle() {
  for (int row : m_list->GetSelectedRows()) {
    CTitleDlg dlg(this);
    dlg.Text = Project().At(row)->Item.Title;
    const int result = dlg.DoModal();
    if (result == IDC_TITLE_CANCEL_ALL) break;
    if (result != fw::IDOK) continue;
    m_rows->Retitle(row, dlg.Text);
  }
}

void CQuilloJarDlg::OnChapterProperties() {
  CChapterPropDlg dlg(Project(), FirstSelectedRow(), this);
  dlg.RowChanged = [this](int row) { m_rows->RowsChanged({row}); };
  dlg.DoModal();
  // Deliberate: the properties dialog marks the project modified whatever its result.
  Project().SetModified();
}

void CQuilloJarDlg::OnViewText() {
  const int row = FirstSelectedRow();
  if (row < 0) return;
  CTextViewDlg dlg(Project(), row, this);
  dlg.Library = &m_session.Program().Schemes;
  dlg.DoModal();
  // Deliberate: viewing a chapter marks the project modified, though nothing changed.
  Project().SetModified();
}

void CQuilloJarDlg::OnListDblClk() {
  const QModelIndex index = m_list->indexAt(m_list->LastClickPos());
  if (!index.isValid()) return;
  const int row = index.row();
  switch (index.column()) {
    case CChapterTableModel::kEditLock:
    case CChapterTableModel::kDownloadLock:
      // The row's own lock flips; its record decides (a row without one stays as it is).
      ToggleLocks({row}, index.column() == CChapterTableModel::kEditLock ? CProject::LockKind::Edit
                                                                         : CProject::LockKind::Download);
      Project().SetModified();
      break;
    case CChapterTableModel::kTitle:
      OnChapterProperties();
      break;
    case CChapterTableModel::kFile:
    case CChapterTableModel::kSource:
    case CChapterTableModel::kSize:
      m_list->clearSelection();
      m_list->SelectRow(row, true);
      OnCommand(IDC_VIEW_TEXT);
      break;
    default:
      break;
  }
}

void CQuilloJarDlg::OnListRClick() {
  const QPoint pos = m_list->LastClickPos();
  if (!m_list->indexAt(pos).isValid()) return;
  TrackPopupMenu(ChapterPopupMenu(), m_list->viewport()->mapToGlobal(pos));
}

// ---- build jobs ----

void CQuilloJarDlg::OnBuildJar() { RunJobCommand(BuildJobKind::Jar); }
void CQuilloJarDlg::OnBuildChm() { RunJobCommand(BuildJobKind::Chm); }
void CQuilloJarDlg::OnBuildTxt() { RunJobCommand(BuildJobKind::Txt); }
void CQuilloJarDlg::OnTidyProject() { RunJobCommand(BuildJobKind::Tidy); }

void CQuilloJarDlg::RunJobCommand(BuildJobKind kind) {
  // One job at a time, whatever the menus show.
  switch (m_session.CanStartJob(kind, IsWorkerRunning())) {
    case CMakerSession::JobStart::Go:
      break;
    case CMakerSession::JobStart::Ignored:
      return;
    case CMakerSession::JobStart::ReadOnlyTidy:
      fw::MessageBox(this, G(u8"工程以只读方式打开,不能整理工程文件。"), fw::AppTitle(),
                     fw::MB_OK | fw::MB_ICONWARNING);
      return;
  }
  if (OnConfig() != fw::IDOK) return;
  // A read-only project is built from its file as it is; otherwise the file must hold what
  // the window shows (a failed save has said why; a cancelled one just stops).
  if (!Project().IsReadOnly() && SaveProject() != SaveResult::Saved) return;
  // The session's names are the edits' texts: the settings and the save took them.
  m_jobs->Start(Project().Settings().ProjectPath, kind);
}

void CQuilloJarDlg::OnViewResult() { m_jobs->OnResultButton(); }

}  // namespace maker
