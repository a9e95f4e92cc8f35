/*
 * Refills a list widget from book::FixRuleLines, with the list's own signals blocked while its
 * items are replaced.
 */
#include "maker_app/scheme_rule_list.h"

#include <QListWidget>

#include "book_engine/formatting/fix_codes.h"
#include "framework/text.h"

namespace maker {

void ListSchemeRules(QListWidget& list, const std::vector<book::FixRule>& rules) {
  const QSignalBlocker quiet(list);
  list.clear();
  for (const std::string& line : book::FixRuleLines(rules)) list.addItem(fw::Qs(line));
}

}  // namespace maker
