// Tests reach the main window's members through this peer: Peer(dlg).m_list and so on.
// A member the tests need is bound here once.
#pragma once

#include "maker_app/chapter_list_ctrl.h"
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
        m_project(d.m_project),
        m_chapters(d.m_chapters),
        m_pBuildThread(d.m_pBuildThread),
        m_bBuilding(d.m_bBuilding),
        m_bAborting(d.m_bAborting),
        m_strLastOutputDir(d.m_strLastOutputDir),
        m_strLastOutputFile(d.m_strLastOutputFile),
        m_strCmdLineProject(d.m_strCmdLineProject),
        m_bModified(d.m_bModified),
        m_bReadOnly(d.m_bReadOnly),
        m_toolBar(d.m_toolBar),
        m_menuBar(d.m_menuBar),
        m_header(d.m_header),
        m_channel(d.m_channel) {}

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
  book::CBookSettings& m_project;
  book::ChapterList& m_chapters;
  std::unique_ptr<CWorkerThread>& m_pBuildThread;
  std::shared_ptr<std::atomic<int>>& m_bBuilding;
  int& m_bAborting;
  std::string& m_strLastOutputDir;
  std::string& m_strLastOutputFile;
  std::string& m_strCmdLineProject;
  int& m_bModified;
  int& m_bReadOnly;
  QToolBar*& m_toolBar;
  QMenuBar*& m_menuBar;
  QHeaderView*& m_header;
  std::shared_ptr<fw::UiChannel>& m_channel;
};

inline CQuilloJarDlgTestPeer Peer(CQuilloJarDlg& d) { return CQuilloJarDlgTestPeer(d); }
