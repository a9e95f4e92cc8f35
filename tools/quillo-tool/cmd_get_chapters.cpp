// quillo-tool get-chapters INDEX PROJECT
// The downloader's chapter run with every link of the link list INDEX ticked, without a
// window: reads INDEX as the downloader's start-up does (the file is kept), writes the
// project PROJECT, fetches the chapters with the scheduler (five workers, the 100 ms tick,
// retries) on an event loop of its own, and writes the project again, unless another
// program changed it meanwhile. Prints ROW<TAB>STATUS (UTF-8) whenever a row's status text
// changes, then the final status line. Exits 1 when any chapter failed (the summary's 失败
// count) or the project could not be written or was kept, 0 when all were fetched or were
// there unchanged. While it runs, no other job rewrites the project: one started meanwhile
// ends with its reason (and this run does not start while another holds it).
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "platform/handoff/index_file.h"
#include "book_engine/records/book_settings.h"
#include "book_engine/settings/settings_store.h"
#include "downloader_core/chapter_project.h"
#include "downloader_core/chapter_scheduler.h"
#include "downloader_core/site_rules.h"
#include "platform/net/url.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"
#include "tools/quillo-tool/command.h"

namespace {

class PrintRows : public dlcore::IChapterRows {
 public:
  void SetRowStatus(int row, const std::string& text) override {
    std::string& last = status_[row];
    if (last == text) return;
    last = text;
    std::printf("%d\t%s\n", row, plat::text::GbkToUtf8(text).c_str());
    std::fflush(stdout);
  }
  void OnRunFinished() override { finished_ = true; }
  bool finished_ = false;

 private:
  std::map<int, std::string> status_;
};

int RunGetChapters(const tool::Args& args) {
  if (args.size() != 2) return tool::Usage("get-chapters");
  plat::handoff::IndexFile index;
  if (plat::Status loaded = index.Load(plat::text::Utf8ToGbk(args[0])); !loaded) {
    return tool::Fail("cannot read the link list " + args[0] + ": " + plat::text::GbkToUtf8(loaded.Error()));
  }
  if (index.Links.empty()) return tool::Fail("the link list " + args[0] + " has no links");
  // The links as the start-up hands them on, the site rule applied.
  plat::net::UrlParts location;
  plat::net::ParseUrl(index.LocationUrl, location);
  const std::string host = plat::text::ToLowerAscii(location.Server);
  // The site rules of the settings folder's configuration, as the downloader reads them.
  const dlcore::SiteRules rules =
      dlcore::LoadSiteRules(plat::registry::SettingsDir() + "/" + book::kConfigIniFile);
  std::vector<dlcore::ChapterLink> links;
  for (const plat::handoff::IndexLink& link : index.Links) {
    links.push_back({dlcore::ApplyScriptChapterRule(rules, host, location.Object, link.url), link.title});
  }

  dlcore::CChapterProject project;
  project.Prepare(plat::text::Utf8ToGbk(args[1]), book::CBookSettings(), index.LocationUrl, index.LocationName);
  if (!project.WriteFirst(links)) return tool::Fail(plat::text::GbkToUtf8(project.Error()));

  PrintRows rows;
  dlcore::CChapterScheduler scheduler(rows);
  scheduler.Settings().Hosts = rules;
  std::vector<int> rowNumbers;
  for (std::size_t i = 0; i < links.size(); ++i) rowNumbers.push_back(static_cast<int>(i));
  scheduler.BeginRun(project.MakeTasks(links, rowNumbers), project.Folder(), project.ChapterFolder());
  auto next = std::chrono::steady_clock::now();
  while (scheduler.IsTimerOn()) {
    next += std::chrono::milliseconds(dlcore::kTickMs);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
    if (wait.count() > 0) scheduler.Channel().WaitWhileHandlingSends([] { return false; }, wait);
    scheduler.Tick();
  }
  // A project that another program changed during the run keeps that change: the outcomes
  // are not written over it, and the run fails with the reason.
  const bool saved =
      project.SaveResults(scheduler.Tasks(), std::time(nullptr), dlcore::CChapterProject::IfChanged::Keep);
  std::printf("%s\n", plat::text::GbkToUtf8(dlcore::CChapterProject::Summary(scheduler.Tasks())).c_str());
  std::fflush(stdout);
  if (!saved) return tool::Fail(plat::text::GbkToUtf8(project.Error()));
  // A chapter that could be neither fetched nor written (nor left as it was) is a failure of
  // the run, as a failed fetch is.
  std::size_t failed = 0;
  for (const dlcore::DownloadTask& t : scheduler.Tasks())
    failed += t.State != dlcore::kTaskDone && t.State != dlcore::kTaskUnchanged;
  if (failed != 0)
    return tool::Fail(std::to_string(failed) + " of " + std::to_string(scheduler.Tasks().size()) + " chapters failed");
  return 0;
}

tool::Command cmd{"get-chapters", "INDEX PROJECT", "download every chapter of a link list into a project",
                  &RunGetChapters};

}  // namespace
