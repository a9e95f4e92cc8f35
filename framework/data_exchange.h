// Data exchange between a dialog's members and its controls (DoDataExchange). Loading
// (Saving() false) writes members into controls; saving reads controls into members and
// checks them: the first failure is reported with a message box, gives its control the
// focus, and stops the exchange.
#pragma once

#include <initializer_list>
#include <string>

namespace fw {

class CDialog;

class DataExchange {
 public:
  DataExchange(CDialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}

  bool Saving() const { return saving_; }
  bool Failed() const { return failed_; }

  // Edit, label, button caption, combo box text (GBK).
  void Text(int id, std::string& value);
  // Check box: 0, 1 or 2 (indeterminate).
  void Check(int id, int& value);
  // Radio group: the index of the first checked button in ids, -1 when none; loading an
  // index outside the group checks none.
  void Radio(std::initializer_list<int> ids, int& value);
  // Combo box or list: the selected index, -1 when none.
  void Index(int id, int& value);
  // An unsigned decimal number in an edit, checked on saving to lie in lo..hi.
  void Number(int id, unsigned& value, unsigned lo, unsigned hi);

 private:
  void Fail(int id, const std::string& message);

  CDialog& dialog_;
  bool saving_;
  bool failed_ = false;
};

}  // namespace fw
