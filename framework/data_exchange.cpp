/*
 * Moves values between a dialog's controls and its variables, the direction being fixed when the
 * exchange object is built. Each call handles one control and does nothing once failed_ is set, so
 * a dialog can list its calls in a row without testing between them. Only the number check can
 * fail; values saved by earlier calls stay saved, while the failing one and those after it keep
 * their old contents.
 */
#include "framework/data_exchange.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QWidget>
#include <cstdint>

#include "framework/dialog.h"
#include "framework/ids.h"
#include "framework/prompts.h"

namespace fw {
namespace {

// An unsigned decimal number with optional blanks around it; false for anything else or
// a number beyond 32 bits.
bool ParseUnsigned(const std::string& text, unsigned& out) {
  std::size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == n || text[i] < '0' || text[i] > '9') return false;
  std::uint64_t v = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
    // Testing after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit sum cannot wrap however long the text is: 4294967295 passes, 4294967296 is refused at
    // its last digit.
    if (v > 0xFFFFFFFFu) return false;
  }
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i != n) return false;
  out = static_cast<unsigned>(v);
  return true;
}

}  // namespace

void DataExchange::Text(int id, std::string& value) {
  if (failed_) return;
  if (saving_)
    value = dialog_.GetDlgItemText(id);
  else
    dialog_.SetDlgItemText(id, value);
}

void DataExchange::Check(int id, int& value) {
  if (failed_) return;
  if (saving_)
    value = dialog_.IsDlgButtonChecked(id);
  else
    dialog_.CheckDlgButton(id, value);
}

void DataExchange::Radio(std::initializer_list<int> ids, int& value) {
  if (failed_) return;
  if (saving_) {
    // Set first, so that a group with nothing checked saves -1.
    value = -1;
    int i = 0;
    for (int id : ids) {
      if (dialog_.IsDlgButtonChecked(id)) {
        value = i;
        break;
      }
      ++i;
    }
    return;
  }
  int i = 0;
  for (int id : ids) {
    // Radios of one group are exclusive in Qt; clear them one by one without it.
    if (auto* b = dialog_.Item<QAbstractButton>(id)) {
      const bool exclusive = b->autoExclusive();
      b->setAutoExclusive(false);
      dialog_.CheckDlgButton(id, i == value ? 1 : 0);
      b->setAutoExclusive(exclusive);
    }
    // Counts ids whose control is not found too, so an index means the same position in ids when
    // loading and when saving.
    ++i;
  }
}

void DataExchange::Index(int id, int& value) {
  if (failed_) return;
  QWidget* w = dialog_.GetDlgItem(id);
  if (auto* combo = dynamic_cast<QComboBox*>(w)) {
    if (saving_) {
      value = combo->currentIndex();
    } else {
      // Loading must not look like a selection change to whoever listens to the combo box.
      const QSignalBlocker block(combo);
      combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    }
  } else if (auto* view = dynamic_cast<QAbstractItemView*>(w)) {
    if (!view->model()) return;
    if (saving_) {
      const QModelIndex cur = view->selectionModel() ? view->selectionModel()->currentIndex() : QModelIndex();
      // A view can have a current row that is not selected, as clearSelection below leaves it;
      // such a row counts as no selection.
      value = cur.isValid() && view->selectionModel()->isSelected(cur) ? cur.row() : -1;
    } else {
      const QSignalBlocker block(view->selectionModel());
      const QModelIndex idx = view->model()->index(value, 0);
      if (idx.isValid())
        view->setCurrentIndex(idx);
      else
        view->clearSelection();
    }
  }
}

void DataExchange::Number(int id, unsigned& value, unsigned lo, unsigned hi) {
  if (failed_) return;
  if (!saving_) {
    // Loading shows the value as it is; lo and hi are checked only on saving.
    dialog_.SetDlgItemText(id, std::to_string(value));
    return;
  }
  unsigned v = 0;
  if (!ParseUnsigned(dialog_.GetDlgItemText(id), v)) {
    Fail(id, "Please enter a positive integer.");
    return;
  }
  if (v < lo || v > hi) {
    Fail(id, "Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".");
    return;
  }
  value = v;
}

void DataExchange::Fail(int id, const std::string& message) {
  // Set before the message box opens, so any later call on this object returns at once and no
  // second message follows.
  failed_ = true;
  MessageBox(&dialog_, message, AppTitle(), MB_OK | MB_ICONWARNING);
  if (QWidget* w = dialog_.GetDlgItem(id)) w->setFocus(Qt::OtherFocusReason);
}

}  // namespace fw
