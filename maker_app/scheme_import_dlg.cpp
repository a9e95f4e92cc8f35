#include "maker_app/scheme_import_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/scheme_rule_list.h"
#include "skin/skin_button.h"

using fw::G;

CSchemeImportDlg::CSchemeImportDlg(QWidget* parent) : CSkinDialog(parent) {
  static const fw::Notify<CSchemeImportDlg> notify[] = {
      {IDC_SCHEMES, fw::Event::SelChange, &CSchemeImportDlg::OnSelChangeScheme},
  };
  SetNotifications<CSchemeImportDlg>(notify);
}

void CSchemeImportDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"从整理方案库导入")));
  setFixedSize(340, 270);
  const QMargins m = kClientMargins;
  auto* label = new QLabel(fw::Qs(G(u8"从库中选定整理方案：")), this);
  label->setGeometry(m.left() + 10, m.top() + 8, 200, 20);
  auto* box = new QComboBox(this);
  box->setGeometry(m.left() + 10, m.top() + 30, 306, 24);
  AddControl(IDC_SCHEMES, box);
  auto* steps = new QListWidget(this);
  steps->setGeometry(m.left() + 10, m.top() + 60, 306, 140);
  AddControl(IDC_STEPS, steps);
  auto* edit = new CSkinButton(G(u8"编辑整理方案(&E)"), this);
  edit->setGeometry(m.left() + 10, m.top() + 208, 110, 28);
  edit->hide();
  AddControl(IDC_EDIT_SCHEME, edit);
  auto* ok = new CSkinButton(G(u8"导入方案(&O)"), this);
  ok->setGeometry(m.left() + 126, m.top() + 208, 92, 28);
  AddControl(fw::IDOK, ok);
  auto* cancel = new CSkinButton(G(u8"取消(&C)"), this);
  cancel->setGeometry(m.left() + 224, m.top() + 208, 92, 28);
  AddControl(fw::IDCANCEL, cancel);
}

bool CSchemeImportDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  Chosen = Library ? Library->Current() : nullptr;
  auto* box = Item<QComboBox>(IDC_SCHEMES);
  FromCode([&] {
    box->clear();
    for (const book::FixScheme* s = Library ? Library->Head()->Next.get() : nullptr; s; s = s->Next.get())
      box->addItem(fw::Qs(s->Name));
    // The built-in first scheme (number 0) is not offered, so nothing is selected for it.
    box->setCurrentIndex(Chosen && Chosen->No >= 1 && Chosen->No <= box->count() ? Chosen->No - 1 : -1);
  });
  ListChosen();
  return true;
}

void CSchemeImportDlg::OnSelChangeScheme() {
  const int n = Item<QComboBox>(IDC_SCHEMES)->currentIndex();
  if (n < 0 || !Library) return;
  const book::FixScheme* s = Library->Head()->Next.get();
  for (int i = 0; s && i < n; ++i) s = s->Next.get();
  if (!s) return;
  Chosen = s;
  ListChosen();
}

void CSchemeImportDlg::ListChosen() {
  ListSchemeRules(*Item<QListWidget>(IDC_STEPS), Chosen ? Chosen->Rules : std::vector<book::FixRule>{});
}
