// A tab control that shows one child dialog (a page) per tab below its tab row. Only mouse
// clicks on the tabs (and SetActivePage) switch the page shown; the keyboard moves the
// highlighted tab only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <string>

#include "framework/dialog.h"

class QTabBar;

class CPageTabCtrl : public QWidget {
 public:
  static constexpr int MAX_PAGES = 16;

  explicit CPageTabCtrl(QWidget* parent = nullptr);
  // The pages belong to the caller: they are handed back (unparented) here, never deleted.
  ~CPageTabCtrl() override;

  // false, and nothing stored, when MAX_PAGES pages exist.
  bool AddPage(std::string titleGbk, fw::CDialog* page, unsigned templateId);
  // Once, after the pages are added: creates each page as a child, adds its tab, shows page 0.
  void CreatePages();
  // The previously shown index, or -1 (and no change) when index is out of range.
  int SetActivePage(int index);
  // Places every page below the tab row; shows page 0 and hides the others.
  void LayoutPages();

  int GetPageCount() const { return PageCount; }
  int GetCurrentPage() const { return CurrentPage; }
  fw::CDialog* GetPage(int index) const;
  QTabBar* TabBar() const { return bar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnTabClicked(int index);
  QRect PageRect() const;

  std::array<std::string, MAX_PAGES> Titles;
  std::array<unsigned, MAX_PAGES> TemplateIds{};
  std::array<QPointer<fw::CDialog>, MAX_PAGES> Pages;
  int PageCount = 0;
  int CurrentPage = 0;
  bool created_ = false;
  QTabBar* bar_;
};
