// The body of a chapter download worker: it fetches the chapter page into the chapter file
// with the download engine and, on the two web novel sites whose pages load their text
// through a script file, fetches that file (without resume) over the chapter file. Every
// record goes through the slot's sender; a successful chapter ends with the completion
// record (code 0xFFFF, value 256).
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "downloader_core/chapter_scheduler.h"

namespace dlcore {

// The worker's thread procedure; reads the slot's Url, LocalPath and NoResume, and stops
// when stop (its slot host's) is requested. Returns 0.
int ChapterDownloadThread(const DownloadSlot& slot, std::stop_token stop, const WorkerTag& tag,
                          const WorkerSettings& settings, const ChapterRecordSender& send);

// The content file among a page's script sources (FindScriptSources of page_links.h), or empty.
std::string FindContentSource(const std::vector<std::string>& sources, const std::string& siteADomain);

}  // namespace dlcore
