/*
 * Switches between child dialogs with a row of tabs, keeping titles, pages and template ids in
 * parallel arrays. Pages are added first; CreatePages then creates them and their tabs in the same
 * order, so a tab's index is also its page's index. Afterwards a click or SetActivePage hides the
 * current page and shows the chosen one.
 */
#include "skin/page_tab_ctrl.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include "framework/text.h"

CPageTabCtrl::CPageTabCtrl(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  connect(bar_, &QTabBar::tabBarClicked, this, [this](int index) { OnTabClicked(index); });
}

CPageTabCtrl::~CPageTabCtrl() {
  // The QWidget destructor runs after this one and deletes the children still attached, so the
  // pages must be detached here. A page deleted earlier reads as null through its QPointer.
  for (int i = 0; i < PageCount; ++i)
    if (Pages[i]) Pages[i]->setParent(nullptr);
}

bool CPageTabCtrl::AddPage(std::string titleGbk, fw::CDialog* page, unsigned templateId) {
  if (PageCount >= MAX_PAGES) return false;
  Titles[PageCount] = std::move(titleGbk);
  Pages[PageCount] = page;
  TemplateIds[PageCount] = templateId;
  ++PageCount;
  return true;
}

fw::CDialog* CPageTabCtrl::GetPage(int index) const {
  return index >= 0 && index < PageCount ? Pages[index].data() : nullptr;
}

void CPageTabCtrl::CreatePages() {
  // A second call does nothing, so a page added after the first gets no tab.
  if (created_) return;
  created_ = true;
  for (int i = 0; i < PageCount; ++i) {
    if (Pages[i]) Pages[i]->Create(this);
    bar_->addTab(fw::Qs(Titles[i]));
  }
  bar_->resize(bar_->sizeHint().width(), bar_->sizeHint().height());
  LayoutPages();
}

QRect CPageTabCtrl::PageRect() const {
  // Below tab 0: from its left edge, one pixel under it, to two pixels inside the right
  // edge and three above the bottom of the control.
  const QRect t = bar_->tabRect(0).translated(bar_->pos());
  // With tab 0 at y 0 and 24 high in a control 200 high, the page starts at y 25 and is 173 high.
  const int tBottom = t.y() + t.height();
  return QRect(t.x(), tBottom + 1, width() - t.x() - 2, height() - tBottom - 3);
}

void CPageTabCtrl::LayoutPages() {
  if (PageCount == 0) return;
  const QRect r = PageRect();
  for (int i = 0; i < PageCount; ++i) {
    if (!Pages[i]) continue;
    Pages[i]->setGeometry(r);
    Pages[i]->setVisible(i == 0);
  }
}

void CPageTabCtrl::resizeEvent(QResizeEvent*) {
  bar_->resize(std::min(width(), bar_->sizeHint().width()), bar_->sizeHint().height());
  // Before CreatePages there is no tab 0 to place the pages under. LayoutPages is not used here
  // because it would bring page 0 back into view.
  if (!created_ || PageCount == 0) return;
  const QRect r = PageRect();
  for (int i = 0; i < PageCount; ++i)
    if (Pages[i]) Pages[i]->setGeometry(r);
}

void CPageTabCtrl::OnTabClicked(int index) {
  // Qt reports -1 for a click on the bar beside the tabs.
  if (index < 0 || index >= PageCount || index == CurrentPage) return;
  if (Pages[CurrentPage]) Pages[CurrentPage]->hide();
  CurrentPage = index;
  if (Pages[CurrentPage]) Pages[CurrentPage]->show();
}

int CPageTabCtrl::SetActivePage(int index) {
  if (index < 0 || index >= PageCount) return -1;
  const int old = CurrentPage;
  if (index != CurrentPage) {
    if (Pages[CurrentPage]) Pages[CurrentPage]->hide();
    CurrentPage = index;
    if (Pages[CurrentPage]) Pages[CurrentPage]->show();
    // This moves the highlight without emitting tabBarClicked, so OnTabClicked does not run as
    // well.
    bar_->setCurrentIndex(index);
  }
  return old;
}

void CPageTabCtrl::paintEvent(QPaintEvent*) {
  // Off screen: the #E6E6E6 background, then the pane's border, then one copy to the window.
  QImage image(size(), QImage::Format_RGB32);
  image.fill(QColor(0xE6, 0xE6, 0xE6));
  {
    QPainter ip(&image);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    const int top = bar_->height() - 1;
    frame.rect = QRect(0, top, width(), height() - top);
    frame.tabBarSize = bar_->size();
    frame.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &ip, this);
    // The frame draws no fill; keep the background colour inside it.
  }
  QPainter p(this);
  p.drawImage(0, 0, image);
}
