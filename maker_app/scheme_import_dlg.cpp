/*
 * Offers the schemes of a library in a combo box and shows the steps of the chosen one below it.
 * Opening starts from the library's current scheme, and a later selection walks the linked list to
 * the matching node; both set Chosen and then call ListChosen. Chosen points into Library, so the
 * library must outlive its use.
 */
#include "maker_app/scheme_import_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include "framework/ids.h"
#include "framework/text.h"
#include "maker_app/scheme_rule_list.h"
#include "skin/skin_button.h"
#include "resources/maker/maker_resources.h"

namespace maker {

using fw::G;

CSchemeImportDlg::CSchemeImportDlg(QWidget* parent) : CSkinDialog(parent) {
  static const fw::Notify<CSchemeImportDlg> notify[] = {
      {res::IDC_IMPORT_SCHEMES, fw::Event::SelChange, &CSchemeImportDlg::OnSelChangeScheme},
  };
  SetNotifications<CSchemeImportDlg>(notify);
}

void CSchemeImportDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"从整理方案库导入")));
  setFixedSize(340, 270);
  PlaceClientItem(0, new QLabel(fw::Qs(G(u8"从库中选定整理方案："))), 10, 8, 200, 20);
  PlaceClientItem(res::IDC_IMPORT_SCHEMES, new QComboBox, 10, 30, 306, 24);
  PlaceClientItem(res::IDC_IMPORT_STEPS, new QListWidget, 10, 60, 306, 140);
  PlaceClientItem(res::IDC_IMPORT_EDIT_SCHEME, new CSkinButton(G(u8"编辑整理方案(&E)")), 10, 208, 110, 28)->hide();
  PlaceClientItem(fw::IDOK, new CSkinButton(G(u8"导入方案(&O)")), 126, 208, 92, 28);
  PlaceClientItem(fw::IDCANCEL, new CSkinButton(G(u8"取消(&C)")), 224, 208, 92, 28);
}

bool CSchemeImportDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  Chosen = Library ? Library->Current() : nullptr;
  auto* box = Item<QComboBox>(res::IDC_IMPORT_SCHEMES);
  FromCode([&] {
    box->clear();
    // Starting after the head leaves the head out, so box position i stands for the node i + 1
    // links from it: a current scheme with No 3 is selected at index 2.
    for (const book::FixScheme* s = Library ? Library->Head()->Next.get() : nullptr; s; s = s->Next.get())
      box->addItem(fw::Qs(s->Name));
    // The built-in first scheme (number 0) is not offered, so nothing is selected for it.
    box->setCurrentIndex(Chosen && Chosen->No >= 1 && Chosen->No <= box->count() ? Chosen->No - 1 : -1);
  });
  ListChosen();
  return true;
}

void CSchemeImportDlg::OnSelChangeScheme() {
  const int n = Item<QComboBox>(res::IDC_IMPORT_SCHEMES)->currentIndex();
  if (n < 0 || !Library) return;
  const book::FixScheme* s = Library->Head()->Next.get();
  // Index 2 takes two more links from the first offered node and so reaches the third.
  for (int i = 0; s && i < n; ++i) s = s->Next.get();
  if (!s) return;
  Chosen = s;
  ListChosen();
}

void CSchemeImportDlg::ListChosen() {
  // Without a chosen scheme an empty rule vector clears the list.
  ListSchemeRules(*Item<QListWidget>(res::IDC_IMPORT_STEPS), Chosen ? Chosen->Rules : std::vector<book::FixRule>{});
}

}  // namespace maker
