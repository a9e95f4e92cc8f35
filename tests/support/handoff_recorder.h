// A test home for the writers of hand-off files: a settings folder and a temporary folder of
// its own ($TMPDIR while it lives), and ExePathName pointing at a recorder script that keeps
// what it is started with: the file it is given (which it then removes, as the downloader
// does) or the argument itself.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/support/test_support.h"

namespace qt_test {

class HandoffRecorderHome {
 public:
  HandoffRecorderHome() {
    plat::fs::MakeDir(tmp_);
    recorder_ = home_.Join("recorder.sh");
    WriteAll(recorder_,
             "#!/bin/sh\n"
             "out=\"$(dirname \"$0\")/recorded.out\"\n"
             "if [ -f \"$1\" ]; then cp \"$1\" \"$out.part\"; rm -f \"$1\"; rmdir \"$(dirname \"$1\")\";\n"
             "else printf '%s' \"$1\" > \"$out.part\"; fi\n"
             "mv \"$out.part\" \"$out\"\n");
    ::chmod(plat::fs::OsPath(recorder_).c_str(), 0700);
  }
  const std::string& Path() const { return home_.Path(); }
  const std::string& Tmp() const { return tmp_; }
  const std::string& Recorder() const { return recorder_; }
  std::string RecordedPath() const { return home_.Join("recorded.out"); }
  void SetExePath(const std::string& path) const {
    plat::registry::SetString("HKLM\\Software\\QuilloJar", "ExePathName", path);
  }
  // Waits (bounded) for the recorder's output; empty when it never came.
  std::string WaitForRecorded(std::chrono::seconds bound = std::chrono::seconds(30)) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
      if (plat::fs::IsFile(RecordedPath())) return ReadAll(RecordedPath());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  // The number of folders with the prefix left in the temporary folder.
  std::size_t FoldersLeft(std::string_view prefix = "quillo-handoff") const {
    std::size_t n = 0;
    if (auto entries = plat::fs::ListDir(tmp_))
      for (const auto& e : *entries)
        if (e.name.rfind(prefix, 0) == 0) ++n;
    return n;
  }

 private:
  TestHome home_;
  std::string tmp_ = home_.Join("tmp");
  ScopedEnv tmpEnv_{"TMPDIR", plat::fs::OsPath(tmp_)};
  std::string recorder_;
};

}  // namespace qt_test
