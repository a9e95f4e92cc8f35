// The seams answered by a script, for tests: while a ScriptedUi lives it is the prompts,
// the modal hook and the desktop. Each prompt and each modal dialog takes the next
// expected step; one that was not expected (or of another kind) is reported through the
// failure callback and answered with "cancel". Desktop calls are only recorded. It starts
// as a fresh run does: no chooser has been used yet (fw::ChooserFolder).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/desktop.h"
#include "framework/modal_hook.h"
#include "framework/prompts.h"

namespace fw {

class ScriptedUi : public IPrompts, public IModalHook, public IDesktop {
 public:
  using FailFn = std::function<void(const std::string& what)>;
  explicit ScriptedUi(FailFn fail);
  // Restores the seams; expected steps never taken are reported as failures.
  ~ScriptedUi() override;
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  void ExpectDialog(std::function<void(CDialog&)> script);
  void ExpectMessage(std::function<int(const MessageRequest&)> answer);
  void ExpectMessage(int answer);
  // The chosen files and the state of the read-only box (where the request shows one).
  void ExpectOpenFiles(std::vector<std::string> answer, bool readOnly = false);
  void ExpectSaveFile(std::optional<std::string> answer);
  void ExpectFolder(std::optional<std::string> answer);
  void ExpectPopup(std::function<int(QMenu&)> answer);
  void ExpectColor(std::optional<QColor> answer);

  bool AllTaken() const { return steps_.empty(); }
  const std::vector<MessageRequest>& Messages() const { return messages_; }
  // Every open, save and folder request made, in order.
  const std::vector<FileRequest>& FileRequests() const { return files_; }
  // The default colour each colour chooser offered (invalid: none), in order.
  const std::vector<QColor>& OfferedDefaultColors() const { return colorDefaults_; }
  // "url U", "file P", "start P A1 A2", "sound P" (GBK texts as given).
  const std::vector<std::string>& DesktopCalls() const { return desktop_; }

  // IPrompts
  int MessageBox(QWidget* owner, const MessageRequest& request) override;
  std::vector<std::string> OpenFiles(QWidget* owner, const FileRequest& request) override;
  std::optional<std::string> SaveFile(QWidget* owner, const FileRequest& request) override;
  std::optional<std::string> ChooseFolder(QWidget* owner, const FileRequest& request) override;
  int TrackPopup(QMenu& menu, QPoint screenPos) override;
  std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial, const QColor& defaultColour) override;
  // IModalHook
  void RunModal(CDialog& dialog) override;
  // IDesktop
  bool OpenUrl(std::string_view url) override;
  bool OpenFile(std::string_view path, OpenFailed failed) override;
  bool StartProgram(std::string_view program, const std::vector<std::string>& args) override;
  void PlaySound(std::string_view path) override;

 private:
  enum class Kind { Dialog, Message, OpenFiles, SaveFile, Folder, Popup, Color };
  struct Step {
    Kind kind;
    std::function<void(CDialog&)> dialog;
    std::function<int(const MessageRequest&)> message;
    std::vector<std::string> files;
    std::optional<std::string> path;
    std::function<int(QMenu&)> popup;
    bool readOnly = false;
    std::optional<QColor> color;
  };
  // The next step when it is of this kind; otherwise reports the surprise and returns none.
  std::optional<Step> Take(Kind kind, const std::string& what);

  FailFn fail_;
  std::deque<Step> steps_;
  std::vector<MessageRequest> messages_;
  std::vector<FileRequest> files_;
  std::vector<QColor> colorDefaults_;
  std::vector<std::string> desktop_;
  IPrompts* oldPrompts_;
  IModalHook* oldHook_;
  IDesktop* oldDesktop_;
};

}  // namespace fw
