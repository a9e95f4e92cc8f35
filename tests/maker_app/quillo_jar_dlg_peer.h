// Tests reach the main window's controls and job state through this peer: Peer(dlg).m_list
// and so on. A member the tests need is bound here once. The project itself is the window's
// Project(); rows are added and removed through its chapter model, as the helpers below do.
#pragma once

#include <numeric>

#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_table_model.h"
#include "maker_app/quillo_jar_dlg.h"
#include "skin/skin_button.h"

class CQuilloJarDlgTestPeer {
 public:
  explicit CQuilloJarDlgTestPeer(CQuilloJarDlg& d)
      : m_btnExit(d.m_btnExit),
        m_btnProperties(d.m_btnProperties),
        m_linkHome(d.m_linkHome),
        m_btnView(d.m_btnView),
        m_btnDelete(d.m_btnDelete),
        m_btnAddFiles(d.m_btnAddFiles),
        m_btnAddDir(d.m_btnAddDir),
        m_btnResult(d.m_btnResult),
        m_btnUp(d.m_btnUp),
        m_btnDown(d.m_btnDown),
        m_progress(d.m_progress),
        m_list(d.m_list),
        m_strBookTitle(d.m_strBookTitle),
        m_strFileName(d.m_strFileName),
        m_buildHost(d.m_buildHost),
        m_bAborting(d.m_bAborting),
        m_strLastOutputDir(d.m_strLastOutputDir),
        m_strLastOutputFile(d.m_strLastOutputFile),
        m_strCmdLineProject(d.m_strCmdLineProject),
        m_toolBar(d.m_toolBar),
        m_menuBar(d.m_menuBar),
        m_header(d.m_header)
        {}

  CSkinButton*& m_btnExit;
  CSkinButton*& m_btnProperties;
  CHyperLink*& m_linkHome;
  CSkinButton*& m_btnView;
  CSkinButton*& m_btnDelete;
  CSkinButton*& m_btnAddFiles;
  CSkinButton*& m_btnAddDir;
  CSkinButton*& m_btnResult;
  CSkinButton*& m_btnUp;
  CSkinButton*& m_btnDown;
  CGradientProgressCtrl*& m_progress;
  CChapterListCtrl*& m_list;
  std::string& m_strBookTitle;
  std::string& m_strFileName;
  plat::thread::WorkerHost& m_buildHost;
  int& m_bAborting;
  std::string& m_strLastOutputDir;
  std::string& m_strLastOutputFile;
  std::string& m_strCmdLineProject;
  QToolBar*& m_toolBar;
  QMenuBar*& m_menuBar;
  QHeaderView*& m_header;
};

inline CQuilloJarDlgTestPeer Peer(CQuilloJarDlg& d) { return CQuilloJarDlgTestPeer(d); }

// Appends an added chapter row with this title (the project's modified state stays).
inline void AddChapterRow(CQuilloJarDlg& d, const std::string& title, const std::string& file) {
  const bool modified = d.Project().IsModified();
  d.ChapterRows().AddFiles({file});
  d.ChapterRows().Retitle(d.RowCount() - 1, title);
  d.Project().SetModified(modified);
}

// Removes every chapter row (the project's modified state stays).
inline void ClearChapterRows(CQuilloJarDlg& d) {
  const bool modified = d.Project().IsModified();
  std::vector<int> rows(static_cast<std::size_t>(d.RowCount()));
  std::iota(rows.begin(), rows.end(), 0);
  d.ChapterRows().Delete(rows);
  d.Project().SetModified(modified);
}
