#include "downloader_core/chapter_download_thread.h"

#include "downloader_core/page_links.h"
#include "download_engine/download_engine.h"
#include "download_engine/part_file.h"
#include "platform/fs/fs.h"
#include "platform/net/url.h"

namespace dlcore {

namespace {

// Forwards the engine's records, stamped with the worker's tag.
class TagSink : public dl::IDownloadNotifySink {
 public:
  TagSink(const WorkerTag& tag, const ChapterRecordSender& send) : tag_(tag), send_(send) {}
  void OnDownloadNotify(const dl::DownloadNotify& record) override { send_(tag_, record); }

 private:
  const WorkerTag& tag_;
  const ChapterRecordSender& send_;
};

int Fetch(const std::string& url, bool noResume, const DownloadSlot& slot, std::stop_token stop,
          const WorkerSettings& settings, TagSink& sink) {
  dl::CDownloadEngine engine;
  engine.ConnectTimeout = engine.ReceiveTimeout = engine.SendTimeout = settings.TimeoutMs;
  dl::DownloadRequest request;
  request.Url = url;
  request.LocalPath = slot.LocalPath;
  request.NoResume = noResume;
  request.MaxBytes = settings.MaxChapterBytes;
  request.Stop = std::move(stop);
  request.Sink = &sink;
  return engine.Download(request);
}

}  // namespace

std::string FindContentSource(const std::vector<std::string>& sources, const std::string& siteADomain) {
  for (const std::string& s : sources) {
    const bool siteA = !siteADomain.empty() && s.find(siteADomain + "/") != std::string::npos &&
                       s.find(".txt") != std::string::npos && s.find("/book") != std::string::npos;
    const bool content = s.find("content") != std::string::npos && s.find(".txt") != std::string::npos;
    if (siteA || content) return s;
  }
  return {};
}

int ChapterDownloadThread(const DownloadSlot& slot, std::stop_token stop, const WorkerTag& tag,
                          const WorkerSettings& settings, const ChapterRecordSender& send) {
  const SiteRules& hosts = settings.Hosts;
  TagSink sink(tag, send);
  const int result = Fetch(slot.Url, slot.NoResume, slot, stop, settings, sink);
  if (result != dl::kDownloadDone) return 0;  // the engine's final record told the outcome

  plat::net::UrlParts parts;
  plat::net::ParseUrl(slot.Url, parts);
  const bool ruleSite = !parts.Server.empty() &&
                        ((!hosts.SiteAHost.empty() && parts.Server == hosts.SiteAHost) ||
                         (!hosts.SiteBHost.empty() && parts.Server == hosts.SiteBHost));
  if (ruleSite) {
    // Only the start of the chapter file is scanned: a page larger than the bound has its
    // script elements, if any, beyond what is read, and simply keeps the page.
    std::string page;
    if (plat::fs::ReadPrefix(slot.LocalPath, settings.MaxContentScanBytes, page)) {
      const std::string content = FindContentSource(FindScriptSources(page, slot.Url), hosts.SiteADomain);
      if (!content.empty()) {
        // The content is fetched from its start: the page's part file must never be resumed
        // by it, nor its own by a later page fetch. Its outcome is the chapter's: a failed
        // content fetch leaves neither its part file nor the page behind (a page without its
        // text would later look up to date).
        const int contentResult = Fetch(content, true, slot, stop, settings, sink);
        if (contentResult != dl::kDownloadDone) {
          dl::RemovePartFiles(slot.LocalPath + ".down");
          plat::fs::RemoveFile(slot.LocalPath);
          return 0;
        }
      }
    }
  }
  dl::DownloadNotify done;
  done.Code = dl::kNotifyFinal;
  done.Value1 = kChapterComplete;
  send(tag, done);
  return 0;
}

}  // namespace dlcore
