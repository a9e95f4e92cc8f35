// The add-on's test home: a settings folder and a temporary folder of its own, ExePathName
// pointing at a recorder script that keeps the file it is given (and removes the hand-off).
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "browser_addon/host/page_document.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/support/test_support.h"

namespace addon_test {

class AddonHome {
 public:
  AddonHome() {
    plat::fs::MakeDir(tmp_);
    recorder_ = home_.Join("recorder.sh");
    qt_test::WriteAll(recorder_,
                      "#!/bin/sh\n"
                      "# keeps its last argument's file (or the argument itself) as recorded.out\n"
                      "out=\"$(dirname \"$0\")/recorded.out\"\n"
                      "if [ -f \"$1\" ]; then cp \"$1\" \"$out.part\"; rm -f \"$1\"; rmdir \"$(dirname \"$1\")\";\n"
                      "else printf '%s' \"$1\" > \"$out.part\"; fi\n"
                      "mv \"$out.part\" \"$out\"\n");
    ::chmod(plat::fs::OsPath(recorder_).c_str(), 0700);
  }
  const std::string& Tmp() const { return tmp_; }
  const std::string& Recorder() const { return recorder_; }
  std::string RecordedPath() const { return home_.Join("recorded.out"); }
  void SetExePath(const std::string& path) const {
    plat::registry::SetString("HKLM\\Software\\QuilloJar", "ExePathName", path);
  }
  // Waits (bounded) for the recorder's output; empty when it never came.
  std::string WaitForRecorded(std::chrono::seconds bound = std::chrono::seconds(20)) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
      if (plat::fs::IsFile(RecordedPath())) return qt_test::ReadAll(RecordedPath());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  // The number of hand-off folders left in the temporary folder.
  std::size_t HandoffFolders() const {
    std::size_t n = 0;
    if (auto entries = plat::fs::ListDir(tmp_))
      for (const auto& e : *entries)
        if (e.name.rfind("quillo-handoff", 0) == 0) ++n;
    return n;
  }

 private:
  qt_test::TestHome home_;
  std::string tmp_ = home_.Join("tmp");
  qt_test::ScopedEnv tmpEnv_{"TMPDIR", plat::fs::OsPath(tmp_)};
  std::string recorder_;
};

// The page most tests hand over, and the exact link list it gives.
inline std::vector<qujarget::host::PageAnchor> SamplePageAnchors() {
  return {
      {u"http://host/book/c1.htm", u"第1章::开始"},
      {u"http://host/book/map.htm", u"area", u"AREA"},  // not an anchor: skipped
      {u"http://host/book/c2.htm", u""},                  // no text: written as its href
      {u"http://host/book/" + std::u16string(3000, u'x') + u".htm", u"long"},
      {u"http://host/book/€𝄞.htm", u"two\r\nlines"},     // the G clef has no GBK form
      {u"http://host/a::b.htm", u"colons in the href"},
  };
}

inline std::string SamplePageList() {
  using qt_test::G;
  return "[HEADER_BEGIN]\r\n"
         "LOCATION_URL=http://host/book/index.htm\r\n"
         "LOCATION_NAME=" + G(u8"书名[=3A]卷一") + "\r\n"
         "HREFURL_NUMBER=5\r\n"
         "[HEADER_END]\r\n"
         "[HREFURL_BEGIN]\r\n"
         "http://host/book/c1.htm::" + G(u8"第1章[=3A]开始") + "\r\n"
         "http://host/book/c2.htm::http://host/book/c2.htm\r\n"
         "http://host/book/" + std::string(3000, 'x') + ".htm::long\r\n"
         "http://host/book/\x80%F0%9D%84%9E.htm::twolines\r\n"
         "http://host/a::b.htm::colons in the href\r\n"
         "[HREFURL_END]\r\n";
}

inline std::u16string SamplePageTitle() { return u"书名::\r\n卷一"; }

}  // namespace addon_test
