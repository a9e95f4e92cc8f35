// The user's actions on list rows and edits, for the maker's dialog tests.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <string>

#include "framework/text.h"
#include "tests/framework/support/ui_test.h"

namespace maker_test {

inline QRect RowRect(QListWidget* list, int row) {
  list->scrollToItem(list->item(row));
  return list->visualItemRect(list->item(row));
}
inline void ClickRow(QListWidget* list, int row) { ui_test::Click(list->viewport(), RowRect(list, row).center()); }
inline void DoubleClickRow(QListWidget* list, int row) {
  const QPoint at = RowRect(list, row).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}
// Types over the edit's whole text (GBK); an empty text deletes it.
inline void TypeInto(QLineEdit* edit, const std::string& gbk) {
  edit->setFocus();
  edit->selectAll();
  if (gbk.empty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    ui_test::TypeText(edit, fw::Qs(gbk));
}

}  // namespace maker_test
