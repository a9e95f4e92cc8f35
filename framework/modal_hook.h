// The modal hook: when set, a dialog's modal run hands the dialog to the hook (a test's
// script) instead of running a nested event loop.
#pragma once

namespace fw {

class CDialog;

class IModalHook {
 public:
  virtual ~IModalHook() = default;
  // Called with the dialog initialised and shown; the script ends it with EndDialog or by
  // acting on its controls. A dialog the script leaves open ends with IDCANCEL.
  virtual void RunModal(CDialog& dialog) = 0;
};

// Replaces the hook (null: real modal loops); returns the previous one.
IModalHook* SetModalHook(IModalHook* hook);
IModalHook* ModalHook();

}  // namespace fw
