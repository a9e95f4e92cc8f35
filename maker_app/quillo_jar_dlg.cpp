#include "maker_app/quillo_jar_dlg.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <cstdio>

#include "book_engine/settings/home_page.h"
#include "book_engine/settings/settings_store.h"
#include "framework/colors.h"
#include "framework/command_bar_theme.h"
#include "framework/data_exchange.h"
#include "framework/desktop.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "framework/ui_channel.h"
#include "maker_app/caption_group_box.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_table_model.h"
#include "platform/fs/fs.h"
#include "resources/maker/maker_resources.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/hyper_link.h"
#include "skin/skin_bar_theme.h"
#include "skin/skin_button.h"

using namespace book;

using namespace res;
using fw::G;

namespace {

// The client area of template 102 (below the bars), in pixels.
constexpr int kClientWidth = 680;
constexpr int kClientHeight = 440;

using fw::Bgr;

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
// of the chapter list take their rules too (UpdateButtons); the menu items of the view and
// properties commands stay enabled, their buttons need a selected row.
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
    // Buttons only: the job state enables 1020 and the exit button.
    {IDC_PROPERTIES, &Dlg::OnChapterProperties, nullptr},
    {IDC_VIEW_RESULT, &Dlg::OnViewResult, nullptr},
    {IDC_EXIT, &Dlg::OnExit, nullptr},
};

const fw::Command<Dlg>* FindCommand(int id) {
  for (const fw::Command<Dlg>& row : kCommandTable)
    if (row.id == id) return &row;
  return nullptr;
}

const fw::Notify<Dlg> kNotifications[] = {
    {IDC_CHAPTER_LIST, fw::Event::SelChange, &Dlg::OnListItemChanged},
    {IDC_BOOK_TITLE, fw::Event::Changed, &Dlg::OnChangeBookTitle},
    {IDC_FILE_NAME, fw::Event::Changed, &Dlg::OnChangeFileName},
    {IDC_CHAPTER_LIST, fw::Event::DblClk, &Dlg::OnListDblClk},
    {IDC_CHAPTER_LIST, fw::Event::RClick, &Dlg::OnListRClick},
};

}  // namespace

CQuilloJarDlg::CQuilloJarDlg(ProgramSettings& program, QWidget* parent) : CSkinDialog(parent), m_session(program) {
  SetCommands<Dlg>(kCommandTable);
  SetNotifications<Dlg>(kNotifications);
  SetFrameStyle(kMinimizeBox | kSystemMenu);
}

CQuilloJarDlg::~CQuilloJarDlg() {
  qApp->removeEventFilter(this);
  // A worker still running here is told to stop (again) and joined before the window goes;
  // its sends return at once from now on, so it cannot wait for this thread.
  m_buildHost.Shutdown(std::chrono::milliseconds(0));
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

  m_progress = new CGradientProgressCtrl;
  place(IDC_PROGRESS, m_progress, 8, 362, 664, 16);
  place(IDC_JOB_STATUS, new QLabel, 8, 382, 664, 18);
  place(IDC_PROJECT_STATUS, new QLabel, 8, 408, 468, 20);
  m_btnResult = button(IDC_VIEW_RESULT, u8"查看成果", 484, 402, 92, 30);
  m_btnExit = button(IDC_EXIT, u8"退  出", 582, 402, 90, 30);
  // Deliberate: the window's template holds a tree control that is made hidden and never used.
  auto* tree = new QTreeWidget;
  place(IDC_TREE_UNUSED, tree, 0, 0, 10, 10);
  tree->hide();

  resize(kClientMargins.left() + kClientWidth + kClientMargins.right(),
         kClientMargins.top() + kClientHeight + kClientMargins.bottom());

  SetUpList();
  SetUpButtons();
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
  if (!m_session.StartUp([this](const std::string& path) { return OpenProject(path) != 0; })) {
    // Deliberate: one of three title prefixes; "Quillo ruzoz - " is the untitled project's.
    SetWindowText("Quillo ruzoz - " + G(u8"未命名.proj"));
    SetDlgItemText(IDC_PROJECT_GROUP, Project().Settings().ProjectPath);
  }
  m_buildHost.Stop();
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

// The chapter list: images, header pictures.
void CQuilloJarDlg::SetUpList() {
  m_rows->SetImageList(BitmapWithKey(IDB_LIST_IMAGES, QColor(0xFF, 0xFF, 0xFF)), 16);
  const QColor green(0, 0xFF, 0);
  m_rows->SetHeaderImage(CChapterTableModel::kTitle, BitmapWithKey(IDB_HEADER_TITLE, green));
  m_rows->SetHeaderImage(CChapterTableModel::kFile, BitmapWithKey(IDB_HEADER_FILE, green));
  m_rows->SetHeaderImage(CChapterTableModel::kSource, BitmapWithKey(IDB_HEADER_SOURCE, green));
}

void CQuilloJarDlg::SetUpButtons() {
  m_progress->StartColor = Bgr(0xC87800);
  m_progress->EndColor = Bgr(0xC87800);
  m_progress->FaceColor = Bgr(0xFFFFFF);
  m_progress->LabelColor = Bgr(0x64EA64);
  m_progress->BorderColor = Bgr(0);
  m_progress->LabelMode = 1;

  for (int id : {ID_EDIT_CLEAR, IDC_MOVE_UP, IDC_MOVE_DOWN}) Item<CSkinButton>(id)->setIconSize(QSize(16, 16));
  m_btnExit->setIcon(QIcon(Bitmap(IDB_EXIT)));
  m_btnResult->setIcon(QIcon(Bitmap(IDB_VIEW_RESULT)));
  for (CSkinButton* b : {m_btnExit, m_btnResult}) b->setIconSize(QSize(20, 20));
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

// ---- the project ----

void CQuilloJarDlg::UpdateStatusText() {
  char count[32];
  std::snprintf(count, sizeof count, "%d", Project().Count());
  SetDlgItemText(IDC_PROJECT_STATUS,
                 G(u8"工程文件: < ") + Project().Settings().ProjectPath + G(u8" > 共计 ") + count + G(u8" 文本文件"));
}

void CQuilloJarDlg::UpdateButtons() {
  for (int id : {IDC_PROPERTIES, IDC_VIEW_TEXT}) EnableDlgItem(id, Selected(*this));
  for (int id : {ID_EDIT_CLEAR, IDC_MOVE_UP, IDC_MOVE_DOWN}) EnableDlgItem(id, CommandRule(id));
}

void CQuilloJarDlg::EnableAddButtons(bool enable) {
  EnableDlgItem(ID_ADD_FILES, enable);
  EnableDlgItem(ID_ADD_DIRECTORY, enable);
}

// ---- commands ----

bool CQuilloJarDlg::CommandRule(int id) const {
  const fw::Command<Dlg>* row = FindCommand(id);
  return row && row->update && row->update(*this);
}

bool CQuilloJarDlg::IsWorkerRunning() const { return m_buildHost.IsRunning(); }

int CQuilloJarDlg::FirstSelectedRow() const { return m_list ? m_list->GetFirstSelectedRow() : -1; }

void CQuilloJarDlg::OnListItemChanged() {
  UpdateButtons();
  UpdateCommands();
}

void CQuilloJarDlg::OnExit() {
  if (m_session.Job() != JobState::Idle) return;
  // The project is saved whatever its state, the two edits too (an opened ".index" becomes
  // its ".proj"; an untitled project asks for a name). A cancelled save dialog still exits;
  // a failed write keeps the window so that nothing is lost.
  if (SaveProject() == SaveResult::Failed) return;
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
  if (IsWorkerRunning()) {
    m_buildHost.Stop();
    // Up to 2 seconds, handling the worker's sends meanwhile.
    const std::shared_ptr<plat::thread::SyncChannel>& channel = m_buildHost.Run().channel;
    channel->WaitWhileHandlingSends([this] { return !IsWorkerRunning(); }, std::chrono::seconds(2));
    // Still running (an outside compiler, say): it reports to nobody from now on; the
    // window joins it when it is destroyed.
    if (IsWorkerRunning()) channel->Detach();
  }
  // The scheme library and the defaults belong to the application: nothing a worker could
  // still read is freed here (a job works on its own copies). The settings files are written
  // when the window is cancelled; here only when it ended otherwise.
  SaveProgramSettings();
  CSkinDialog::OnDestroy();
}

// ---- keyboard and mouse ----

bool CQuilloJarDlg::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return CSkinDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
      break;
    }
    default:
      break;
  }
  return CSkinDialog::eventFilter(watched, event);
}

