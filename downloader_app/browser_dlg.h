// The browser dialog: a small window with a web view (Qt WebEngine) that opens the address the
// user types. Where the web view cannot run, the window still opens and says why.
#pragma once

#include <QRect>
#include <QString>
#include <string>

#include "framework/dialog.h"

class QFrame;
class QLabel;
class QWebEngineView;

namespace dlapp {

class CBrowserDlg : public fw::CDialog {
 public:
  explicit CBrowserDlg(QWidget* parent = nullptr);
  ~CBrowserDlg() override;

  // Button "Button1": opens the address in the edit (an address without a scheme is read as
  // a user types it: a host, a path) and shows it in the edit again.
  void OnGo();

  // Why a web view cannot run in this process (empty when it can): Chromium refuses to run
  // as root with its sandbox on, and nothing here switches the sandbox off by itself.
  static QString WebViewProblem();

  QWebEngineView* View() const { return m_view; }
  // The text shown in place of the web view when it cannot run or has stopped (empty when
  // the view runs).
  QString NoticeText() const;

  std::string m_strAddress;  // the address edit (GBK)

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange& dx) override;

 private:
  // The marked frame's inside, 2 pixels in: where the web view or the notice stands.
  QRect InsideFrame() const;
  void ShowNotice(const QString& text);

  QFrame* m_frame = nullptr;
  QWebEngineView* m_view = nullptr;
  QLabel* m_notice = nullptr;
};

}  // namespace dlapp
