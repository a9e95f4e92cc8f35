// The desktop seam: open a URL or a file with the desktop, start a program, play a sound.
// Tests replace it so that nothing leaves the test.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class IDesktop {
 public:
  virtual ~IDesktop() = default;
  // Only http and https URLs are opened; false otherwise or when the desktop fails.
  virtual bool OpenUrl(std::string_view urlGbk) = 0;
  // Why a file or folder was not opened (GBK), for the user.
  using OpenFailed = std::function<void(const std::string& reasonGbk)>;
  // Only an existing local file or folder (GBK path) is opened, by the desktop's opener
  // (xdg-open); false when it is missing or the opener cannot start. The opener may take its
  // time (it can run the program it opens with), so the call does not wait for it. failed,
  // when given, is told why once whenever the file is not opened: at once when that is known
  // at once, otherwise when the opener ends with a failure (its exit status), on the UI thread.
  virtual bool OpenFile(std::string_view pathGbk, OpenFailed failed = {}) = 0;
  // Starts a program detached with an argv (no shell); GBK texts.
  virtual bool StartProgram(std::string_view programGbk, const std::vector<std::string>& args) = 0;
  // Plays a sound file with aplay or paplay when present; silence otherwise.
  virtual void PlaySound(std::string_view pathGbk) = 0;
};

// The desktop in use (the real one unless replaced); never null.
IDesktop& Desktop();
// Replaces the desktop (null restores the real one); returns the previous replacement or null.
IDesktop* SetDesktop(IDesktop* desktop);

// How many openers the real desktop's OpenFile started whose end it has not handled yet.
int PendingOpeners();

// True for "http://..." and "https://..." (scheme case ignored) with something after it.
bool IsWebUrl(std::string_view url);

}  // namespace fw
