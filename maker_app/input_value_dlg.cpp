/*
 * Asks for a number of lines through a small modal dialog with an editable list. AskLineCount puts
 * the current count into Value, OnInitDialog shows it, DoDataExchange takes the edited text back,
 * and LeadingNumber turns that text into the result.
 */
#include "maker_app/input_value_dlg.h"

#include <QComboBox>
#include <QLabel>

#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "platform/profile/profile.h"
#include "skin/skin_button.h"
#include "resources/maker/maker_resources.h"

namespace maker {

using fw::G;

CInputValueDlg::CInputValueDlg(QWidget* parent) : fw::CDialog(parent), Prompt(G(u8"删除文件开始处行数:")) {}

int CInputValueDlg::LeadingNumber(std::string_view text) { return plat::profile::ParseDecimal(text); }

std::optional<int> CInputValueDlg::AskLineCount(QWidget* parent, int ruleId, int current) {
  CInputValueDlg input(parent);
  input.Value = std::to_string(current);
  if (ruleId == 189) input.Prompt = G(u8"删除文件结尾行数:");
  if (input.DoModal() != fw::IDOK) return std::nullopt;
  return LeadingNumber(input.Value);
}

void CInputValueDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"输入数值")));
  setFixedSize(300, 100);
  PlaceItem(res::IDC_INPUT_LABEL, new QLabel, 12, 16, 150, 22);
  PlaceItem(res::IDC_INPUT_VALUE, new QComboBox, 164, 14, 80, 24)->setEditable(true);
  PlaceItem(0, new QLabel(fw::Qs(G(u8"行"))), 250, 16, 30, 22);
  PlaceItem(fw::IDOK, new CSkinButton(G(u8"确定(&O)")), 110, 58, 80, 28)->setDefault(true);
}

bool CInputValueDlg::OnInitDialog() {
  auto* box = Item<QComboBox>(res::IDC_INPUT_VALUE);
  FromCode([&] {
    box->clear();
    for (int i = 0; i < 20; ++i) box->addItem(QString::number(i));
  });
  // Set after the list is filled: clearing an editable combo box empties its edit, and the first
  // item added becomes the current one, so an earlier Value would be lost.
  SetDlgItemText(res::IDC_INPUT_VALUE, Value);
  SetDlgItemText(res::IDC_INPUT_LABEL, Prompt);
  return true;
}

void CInputValueDlg::DoDataExchange(fw::DataExchange& dx) {
  // Only the saving direction is handled, because OnInitDialog has already shown Value.
  if (dx.Saving()) dx.Text(res::IDC_INPUT_VALUE, Value);
}

}  // namespace maker
