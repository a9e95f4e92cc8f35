/*
 * Builds the About box in two steps: one creates and places the controls, the other fills them and
 * starts the scrolling. The second uses the member pointers unchecked, so CreateControls must have
 * run before OnInitDialog reaches them. The credits travel as one GBK string that the control
 * splits into lines.
 */
#include "maker_app/about_dlg.h"

#include "book_engine/settings/home_page.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "skin/credits_static.h"
#include "skin/hyper_link.h"
#include "skin/skin_button.h"
#include "resources/maker/maker_resources.h"

namespace maker {

using fw::G;

CAboutDlg::CAboutDlg(QWidget* parent) : fw::CDialog(parent) {}

// Converted to GBK once, at the first call; the static outlives the dialogs, so the returned
// reference stays valid.
const std::string& CAboutDlg::CreditsText() {
  // A trailing tab marks a title line, a line feed a group line, a carriage return a group
  // title; the other lines are plain.
  static const std::string text = G(
      u8"QuilloJar V1.10\t|"
      u8"电子书制作工具\n|"
      u8"|"
      u8"软件声明\r|"
      u8"本软件为免费软件，|"
      u8"个人使用、复制和传播均不收费。|"
      u8"请勿将本软件用于商业用途，|"
      u8"也请勿修改后冒名发布。|"
      u8"使用本软件制作的电子书，|"
      u8"其内容的版权归原作者所有，|"
      u8"请只为自己已合法取得的作品制作电子书。|"
      u8"作者不对因使用本软件而造成的|"
      u8"任何损失承担责任。|"
      u8"|"
      u8"制作人员\n|"
      u8"|"
      u8"程序设计\r|"
      u8"Quillo 团队|"
      u8"|"
      u8"电子邮件\r|"
      u8"quillo@localhost|"
      u8"|"
      u8"主页\r|"
      u8"http://localhost/|"
      u8"|"
      u8"功能简介\n|"
      u8"|"
      u8"把网上下载的小说章节整理成文本，|"
      u8"按整理方案去除广告、重新分行、转换标点，|"
      u8"生成 JAR 手机电子书（分卷自动切分），|"
      u8"生成 CHM 电子书，|"
      u8"生成 TXT(UNICODE) 电子书压缩包，|"
      u8"配合 QuilloGet 批量下载网上小说，|"
      u8"浏览器中一键把小说目录交给 QuilloGet。|"
      u8"|"
      u8"感谢您的使用！\t|"
      u8"|"
      u8"Quillo 工作室  中国  2026|"
      u8"|"
      u8"|");
  return text;
}

void CAboutDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"关于Quillo Jar V1.00")));
  // Template 255: 235 x 161 dialog units.
  setFixedSize(352, 242);
  // Positions are pixels in the 352-wide window: the credits end at 10 + 332 = 342 and the button
  // at 262 + 80 = 342, leaving a margin of 10.
  m_credits = PlaceItem(res::IDC_ABOUT_CREDITS, new CCreditsStatic, 10, 10, 332, 184);
  m_link = PlaceItem(res::IDC_ABOUT_HOME_LINK, new CHyperLink, 10, 206, 180, 22);
  m_btnOk = new CSkinButton(G(u8"确认(&O)"));
  m_btnOk->setDefault(true);
  PlaceItem(fw::IDOK, m_btnOk, 262, 204, 80, 28);
}

bool CAboutDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  // The separator must match the one CreditsText puts between its lines.
  m_credits->SetCredits(CreditsText(), '|');
  m_credits->SetSpeed(1, 0);
  m_credits->SetColor(0, QColor(0, 0, 0xFF));  // 0xFF0000 as a COLORREF: blue
  // Comes after the text, speed and colour, so scrolling begins with them set.
  m_credits->StartScrolling();
  m_link->SetLink(G(u8"Quillo 电子书主页"), book::kDefaultHomePageUrl);
  m_link->SetBkColor(QColor(0xE6, 0xE6, 0xE6));
  return true;
}

}  // namespace maker
