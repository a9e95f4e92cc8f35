/*
 * Drives one chapter download from the ticked rows to a finished project. OnOK collects the ticked
 * links, writes the project a first time, turns it into tasks and gives them to the scheduler. A
 * timer on the dialog's thread then ticks the scheduler, which reports back through the
 * IChapterRows methods at the end of the file. When the run ends, OnDownloadFinished writes the
 * outcomes and frees the buttons. Row numbers tie everything together: row r of the list shows
 * m_urls[r] and m_titles[r].
 */
#include "downloader_app/chapter_download_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <cstdio>
#include <ctime>

#include "book_engine/records/book_settings.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "downloader_app/downloader_resources.h"
#include "downloader_app/project_opener.h"
#include "downloader_app/x_list_ctrl.h"
#include "downloader_core/site_rules.h"
#include "framework/colors.h"
#include "framework/desktop.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "framework/ui_channel.h"
#include "platform/fs/fs.h"
#include "platform/text/format.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/skin_button.h"

namespace dlapp {

using fw::G;
using namespace res;

namespace {

// The size inside the skin's margins; CreateControls adds kClientMargins to get the window's size.
constexpr int kClientWidth = 600;
constexpr int kClientHeight = 400;
constexpr long kUrlColour = 0x80001C;
constexpr long kStatusColour = 0x800080;
// The longest text a chapter's status ends with (the scheduler's), with a two-digit code, and
// the cell's margins around a text.
const char8_t kLongestStatus[] = u8"下载失败，一般性错误，多次重试无效！代码：(99)";
constexpr int kCellPadding = 16;

using plat::text::Format;

// The Download button's pictures: a down arrow (still), and twelve frames of a turning ring.
QIcon DownloadIcon(int frame) {
  // A negative frame gives the arrow, 0 to 11 a frame of the ring.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (frame < 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x70, 0xC0));
    p.drawRect(6, 2, 4, 6);
    p.drawPolygon(QPolygon{QPoint(2, 8), QPoint(14, 8), QPoint(8, 14)});
  } else {
    for (int i = 0; i < 12; ++i) {
      // The spoke numbered like the frame is brightest and those behind it fade. For frame 3,
      // spoke 3 gets 224, spoke 2 gets 206 and spoke 4, the oldest, 224 - 11 * 18 = 26. Adding 12
      // keeps the remainder from going negative when the spoke number exceeds the frame.
      const int shade = 0xE0 - ((12 + frame - i) % 12) * 0x12;
      p.setPen(QPen(QColor(shade / 3, shade / 2, shade), 2));
      p.save();
      p.translate(8, 8);
      p.rotate(i * 30);
      p.drawLine(0, -3, 0, -6);
      p.restore();
    }
  }
  return QIcon(pm);
}

QIcon StopIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC0, 0x30, 0x30));
  p.drawRect(3, 3, 10, 10);
  return QIcon(pm);
}

}  // namespace

// The scheduler receives this dialog as its row display, so it must not outlive it. Nothing runs
// yet: the timer is only set up here, and OnOK starts it.
CChapterDownloadDlg::CChapterDownloadDlg(std::vector<std::string> urls, std::vector<std::string> titles,
                                         std::string locationUrl, std::string locationName, std::string bookName,
                                         ChapterDownloadSettings settings, QWidget* parent)
    : CSkinDialog(parent),
      m_urls(std::move(urls)),
      m_titles(std::move(titles)),
      m_strLocationUrl(std::move(locationUrl)),
      m_strLocationName(std::move(locationName)),
      m_strBookName(std::move(bookName)),
      m_config(std::move(settings.Config)),
      m_rules(std::move(settings.Rules)),
      scheduler_(std::make_unique<dlcore::CChapterScheduler>(*this, [] { return fw::UiChannel::Create(); })) {
  // Gives every URL a title, empty if the caller passed too few, because FillList and OnOK index
  // both vectors with the same number.
  m_titles.resize(m_urls.size());
  static const fw::Command<CChapterDownloadDlg> kCommands[] = {
      {IDC_CHAPTERS_BROWSE, &CChapterDownloadDlg::OnBrowse},
      {IDC_CHAPTERS_OPEN_PROJECT, &CChapterDownloadDlg::OnOpenProject},
  };
  SetCommands<CChapterDownloadDlg>(kCommands);
  timer_.setInterval(dlcore::kTickMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    scheduler_->Tick();
    // Asked after the tick, since it may be the tick that ends the run.
    if (!scheduler_->IsTimerOn()) timer_.stop();
  });
}

CChapterDownloadDlg::~CChapterDownloadDlg() {
  // The timer goes first because its handler uses scheduler_, which the next line sets to null.
  timer_.stop();
  scheduler_.reset();  // stops and joins the workers
}

void CChapterDownloadDlg::CreateControls() {
  SetWindowText(G(u8"下载HTML页面"));
  const int ox = kClientMargins.left(), oy = kClientMargins.top();

  PlaceClientItem(0, new QLabel(fw::Qs(G(u8"保存文件名:"))), 10, 12, 76, 20);
  auto* edit = new QLineEdit;
  edit->setReadOnly(true);  // it only shows the chosen file
  PlaceClientItem(IDC_CHAPTERS_SAVE_NAME, edit, 88, 11, 462, 22);
  PlaceClientButton(IDC_CHAPTERS_BROWSE, G(u8".."), 556, 9, 34);

  m_list = new CXListCtrl;
  PlaceClientItem(IDC_CHAPTERS_LIST, m_list, 10, 42, 580, 262);
  // The status column is as wide as the longest text a chapter ends with; the title and the
  // URL share the rest of the list's inner width.
  const int inner = m_list->width() - 2;
  const int status = m_list->fontMetrics().horizontalAdvance(QString::fromUtf8(kLongestStatus)) + kCellPadding;
  // 4 pixels stay free, and what the division loses goes to the status column. With an inner width
  // of 578 and a status text of 301, w is 136 and the last column gets 578 - 272 - 4 = 302.
  const int w = (inner - 4 - status) / 2;
  m_list->SetColumns({G(u8"链接内容"), G(u8"链接地址"), G(u8"状态")}, {w, w, inner - 2 * w - 4});
  m_list->SetHeaderImage(kTitleColumn, 1);
  // A click on a cell or on the header leads to a full recount, so no running total can drift from
  // the ticks.
  m_list->OnCellCheckClicked = [this](int, int) { UpdateSelectionCount(); };
  m_list->OnHeaderCheckClicked = [this](int) { UpdateSelectionCount(); };

  PlaceClientItem(IDC_CHAPTERS_STATUS, new QLabel, 10, 310, 580, 20);
  m_progress = new CGradientProgressCtrl;
  // Equal ends make the gradient a single colour.
  m_progress->StartColor = m_progress->EndColor = fw::Bgr(0xC87800);
  m_progress->FaceColor = fw::Bgr(0xFFFFFF);
  m_progress->LabelColor = fw::Bgr(0x64EA64);
  m_progress->BorderColor = fw::Bgr(0);
  m_progress->LabelMode = 1;
  PlaceClientItem(IDC_CHAPTERS_PROGRESS, m_progress, 10, 334, 580, 20);

  const int by = 366;
  PlaceClientButton(IDC_CHAPTERS_BACK, G(u8"上一步"), 10, by, 80);
  PlaceClientButton(IDC_CHAPTERS_VIEW, G(u8"查看"), 96, by, 80);
  PlaceClientButton(IDC_CHAPTERS_OPEN_PROJECT, G(u8"打开文件"), 330, by, 84);
  auto* ok = PlaceClientButton(fw::IDOK, G(u8"下载(&O)"), 420, by, 84);
  ok->setDefault(true);
  ok->setIcon(DownloadIcon(-1));
  PlaceClientButton(fw::IDCANCEL, G(u8"退出"), 510, by, 80);

  resize(ox + kClientWidth + kClientMargins.right(), oy + kClientHeight + kClientMargins.bottom());
}

bool CChapterDownloadDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  FillList();
  // Each opening starts without a file name, so the first press on Download asks for one.
  m_strSaveName.clear();
  SetDlgItemText(IDC_CHAPTERS_SAVE_NAME, "");
  SetWindowText("QuilloGet V1.00 - " + m_strBookName);
  UpdateSelectionCount();
  // There is no project to open yet; SetRunButtons enables the button when a run ends.
  EnableDlgItem(IDC_CHAPTERS_OPEN_PROJECT, false);
  EnableDlgItem(IDC_CHAPTERS_BACK, false);
  ShowDlgItem(IDC_CHAPTERS_VIEW, false);
  return true;
}

// Rows are added in the order of m_urls and all start ticked. OnOK relies on row and index being
// equal, so a change that sorts or skips rows must carry the index along.
void CChapterDownloadDlg::FillList() {
  m_list->RemoveAllRows();
  for (std::size_t i = 0; i < m_urls.size(); ++i) {
    const int row = static_cast<int>(i);
    m_list->AddRow(row, m_titles[i]);
    m_list->SetCellCheck(row, kTitleColumn, 1);
    m_list->SetCellToolTip(row, kTitleColumn, m_titles[i]);
    m_list->SetCellText(row, kUrlColumn, m_urls[i].c_str(), kUrlColour, -1);
    m_list->SetCellToolTip(row, kUrlColumn, m_urls[i]);
    // Stands until a run starts; OnOK then resets the status of every row, ticked or not.
    m_list->SetCellText(row, kStatusColumn, "  no link...", kStatusColour, -1);
  }
}

void CChapterDownloadDlg::UpdateSelectionCount() {
  int ticked = 0;
  for (int r = 0; r < m_list->GetRowCount(); ++r) ticked += m_list->GetCellCheck(r, kTitleColumn) == 1 ? 1 : 0;
  SetDlgItemText(IDC_CHAPTERS_STATUS, Format(G(u8"当前选定 %d 个链接文件准备下载"), ticked));
}

// Returns 0 when the user cancels, and an earlier choice in m_strSaveName then stays. Without a
// book name the proposal comes from the title part of the location URL.
int CChapterDownloadDlg::OnBrowseProject() {
  std::string name = m_strBookName;
  if (name.empty()) {
    book::CPathSplit split(m_strLocationUrl);
    split.Split();
    name = split.GetTitle();
  }
  fw::FileRequest request;
  request.filter = G(u8"Quillo Proj工程文件(*.proj)|*.proj||");
  // A bare name: the chooser proposes it in the folder the choosers were last used in.
  request.initialPath = book::MakeSafeFileName(name) + ".proj";
  // The chooser adds the extension before it asks about overwriting an existing project.
  request.defaultExt = "proj";
  const std::optional<std::string> chosen = fw::SaveFile(this, request);
  if (!chosen || chosen->empty()) return 0;
  m_strSaveName = *chosen;
  // A chooser that left the extension off.
  book::CPathSplit split(m_strSaveName);
  split.Split();
  // Only a missing extension is added: "book" becomes "book.proj", while "book.txt" stays as
  // chosen.
  if (split.GetExt().empty()) m_strSaveName += ".proj";
  SetDlgItemText(IDC_CHAPTERS_SAVE_NAME, m_strSaveName);
  return 1;
}

// Everything that can stop the start (no file name, no ticks, a refused overwrite, a failed write)
// comes before project_ is replaced, so the previous project stays intact on those exits.
void CChapterDownloadDlg::OnOK() {
  // Enter or a second press while a run is on must not rebuild the tasks under the workers.
  if (scheduler_->Running()) return;
  // The chooser opens only while no name is set; a later run reuses the file chosen before.
  if (m_strSaveName.empty() && !OnBrowseProject()) return;

  // The two lists run in parallel: with rows 0, 2 and 3 ticked, links[1] belongs to row 2.
  // MakeTasks needs both, so that progress reaches the right row although the unticked ones are
  // left out.
  std::vector<dlcore::ChapterLink> links;
  std::vector<int> rows;
  for (int r = 0; r < m_list->GetRowCount() && r < static_cast<int>(m_urls.size()); ++r) {
    if (m_list->GetCellCheck(r, kTitleColumn) != 1) continue;
    links.push_back({m_urls[r], m_titles[r]});
    rows.push_back(r);
  }
  // Built beside project_, because the question below still needs the old project's path and its
  // record of what was last written.
  dlcore::CChapterProject next;
  next.Prepare(m_strSaveName, m_config, m_strLocationUrl, m_strLocationName);
  // Nothing ticked ends quietly, before any file is written.
  if (links.empty()) return;
  // A new run writes the project afresh: changes made to it since (in the e-book maker) are
  // lost unless the user wants that (Enter keeps them).
  if (next.ProjectPath() == project_.ProjectPath() && project_.ChangedSinceWritten() &&
      fw::MessageBox(this,
                     G(u8"工程文件在上次下载后已被修改:\n") + project_.ProjectPath() +
                         G(u8"\n重新下载将按默认设置重写它，这些修改会丢失。是否继续?"),
                     G(u8"重下载"), fw::MB_YESNO | fw::MB_DEFBUTTON2 | fw::MB_ICONQUESTION) != fw::IDYES) {
    return;
  }
  if (!next.WriteFirst(links)) {
    fw::MessageBox(this, next.Error() + G(u8"\n下载没有开始。"), fw::AppTitle(), fw::MB_OK | fw::MB_ICONERROR);
    return;
  }
  project_ = std::move(next);
  // Set only after a successful write, so Open never gets a path that was merely chosen.
  m_strProjectPath = project_.ProjectPath();

  for (int r = 0; r < m_list->GetRowCount(); ++r) m_list->SetCellText(r, kStatusColumn, G(u8" 未连接"));
  std::vector<dlcore::DownloadTask> tasks = project_.MakeTasks(links, rows);
  SetDlgItemText(IDC_CHAPTERS_STATUS, Format(G(u8"开始下载，共%03d个文件正在下载 ... "), static_cast<int>(tasks.size())));
  // One step per chapter, whatever its size; SetRunProgress passes the number finished.
  m_progress->SetRange(0, static_cast<int>(tasks.size()));
  m_progress->SetPos(0);
  // Copied for each run and before BeginRun, so a change to m_rules takes effect with the next
  // run.
  scheduler_->Settings().Hosts = m_rules;
  // On a refusal the buttons have not been switched and the timer is not running, so only the
  // project has to be released.
  if (!scheduler_->BeginRun(std::move(tasks), project_.Folder(), project_.ChapterFolder())) {
    project_.EndRun();  // no run: the project is free for another job again
    return;
  }
  SetRunButtons(true);
  timer_.start();
}

// The cancel button has two roles: it stops a run while one is on and leaves the dialog otherwise.
void CChapterDownloadDlg::SetRunButtons(bool running) {
  EnableDlgItem(IDC_CHAPTERS_OPEN_PROJECT, !running);
  auto* stop = Item<CSkinButton>(fw::IDCANCEL);
  stop->setText(fw::Qs(running ? G(u8"中止") : G(u8"退出")));
  stop->setIcon(running ? StopIcon() : QIcon());
  auto* ok = Item<CSkinButton>(fw::IDOK);
  // Only the end of a run changes this label, so the button offers a repeat from then on.
  if (!running) ok->setText(fw::Qs(G(u8"重下载")));
  // Puts the still arrow back in place of the last ring frame from SetAnimationFrame.
  ok->setIcon(DownloadIcon(-1));
  EnableDlgItem(fw::IDOK, !running);
}

// Reached from the scheduler through OnRunFinished. The buttons are switched back last, so
// Download and Open stay disabled while the questions and messages here are on screen.
void CChapterDownloadDlg::OnDownloadFinished() {
  const std::vector<dlcore::DownloadTask>& tasks = scheduler_->Tasks();
  // The bar is filled even when chapters failed; the summary tells how they ended.
  m_progress->SetPos(static_cast<int>(tasks.size()));
  SetDlgItemText(IDC_CHAPTERS_STATUS, dlcore::CChapterProject::Summary(tasks));
  // The project changed on disk during the run (saved in the e-book maker meanwhile): the
  // outcomes replace it only when the user wants that; no (Enter's) keeps the other program's save.
  if (project_.ChangedSinceWritten() &&
      fw::MessageBox(this,
                     G(u8"工程文件在下载期间已被修改:\n") + project_.ProjectPath() +
                         G(u8"\n写入各章节的下载结果将覆盖这些修改。是否写入?"),
                     fw::AppTitle(), fw::MB_YESNO | fw::MB_DEFBUTTON2 | fw::MB_ICONQUESTION) != fw::IDYES) {
    // Nothing to write: the file on disk stays as the other program saved it.
  } else if (!project_.SaveResults(tasks, std::time(nullptr))) {
    fw::MessageBox(this, project_.Error() + G(u8"\n各章节的下载结果没有记入工程文件。"), fw::AppTitle(),
                   fw::MB_OK | fw::MB_ICONERROR);
  }
  project_.EndRun();  // another job may rewrite the project now
  const std::string sound = "sound\\m_01.wav";
  // The path is relative, so the sound depends on the current folder; without the file a beep
  // marks the end.
  if (plat::fs::IsFile(sound)) fw::Desktop().PlaySound(sound);
  else QApplication::beep();
  SetRunButtons(false);
}

// Opens the project that was written, which differs from m_strSaveName when the user has since
// chosen another file.
void CChapterDownloadDlg::OnOpenProject() {
  if (m_strProjectPath.empty()) return;
  OpenProjectWithDesktop(m_strProjectPath);
}

// During a run the first press only asks for the stop; a press after the run has ended closes the
// dialog.
void CChapterDownloadDlg::OnCancel() {
  if (scheduler_->Stop()) return;  // a run stops (or is stopping): the dialog stays
  CSkinDialog::OnCancel();
}

// Unlike the cancel button, closing the window does not stop a run: it warns and leaves the run
// going.
void CChapterDownloadDlg::OnClose() {
  if (scheduler_->Busy()) {
    fw::MessageBox(this, G(u8"程序正在下载 ,现在不能中止程序? \n要关闭程序请先停止下载!"),
                   G(u8"警告!现在不能关闭程序"), fw::MB_OK | fw::MB_ICONWARNING);
    return;
  }
  OnCancel();
}

void CChapterDownloadDlg::OnDestroy() {
  // Stopped before the shutdown so that no further tick reaches a scheduler that is closing down.
  timer_.stop();
  scheduler_->Shutdown();
}

void CChapterDownloadDlg::keyPressEvent(QKeyEvent* event) {
  // QDialog would treat Escape as cancel, which here could stop a run or close the window by
  // accident.
  if (event->key() == Qt::Key_Escape) {  // swallowed
    event->accept();
    return;
  }
  CSkinDialog::keyPressEvent(event);
}

// ---- the rows of a run ----

void CChapterDownloadDlg::SetRowStatus(int row, const std::string& text) {
  m_list->SetCellText(row, kStatusColumn, text);
  // The tooltip carries the same text, for a message too long for its column.
  m_list->SetCellToolTip(row, kStatusColumn, text);
}

// The bar is drawn in the URL cell, which returns to plain text in EndRowProgress.
void CChapterDownloadDlg::StartRowProgress(int row) { m_list->StartCellProgress(row, kUrlColumn, true); }

void CChapterDownloadDlg::SetRowProgress(int row, int percent) { m_list->SetCellProgress(row, kUrlColumn, percent); }

void CChapterDownloadDlg::SetRowUrlText(int row, const std::string& text) {
  m_list->SetCellText(row, kUrlColumn, text);
}

void CChapterDownloadDlg::EndRowProgress(int row, const std::string& url, std::uint32_t colour) {
  // The bar is ended before the URL is written back in the colour the scheduler passes for the
  // outcome.
  m_list->EndCellProgress(row, kUrlColumn);
  m_list->SetCellText(row, kUrlColumn, url.c_str(), static_cast<long>(colour), -1);
}

void CChapterDownloadDlg::SetRunProgress(int finished) { m_progress->SetPos(finished); }

void CChapterDownloadDlg::SetAnimationFrame(int frame) {
  // Frames go to the Download button, which is disabled during the run and so serves as the
  // activity sign.
  if (auto* ok = Item<CSkinButton>(fw::IDOK)) ok->setIcon(DownloadIcon(frame));
}

}  // namespace dlapp
