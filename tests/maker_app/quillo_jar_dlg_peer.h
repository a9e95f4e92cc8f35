// Tests reach the main window's controls (by their ids) and its job view and host through this
// peer: Peer(dlg).m_list and so on. What the window decides by (the project, the edits' texts, the
// job state, the last job's output) is read through its session, dlg.Session(); rows are
// added and removed through the chapter list's model, as the helpers below do.
#pragma once

#include <QMenuBar>
#include <QToolBar>
#include <numeric>

#include "maker_app/build_job_view.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_table_model.h"
#include "maker_app/quillo_jar_dlg.h"
#include "resources/maker/maker_resources.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/hyper_link.h"
#include "skin/skin_button.h"

using namespace maker;

class CQuilloJarDlgTestPeer {
 public:
  explicit CQuilloJarDlgTestPeer(CQuilloJarDlg& d)
      : m_btnExit(d.Item<CSkinButton>(res::IDC_EXIT)),
        m_btnProperties(d.Item<CSkinButton>(res::IDC_PROPERTIES)),
        m_linkHome(d.Item<CHyperLink>(res::IDC_HOME_LINK)),
        m_btnView(d.Item<CSkinButton>(res::IDC_VIEW_TEXT)),
        m_btnDelete(d.Item<CSkinButton>(res::ID_EDIT_CLEAR)),
        m_btnResult(d.Item<CSkinButton>(res::IDC_VIEW_RESULT)),
        m_progress(d.Item<CGradientProgressCtrl>(res::IDC_PROGRESS)),
        m_list(d.Item<CChapterListCtrl>(res::IDC_CHAPTER_LIST)),
        m_toolBar(d.findChild<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)),
        m_menuBar(d.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)),
        m_jobs(*d.m_jobs),
        m_buildHost(d.m_jobs->Host()) {}

  CSkinButton* m_btnExit;
  CSkinButton* m_btnProperties;
  CHyperLink* m_linkHome;
  CSkinButton* m_btnView;
  CSkinButton* m_btnDelete;
  CSkinButton* m_btnResult;
  CGradientProgressCtrl* m_progress;
  CChapterListCtrl* m_list;
  QToolBar* m_toolBar;
  QMenuBar* m_menuBar;
  // Starts jobs and takes their records as the worker's sink hands them over.
  CBuildJobView& m_jobs;
  plat::thread::WorkerHost& m_buildHost;
};

inline CQuilloJarDlgTestPeer Peer(CQuilloJarDlg& d) { return CQuilloJarDlgTestPeer(d); }

// The chapter list's model: a change to the project's chapters through it is shown.
inline CChapterTableModel& ChapterRows(CQuilloJarDlg& d) {
  return *static_cast<CChapterTableModel*>(Peer(d).m_list->model());
}

// Appends an added chapter row with this title (the project's modified state stays).
inline void AddChapterRow(CQuilloJarDlg& d, const std::string& title, const std::string& file) {
  const bool modified = d.Project().IsModified();
  ChapterRows(d).AddFiles({file});
  ChapterRows(d).Retitle(d.Project().Count() - 1, title);
  d.Project().SetModified(modified);
}

// Removes every chapter row (the project's modified state stays).
inline void ClearChapterRows(CQuilloJarDlg& d) {
  const bool modified = d.Project().IsModified();
  std::vector<int> rows(static_cast<std::size_t>(d.Project().Count()));
  std::iota(rows.begin(), rows.end(), 0);
  ChapterRows(d).Delete(rows);
  d.Project().SetModified(modified);
}
