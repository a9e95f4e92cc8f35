// The page download dialog: repeats and the give-up, the link list it hands over (exact
// bytes) and the second program it starts, what it says instead of ending silently, its
// private page folder, and closing while a real fetch waits on a silent peer.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "downloader_app/downloader_resources.h"
#include "downloader_app/page_download_dlg.h"
#include "framework/ids.h"
#include "platform/registry/registry.h"
#include "skin/gradient_progress_ctrl.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/handoff_recorder.h"

using namespace dlapp;
using namespace res;
using qt_test::G;

namespace {

const std::string kPageUrl = "http://host/book/index.htm";

std::string Page() {
  return G(u8"<html><head><title>书名::卷一</title></head><body>\r\n"
           "<a href=\"c1.htm\">第1章::开始</a>\r\n"
           "<a href='c2.htm'><img src=x.png></a>\r\n"
           "<a href=\"") +
         std::string(3000, 'x') + ".htm\">long</a>\r\n<a href=\"javascript:gotopage(45)\">  Page 45\r\n</a>";
}

std::string PageList() {
  return "[HEADER_BEGIN]\r\n"
         "LOCATION_URL=http://host/book/index.htm\r\n"
         "LOCATION_NAME=" + G(u8"书名[=3A]卷一") + "\r\n"
         "HREFURL_NUMBER=4\r\n"
         "[HEADER_END]\r\n"
         "[HREFURL_BEGIN]\r\n"
         "http://host/book/c1.htm::" + G(u8"第1章[=3A]开始") + "\r\n"
         "http://host/book/c2.htm::http://host/book/c2.htm\r\n"
         "http://host/book/" + std::string(3000, 'x') + ".htm::long\r\n"
         "javascript:gotopage(45)::Page 45\r\n"
         "[HREFURL_END]\r\n";
}

// A fetcher that fails (result 100) the first `failures` tries and then "fetches" the page;
// each try waits for the test to let it go when gated.
class ScriptedFetch {
 public:
  ScriptedFetch(int failures, std::string page, bool gated) : failures_(failures), page_(std::move(page)), gated_(gated) {}

  CPageDownloadDlg::Fetcher Fetcher() {
    return [this](PageDownloadJob& job, dl::IDownloadNotifySink& sink, std::stop_token stop) {
      const int call = ++calls_;
      dl::DownloadNotify r;
      if (call > failures_) {  // the body starts: 40% of it before the gate
        r.Code = dl::kNotifyBodyStart;
        r.Value1 = 1000;
        sink.OnDownloadNotify(r);
        r.Code = dl::kNotifyProgress;
        r.Value2 = 400;
        sink.OnDownloadNotify(r);
      }
      if (gated_) {
        // Released by the test, or woken by the worker's stop; 10 s at most.
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, stop, std::chrono::seconds(10), [&] { return released_ >= call; });
      }
      if (stop.stop_requested()) {
        ++stopped_;
        return int{dl::kDownloadCancelled};
      }
      if (call <= failures_) {
        r.Code = dl::kNotifyFinal;
        r.Value1 = dl::kDownloadNetworkFailed;
        sink.OnDownloadNotify(r);
        return int{dl::kDownloadNetworkFailed};
      }
      qt_test::WriteAll(job.LocalPath, page_);
      r.Code = dl::kNotifyProgress;
      r.Value2 = r.Value1;
      sink.OnDownloadNotify(r);
      r.Code = dl::kNotifyFinal;
      r.Value1 = dl::kDownloadDone;
      sink.OnDownloadNotify(r);
      return int{dl::kDownloadDone};
    };
  }
  int Calls() const { return calls_; }
  // Tries that ended because their stop was requested.
  int Stopped() const { return stopped_; }
  void Release() {
    std::lock_guard lock(mutex_);
    ++released_;
    cv_.notify_all();
  }

 private:
  int failures_;
  std::string page_;
  bool gated_;
  std::atomic<int> calls_{0};
  std::atomic<int> stopped_{0};
  std::mutex mutex_;
  std::condition_variable_any cv_;
  int released_ = 0;
};

class PageDownloadTest : public ui_test::UiTest {
 protected:
  PageDownloadTest() { home.SetExePath(home.Recorder()); }
  std::string Text(fw::CDialog& d, int id) { return d.GetDlgItemText(id); }
  bool Shown(fw::CDialog& d, int id) { return !d.GetDlgItem(id)->isHidden(); }

  qt_test::HandoffRecorderHome home;
};

}  // namespace

TEST(PageDownloadStatus, TextOfEachRecord) {
  auto rec = [](int code, std::int64_t v1, std::int64_t v2 = 0) {
    dl::DownloadNotify n;
    n.Code = code;
    n.Value1 = v1;
    n.Value2 = v2;
    return n;
  };
  struct Case {
    dl::DownloadNotify record;
    int retryCount;
    const char8_t* text;  // empty: the status line keeps its text
  };
  const Case cases[] = {
      {rec(dl::kNotifyBodyStart, 0), 0, u8" 开始下载..1次 [http://host/book/index.htm]"},
      {rec(dl::kNotifyBodyStart, 0), 5, u8" 开始下载..6次 [http://host/book/index.htm]"},
      {rec(dl::kNotifyBodyStart, 4096), 0, u8""},  // the bar takes a range instead
      {rec(dl::kNotifyProgress, 0, 1234), 0, u8" 已下载1.23 KB"},
      {rec(dl::kNotifyProgress, 0, 0), 0, u8" 已下载0.00 KB"},
      {rec(dl::kNotifyProgress, 4096, 1024), 0, u8""},  // the bar moves instead
      {rec(dl::kNotifyFinal, dl::kDownloadDone), 0, u8" 下载成功.. [http://host/book/index.htm]"},
      {rec(dl::kNotifyFinal, dl::kDownloadCancelled), 0, u8" 用户中止.. [http://host/book/index.htm]"},
      {rec(dl::kNotifyFinal, dl::kDownloadNetworkFailed), 0, u8" 下载失败.. [http://host/book/index.htm]"},
      {rec(dl::kNotifyFinal, dl::kDownloadTooLarge), 0, u8" 下载失败.. [http://host/book/index.htm]"},
      {rec(dl::kNotifyFinal, dl::kDownloadUpToDate), 0, u8""},
      {rec(dl::kNotifyLookup, 80), 0, u8""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CPageDownloadDlg::StatusText(c.record, c.retryCount, kPageUrl), G(c.text))
        << "code " << c.record.Code << " value " << c.record.Value1;
  }
}

TEST_F(PageDownloadTest, TwoFailuresThenTheLinkListGoesToASecondProgram) {
  ScriptedFetch fetch(2, Page(), /*gated=*/true);
  CPageDownloadDlg dlg(kPageUrl);
  dlg.SetFetcher(fetch.Fetcher());
  ui.ExpectDialog([&](fw::CDialog& d) {
    EXPECT_EQ(Text(d, IDC_PAGE_MESSAGE), G(u8" 正在下载网页,请稍候....\n") + kPageUrl);
    EXPECT_FALSE(Shown(d, IDC_PAGE_CLOSE));
    const std::string statuses[] = {"", G(u8" 有错误,重下,这是第1 次.."), G(u8" 有错误,重下,这是第2 次..")};
    for (int attempt = 1; attempt <= 3; ++attempt) {
      ASSERT_TRUE(ui_test::WaitUntil([&] { return fetch.Calls() == attempt; })) << attempt;
      EXPECT_EQ(Text(d, IDC_PAGE_STATUS), statuses[attempt - 1]) << attempt;
      EXPECT_EQ(dlg.RetryCount(), attempt - 1);
      if (attempt == 3) {
        auto* progress = d.Item<CGradientProgressCtrl>(IDC_PAGE_PROGRESS);
        ASSERT_TRUE(ui_test::WaitUntil([&] { return progress->Pos == 40; }));
        ui_test::SaveArtefact(ui_test::Render(d), "qugeterdlg_page_download");
      }
      fetch.Release();
    }
    ASSERT_TRUE(ui_test::WaitUntil([&] { return d.IsEnded(); }));
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
  EXPECT_EQ(fetch.Calls(), 3);
  EXPECT_EQ(home.WaitForRecorded(), PageList());
  EXPECT_EQ(home.FoldersLeft("quillo-handoff"), 0u);
}

TEST_F(PageDownloadTest, SixFailuresGiveUpWithTheButton) {
  ScriptedFetch fetch(1000, Page(), /*gated=*/false);
  CPageDownloadDlg dlg(kPageUrl);
  dlg.SetFetcher(fetch.Fetcher());
  ui.ExpectDialog([&](fw::CDialog& d) {
    ASSERT_TRUE(ui_test::WaitUntil([&] { return Shown(d, IDC_PAGE_CLOSE); }));
    EXPECT_EQ(fetch.Calls(), 6);
    EXPECT_EQ(dlg.RetryCount(), 5);
    EXPECT_EQ(Text(d, IDC_PAGE_MESSAGE), G(u8" 错误太多,无法下载该网页,请退出程序\n") + kPageUrl);
    EXPECT_FALSE(Shown(d, IDC_PAGE_STATUS));
    EXPECT_FALSE(Shown(d, IDC_PAGE_PROGRESS));
    ui_test::SaveArtefact(ui_test::Render(d), "qugeterdlg_page_download_failed");
    EXPECT_FALSE(d.IsEnded());
    ui_test::Click(d.GetDlgItem(IDC_PAGE_CLOSE));
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
  EXPECT_EQ(fetch.Calls(), 6);
  EXPECT_FALSE(plat::fs::IsFile(home.RecordedPath()));
}

// A page beyond the bound: the engine stops it with its own result, and the dialog says
// so at once (another try would bring the same) from that result, not from an error text.
// A page download killed earlier left its private folder behind: the next one removes it,
// but not the folder of one that still runs.
TEST_F(PageDownloadTest, ATooLargePageIsSaidAtOnceAndKilledRunsAreSwept) {
  const std::string killed = home.Tmp() + "/quillo-page-999999999-AbCdEf";
  const std::string running = home.Tmp() + "/" + CPageDownloadDlg::PageFolderPrefix() + "-XyZxYz";
  for (const std::string& f : {killed, running}) {
    ASSERT_TRUE(plat::fs::MakeDir(f));
    qt_test::WriteAll(f + "/120000.htm", "part of a page");
  }
  std::atomic<int> calls{0};
  CPageDownloadDlg dlg(kPageUrl);
  dlg.SetFetcher([&](PageDownloadJob&, dl::IDownloadNotifySink&, std::stop_token) {
    ++calls;
    return int{dl::kDownloadTooLarge};
  });
  ui.ExpectDialog([&](fw::CDialog& d) {
    ASSERT_TRUE(ui_test::WaitUntil([&] { return Shown(d, IDC_PAGE_CLOSE); }));
    EXPECT_EQ(Text(d, IDC_PAGE_MESSAGE), G(u8" 网页太大(超过32MB),无法读取,请退出程序\n") + kPageUrl);
    ui_test::Click(d.GetDlgItem(IDC_PAGE_CLOSE));
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_FALSE(plat::fs::Exists(killed));
  EXPECT_TRUE(plat::fs::Exists(running + "/120000.htm"));
  plat::fs::RemoveTree(running);
}

// What used to end silently is said; nothing is handed over.
TEST_F(PageDownloadTest, NoLinksOrNoProgramPathIsSaid) {
  struct Case {
    const char* name;
    std::string page;
    bool exePath;
    std::string message;
  } cases[] = {
      {"no links", "<title>T</title><p>text</p><a name=x>", true,
       G(u8" 该网页中没有链接,没有可下载的章节,请退出程序\n") + kPageUrl},
      {"no ExePathName", Page(), false, G(u8" 找不到下载程序的路径(ExePathName),无法显示链接,请退出程序")},
  };
  for (const auto& c : cases) {
    if (!c.exePath) plat::registry::DeleteValue("HKLM\\Software\\QuilloJar", "ExePathName");
    ScriptedFetch fetch(0, c.page, false);
    {
      CPageDownloadDlg dlg(kPageUrl);
      dlg.SetFetcher(fetch.Fetcher());
      ui.ExpectDialog([&](fw::CDialog& d) {
        ASSERT_TRUE(ui_test::WaitUntil([&] { return Shown(d, IDC_PAGE_CLOSE); })) << c.name;
        EXPECT_EQ(Text(d, IDC_PAGE_MESSAGE), c.message) << c.name;
        ui_test::Click(d.GetDlgItem(IDC_PAGE_CLOSE));
      });
      EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL) << c.name;
    }
    EXPECT_EQ(home.FoldersLeft("quillo-handoff"), 0u) << c.name;
    EXPECT_EQ(home.FoldersLeft("quillo-page"), 0u) << c.name << ": the page folder goes with the dialog";
  }
  EXPECT_FALSE(plat::fs::IsFile(home.RecordedPath()));
}

TEST_F(PageDownloadTest, ThePageGoesIntoAPrivateFolderOfItsOwn) {
  CPageDownloadDlg a(kPageUrl), b(kPageUrl);
  const std::string pa = a.MakeTempPageName(), pb = b.MakeTempPageName();
  const std::string folder = pa.substr(0, pa.rfind('/'));
  EXPECT_NE(folder, pb.substr(0, pb.rfind('/'))) << "two runs in one second do not share a file";
  EXPECT_EQ(folder.substr(0, home.Tmp().size() + 1), home.Tmp() + "/");
  struct stat st {};
  ASSERT_EQ(::lstat(plat::fs::OsPath(folder).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string name = pa.substr(pa.rfind('/') + 1);
  ASSERT_EQ(name.size(), 10u);
  EXPECT_EQ(name.find_first_not_of("0123456789"), 6u);
  EXPECT_EQ(name.substr(6), ".htm");
}

// Closing the window during a try stops it through the worker's stop: the try ends when
// the stop wakes it, not at its gate's bound, and no other try starts.
TEST_F(PageDownloadTest, ClosingDuringATryStopsItThroughTheWorkersStop) {
  ScriptedFetch fetch(0, Page(), /*gated=*/true);
  CPageDownloadDlg dlg(kPageUrl);
  dlg.SetFetcher(fetch.Fetcher());
  ui.ExpectDialog([&](fw::CDialog& d) {
    ASSERT_TRUE(ui_test::WaitUntil([&] { return fetch.Calls() == 1; }));
    d.close();
    EXPECT_FALSE(dlg.IsFetching());
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
  EXPECT_EQ(fetch.Stopped(), 1) << "the try never saw its stop";
  EXPECT_EQ(fetch.Calls(), 1);
  EXPECT_FALSE(plat::fs::IsFile(home.RecordedPath()));
}

// A real fetch from a peer that accepts and never answers: closing the window stops and
// joins the worker at once (run under ASan in the sanitizer build).
TEST_F(PageDownloadTest, ClosingDuringTheFirstFetchStopsTheWorker) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::atomic<int> accepted{-1};
  std::thread peer([&] { accepted = ::accept(listener, nullptr, nullptr); });

  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/index.htm";
  CPageDownloadDlg dlg(url);
  ui.ExpectDialog([&](fw::CDialog& d) {
    ASSERT_TRUE(ui_test::WaitUntil([&] { return accepted.load() >= 0; }));
    EXPECT_TRUE(dlg.IsFetching());
    d.close();  // the window's close box
    EXPECT_TRUE(d.IsEnded());
    EXPECT_FALSE(dlg.IsFetching());
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
  peer.join();
  if (accepted >= 0) ::close(accepted);
  ::close(listener);
  EXPECT_FALSE(plat::fs::IsFile(home.RecordedPath()));
}
