/*
 * Builds the title dialog from code: CreateControls places a prompt, an edit field and three
 * buttons, and DoDataExchange ties the field to Text. The third button has no standard dialog id,
 * so the command table routes it to OnCancelAll, which ends the dialog with that same id as its
 * result.
 */
#include "maker_app/title_dlg.h"

#include <QLabel>
#include <QLineEdit>

#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "resources/maker/maker_resources.h"
#include "skin/skin_button.h"

namespace maker {

using fw::G;
using namespace res;

namespace {
const fw::Command<CTitleDlg> kCommands[] = {
    {IDC_TITLE_CANCEL_ALL, &CTitleDlg::OnCancelAll},
};
}  // namespace

CTitleDlg::CTitleDlg(QWidget* parent) : fw::CDialog(parent) { SetCommands<CTitleDlg>(kCommands); }

void CTitleDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"更改标题")));
  setFixedSize(290, 104);
  PlaceItem(0, new QLabel(fw::Qs(G(u8"请输入新的标题:"))), 12, 10, 266, 18);
  PlaceItem(IDC_TITLE_TEXT, new QLineEdit, 12, 30, 266, 24);
  const struct {
    int id;
    const char8_t* text;
    int x;
  } buttons[] = {{fw::IDOK, u8"更改", 40}, {fw::IDCANCEL, u8"取消", 120}, {IDC_TITLE_CANCEL_ALL, u8"全部取消", 200}};
  for (const auto& b : buttons) {
    auto* button = PlaceItem(b.id, new CSkinButton(G(b.text)), b.x, 66, 72, 26);
    // Auto-default is off so that a focused button cannot take over Enter; the default stays with
    // the IDOK button.
    button->setAutoDefault(false);
    button->setDefault(b.id == fw::IDOK);
  }
}

void CTitleDlg::DoDataExchange(fw::DataExchange& dx) { dx.Text(IDC_TITLE_TEXT, Text); }

void CTitleDlg::OnCancelAll() { EndDialog(IDC_TITLE_CANCEL_ALL); }

}  // namespace maker
