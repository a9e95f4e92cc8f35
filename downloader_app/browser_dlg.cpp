/*
 * Runs a small browser window: the address edit feeds m_strAddress through the data exchange, and
 * OnGo hands that to the web view. The view is created on the first initialisation that finds no
 * obstacle, and a later one reuses it. A notice label takes the same place when the view cannot
 * start or its render process dies.
 */
#include "downloader_app/browser_dlg.h"

#include <unistd.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QWebEngineView>
#include <cstdlib>
#include <cstring>

#include "downloader_app/downloader_resources.h"
#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "skin/skin_button.h"

namespace dlapp {

using fw::G;
using namespace res;

CBrowserDlg::CBrowserDlg(QWidget* parent) : fw::CDialog(parent) {
  static const fw::Command<CBrowserDlg> kCommands[] = {{IDC_BROWSER_GO, &CBrowserDlg::OnGo}};
  SetCommands<CBrowserDlg>(kCommands);
}

CBrowserDlg::~CBrowserDlg() = default;

QString CBrowserDlg::WebViewProblem() {
  // The effective user counts, so a program raised to root by its file mode is caught as well.
  if (::geteuid() != 0) return {};
  const char* off = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if ((off && std::strcmp(off, "1") == 0) || (flags && std::strstr(flags, "--no-sandbox"))) return {};
  return fw::Qs(G(u8"以 root 身份运行时网页浏览组件无法启动(它的沙箱不能在 root 下运行)。"
                  u8"请以普通用户身份运行本程序。"));
}

void CBrowserDlg::CreateControls() {
  SetWindowText(G(u8"重下载对话框"));
  PlaceItem(0, new QLabel(fw::Qs(G(u8"目录地址:"))), 10, 13, 70, 20);
  PlaceItem(IDC_BROWSER_ADDRESS, new QLineEdit, 80, 11, 300, 24);
  auto* go = new CSkinButton("Button1");
  go->setDefault(true);  // Enter in the address opens it
  PlaceItem(IDC_BROWSER_GO, go, 390, 10, 90, 26);
  m_frame = new QFrame;
  m_frame->setFrameStyle(QFrame::NoFrame);
  PlaceItem(IDC_BROWSER_VIEW_FRAME, m_frame, 10, 44, 470, 446);
  auto* ok = new CSkinButton("OK");
  // Without this a focused OK or Cancel would become the default button and take Enter from the
  // address edit.
  ok->setAutoDefault(false);
  PlaceItem(fw::IDOK, ok, 300, 502, 84, 28);
  auto* cancel = new CSkinButton("Cancel");
  cancel->setAutoDefault(false);
  PlaceItem(fw::IDCANCEL, cancel, 396, 502, 84, 28);
  resize(490, 540);
}

void CBrowserDlg::DoDataExchange(fw::DataExchange& dx) { dx.Text(IDC_BROWSER_ADDRESS, m_strAddress); }

QRect CBrowserDlg::InsideFrame() const { return m_frame->geometry().adjusted(2, 2, -2, -2); }

void CBrowserDlg::ShowNotice(const QString& text) {
  // The label is made on first use and kept; its parent, the dialog, deletes it.
  if (!m_notice) {
    m_notice = new QLabel(this);
    m_notice->setWordWrap(true);
    m_notice->setMargin(16);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_notice->setGeometry(InsideFrame());
  }
  m_notice->setText(text);
  m_notice->show();
  m_notice->raise();
  if (m_view) m_view->hide();
}

// isVisible is also false while the dialog itself is hidden, so the text is empty then.
QString CBrowserDlg::NoticeText() const { return m_notice && m_notice->isVisible() ? m_notice->text() : QString(); }

bool CBrowserDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  if (m_view) {
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
    return true;
  }
  if (const QString problem = WebViewProblem(); !problem.isEmpty()) {
    ShowNotice(problem);
    return true;
  }
  m_view = new QWebEngineView(this);
  m_view->setGeometry(InsideFrame());
  connect(m_view, &QWebEngineView::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
            // A normal end is no failure and must not cover the page with a notice.
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            ShowNotice(fw::Qs(G(u8"网页浏览组件已停止运行(代码 ")) + QString::number(code) + QStringLiteral(")."));
          });
  m_view->show();
  m_view->setUrl(QUrl(QStringLiteral("about:blank")));
  return true;
}

void CBrowserDlg::OnGo() {
  // The edit is read first, since m_strAddress otherwise still holds the previous address.
  UpdateData(true);
  if (m_view && !m_strAddress.empty()) {
    const QString address = fw::Qs(m_strAddress).trimmed();
    // A bare host such as "example.org" becomes an http address and an absolute path a file
    // address. Trimming affects only this copy, not the text written back to the edit.
    m_view->setUrl(QUrl::fromUserInput(address, QString(), QUrl::AssumeLocalFile));
  }
  UpdateData(false);
}

}  // namespace dlapp
