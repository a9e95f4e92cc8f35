#include "maker_app/intro_dlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "resources/maker/maker_resources.h"

namespace maker {

using fw::G;
using namespace res;

namespace {

// Every line end (CR LF, a lone LF or a lone CR) as the given one.
std::string WithLineEnds(const std::string& text, const char* end) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += end;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

CIntroDlg::CIntroDlg(QWidget* parent) : fw::CDialog(parent) {}

void CIntroDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"编辑工程简介说明")));
  setFixedSize(380, 294);
  auto* edit = PlaceItem(IDC_INTRO_TEXT, new QPlainTextEdit, 10, 10, 360, 236);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  PlaceItem(fw::IDOK, new QPushButton(QStringLiteral("OK")), 196, 256, 80, 26)->setDefault(true);
  PlaceItem(fw::IDCANCEL, new QPushButton(QStringLiteral("Cancel")), 290, 256, 80, 26)->setAutoDefault(false);
}

void CIntroDlg::DoDataExchange(fw::DataExchange& dx) {
  // The text box works with LF line ends; the introduction keeps CR LF.
  if (dx.Saving()) {
    Text = WithLineEnds(GetDlgItemText(IDC_INTRO_TEXT), "\r\n");
  } else {
    SetDlgItemText(IDC_INTRO_TEXT, WithLineEnds(Text, "\n"));
  }
}

}  // namespace maker
