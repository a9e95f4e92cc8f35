// The one lister of formatting rules for the maker's step lists (the scheme editor, the
// project settings' formatting page and the scheme import dialog): one line per rule, in
// rule order, so that a line's position is always its rule's position.
#pragma once

#include <vector>

#include "book_engine/records/fix_rule.h"

class QListWidget;

namespace maker {

void ListSchemeRules(QListWidget& list, const std::vector<book::FixRule>& rules);

}  // namespace maker
