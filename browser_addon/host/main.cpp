// QuJarGetHost: the native messaging host that browsers start for the QuJarGet extension.
// Browsers pass the extension's origin (and Chromium a window id) as arguments; the host
// needs neither.
#include <csignal>

#include "browser_addon/host/native_messaging.h"
#include "platform/process/file_size_signal.h"

int main() {
  plat::process::IgnoreFileSizeSignal();  // a full disk fails a write, never kills
  std::signal(SIGPIPE, SIG_IGN);  // a browser that went away is an error on write, not a kill
  return qujarget::host::RunHost(0, 1);
}
