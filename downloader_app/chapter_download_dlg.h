// The chapter download dialog: lists the links ticked in the link list, asks where the
// project goes, writes the project for the e-book maker, fetches the ticked chapters through
// the chapter scheduler (up to five at once, a progress bar in each row), writes the project
// again with every chapter's outcome, and opens the project with the desktop.
#pragma once

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "downloader_core/chapter_project.h"
#include "downloader_core/chapter_scheduler.h"
#include "downloader_core/site_rules.h"
#include "skin/skin_dialog.h"

class CGradientProgressCtrl;

namespace dlapp {

class CXListCtrl;

// The chapter list's columns.
inline constexpr int kTitleColumn = 0;
inline constexpr int kUrlColumn = 1;
inline constexpr int kStatusColumn = 2;

// What the dialog takes from the program's settings, read by the application before it opens:
// the book defaults that a new project starts from and the site rules of the chapter run.
struct ChapterDownloadSettings {
  book::CBookSettings Config;
  dlcore::SiteRules Rules;
};

class CChapterDownloadDlg : public CSkinDialog, public dlcore::IChapterRows {
 public:
  // The ticked links' URLs and titles (same order, as the link list gave them), the page's
  // location URL and name, the book name the user confirmed (texts are GBK), and what the
  // program's settings give the run.
  CChapterDownloadDlg(std::vector<std::string> urls, std::vector<std::string> titles, std::string locationUrl,
                      std::string locationName, std::string bookName, ChapterDownloadSettings settings = {},
                      QWidget* parent = nullptr);
  ~CChapterDownloadDlg() override;

  // 1 when a project file was chosen.
  int OnBrowseProject();
  void OnBrowse() { OnBrowseProject(); }
  void OnOpenProject();
  void UpdateSelectionCount();
  // The run's end: summary, the second project write, buttons.
  void OnDownloadFinished();

  CXListCtrl* List() const { return m_list; }
  dlcore::CChapterScheduler& Scheduler() { return *scheduler_; }
  const dlcore::CChapterProject& Project() const { return project_; }
  QTimer& Timer() { return timer_; }

  std::vector<std::string> m_urls;
  std::vector<std::string> m_titles;
  std::string m_strLocationUrl;
  std::string m_strLocationName;
  std::string m_strBookName;
  std::string m_strSaveName;    // the project file the user chose
  std::string m_strProjectPath;  // the project file written
  book::CBookSettings m_config;  // the book defaults of QuConfig.ini, as the program gave them
  dlcore::SiteRules m_rules;     // the site rules of QuConfig.ini, as the program gave them

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnDestroy() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // IChapterRows
  void SetRowStatus(int row, const std::string& text) override;
  void StartRowProgress(int row) override;
  void SetRowProgress(int row, int percent) override;
  void SetRowUrlText(int row, const std::string& text) override;
  void EndRowProgress(int row, const std::string& url, std::uint32_t colour) override;
  void SetRunProgress(int finished) override;
  void SetAnimationFrame(int frame) override;
  void OnRunFinished() override { OnDownloadFinished(); }

  void FillList();
  void SetRunButtons(bool running);

  CXListCtrl* m_list = nullptr;
  CGradientProgressCtrl* m_progress = nullptr;
  dlcore::CChapterProject project_;
  std::unique_ptr<dlcore::CChapterScheduler> scheduler_;
  QTimer timer_;
};

}  // namespace dlapp
