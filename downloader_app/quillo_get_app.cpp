#include "downloader_app/quillo_get_app.h"

#include <unistd.h>

#include "platform/handoff/index_file.h"
#include "book_engine/text/text_utils.h"
#include "downloader_app/browser_dlg.h"
#include "downloader_app/chapter_download_dlg.h"
#include "downloader_app/link_list_dlg.h"
#include "downloader_app/page_download_dlg.h"
#include "downloader_core/site_rules.h"
#include "framework/application.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "platform/handoff/handoff.h"
#include "platform/net/url.h"
#include "platform/process/command_line.h"
#include "platform/registry/program_paths.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace dlapp {

using fw::G;

CQuilloGetApp theApp;

namespace {

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
  return s.size() >= prefix.size() && plat::text::ToLowerAscii(s.substr(0, prefix.size())) == prefix;
}

bool IsIgnoredOption(const std::string& arg) {
  const std::string a = plat::text::ToLowerAscii(arg);
  return a == "-r" || a == "-f" || a == "-u" || a == "-check";
}

// The extension of the file-name part, from its last ".", in lower case ("" when none).
std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = plat::text::FindLastByte(path, '/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = plat::text::FindLastByte(name, '.');
  return dot == std::string::npos ? std::string() : plat::text::ToLowerAscii(name.substr(dot));
}

// What the user is told of a link list that holds no link: a link section that is missing,
// has no end, or has no line in it.
std::string WhyNoLinks(const std::string& text) {
  const std::size_t begin = plat::text::Find(text, plat::handoff::kIndexLinksBegin);
  const char8_t* why = u8"链接段落中没有链接";
  if (begin == std::string::npos)
    why = u8"文件中没有链接段落 [HREFURL_BEGIN]";
  else if (plat::text::Find(text, plat::handoff::kIndexLinksEnd, begin) == std::string::npos)
    why = u8"链接段落没有结束标记 [HREFURL_END]";
  return G(u8"链接列表文件中没有链接，没有可下载的章节(") + G(why) + G(u8"):\n");
}

}  // namespace

std::string ProposedBookName(const std::string& locationName) {
  return book::MakeSafeFileName(locationName.substr(0, locationName.find(' ')));
}

StartChoice ChooseStartDialog(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (const std::string& a : args)
    if (!IsIgnoredOption(a)) kept.push_back(a);
  StartChoice choice;
  choice.argument = plat::process::JoinedArguments(kept);
  if (StartsWithNoCase(choice.argument, "http://") || StartsWithNoCase(choice.argument, "https://"))
    choice.dialog = StartDialog::kPageDownload;
  else if (!choice.argument.empty() && ExtensionOf(choice.argument) == ".index")
    choice.dialog = StartDialog::kLinkList;
  return choice;
}

void CQuilloGetApp::RunIndexFile(const std::string& path) {
  plat::handoff::IndexFile index;
  std::string text;
  const plat::Status read = plat::handoff::ReadIndexFileText(path, text);
  plat::Status parsed = read;
  if (read && !plat::handoff::HoldsLinkListSection(text))
    parsed = plat::Status::Fail(G(u8"这不是链接列表：文件中没有链接列表的段落。"));
  else if (read)
    parsed = index.Parse(text);
  // Only the hand-off files that this system writes are removed after reading; a user's own
  // index file named on the command line stays.
  if (plat::handoff::IsHandoffFile(path)) plat::handoff::Remove(path);
  if (!parsed) {
    // What the reader found is said where the possible causes were listed.
    auto cause = [](std::string reason) {
      const std::string stop = G(u8"。");
      if (reason.size() >= stop.size() && reason.compare(reason.size() - stop.size(), stop.size(), stop) == 0)
        reason.resize(reason.size() - stop.size());
      return "(" + reason + "):\n";
    };
    const std::string why = read ? G(u8"链接列表文件已损坏") + cause(parsed.Error())
                                 : G(u8"无法打开或读取链接列表文件") + cause(read.Error());
    fw::MessageBox(nullptr, why + path, fw::AppTitle(), fw::MB_OK | fw::MB_ICONERROR);
    return;
  }
  if (index.Links.empty()) {
    // A list without links would open an empty list whose OK starts a download of nothing.
    fw::MessageBox(nullptr, WhyNoLinks(text) + path, fw::AppTitle(), fw::MB_OK | fw::MB_ICONWARNING);
    return;
  }

  plat::net::UrlParts location;
  plat::net::ParseUrl(index.LocationUrl, location);
  const std::string host = plat::text::ToLowerAscii(location.Server);
  // What the settings give the run, read now on this thread (the scheme library has nothing to
  // give a downloaded project, whose rules the e-book maker chooses).
  ChapterDownloadSettings settings;
  m_store.LoadConfig(settings.Config);
  settings.Rules = dlcore::LoadSiteRules(m_store.ConfigIni);
  const dlcore::SiteRules& rules = settings.Rules;

  CLinkListDlg list;
  for (const plat::handoff::IndexLink& link : index.Links)
    list.AddLink(dlcore::ApplyScriptChapterRule(rules, host, location.Object, link.url), link.title);
  list.m_strLocationUrl = index.LocationUrl;
  list.m_strBookName = ProposedBookName(index.LocationName);
  if (list.DoModal() != fw::IDOK) return;

  std::vector<std::string> urls, titles;
  const std::string bookName = book::MakeSafeFileName(list.GetCheckedLinks(urls, titles));
  CChapterDownloadDlg download(std::move(urls), std::move(titles), index.LocationUrl, index.LocationName, bookName,
                               std::move(settings));
  download.DoModal();
}

bool CQuilloGetApp::InitInstance(const std::vector<std::string>& args) {
  book::UseSettingsHome(m_store);
  fw::SetUpProgram("QuGeterDlg");
  fw::ReportUnreadableSettings({m_store.ConfigIni, plat::registry::StorePath()});
  plat::registry::RecordProgramPath(plat::registry::kExePathNameValue);

  const StartChoice choice = ChooseStartDialog(args);
  switch (choice.dialog) {
    case StartDialog::kPageDownload: {
      CPageDownloadDlg dlg(choice.argument);
      dlg.DoModal();
      break;
    }
    case StartDialog::kLinkList:
      RunIndexFile(choice.argument);
      break;
    case StartDialog::kBrowser: {
      CBrowserDlg dlg;
      dlg.DoModal();
      break;
    }
  }
  return false;
}

}  // namespace dlapp
