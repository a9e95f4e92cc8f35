/*
 * Reads the site hosts from the settings and rewrites one site's script links into plain chapter
 * addresses; each test that does not match hands the link back unchanged, so callers can pass any
 * link through.
 */
#include "downloader_core/site_rules.h"

#include "platform/profile/profile.h"
#include "platform/text/gbk.h"

namespace dlcore {

SiteRules LoadSiteRules(const std::string& configIni) {
  SiteRules rules;
  plat::profile::IniFile ini;
  if (configIni.empty() || !ini.Load(configIni)) return rules;
  rules.SiteAHost = ini.Get(kSiteRulesSection, "SiteAHost").value_or("");
  rules.SiteADomain = ini.Get(kSiteRulesSection, "SiteADomain").value_or("");
  rules.SiteBHost = ini.Get(kSiteRulesSection, "SiteBHost").value_or("");
  return rules;
}

std::string ApplyScriptChapterRule(const SiteRules& rules, const std::string& locationHost,
                                   const std::string& locationObject, const std::string& linkUrl) {
  // Only the configured host is lowered here, so locationHost must already be in lower case to
  // match.
  if (rules.SiteAHost.empty() || locationHost != plat::text::ToLowerAscii(rules.SiteAHost)) return linkUrl;
  static constexpr std::string_view kCall = "javascript:gotopage(";
  const std::size_t call = plat::text::Find(linkUrl, kCall);
  if (call == std::string::npos) return linkUrl;
  const std::size_t from = call + kCall.size();
  const std::size_t close = plat::text::FindByte(linkUrl, ')', from);
  // "javascript:gotopage(12)" gives "12"; without a ")" the rest of the link is taken.
  const std::string number = linkUrl.substr(from, close == std::string::npos ? std::string::npos : close - from);
  const std::size_t book = plat::text::Find(locationObject, "bl_id=");
  if (book == std::string::npos) return linkUrl;
  // With number "12" and locationObject "/list.asp?bl_id=7", the query becomes "bu_id=12&bl_id=7".
  return "http://" + rules.SiteAHost + "/readchapter.asp?bu_id=" + number + "&" + locationObject.substr(book);
}

}  // namespace dlcore
