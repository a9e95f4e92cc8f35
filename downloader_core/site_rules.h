// The hosts of the two web novel sites that get rules of their own: on site A a book's chapter
// list links its chapters as script calls (the start-up turns them into chapter addresses), and
// on sites A and B a chapter page loads its text through a script file (the chapter worker
// fetches that file). The values are settings, section "SiteRules" of QuConfig.ini; each is
// empty by default, and a rule whose host is empty never applies.
#pragma once

#include <string>

namespace dlcore {

inline constexpr const char* kSiteRulesSection = "SiteRules";

struct SiteRules {
  std::string SiteAHost;    // key "SiteAHost": host of site A, as the URL parser gives it
  std::string SiteADomain;  // key "SiteADomain": the part of site A's host its script URLs contain
  std::string SiteBHost;    // key "SiteBHost": host of site B
};

// The rules from the configuration file (GBK path); a missing file or key gives empty values.
SiteRules LoadSiteRules(const std::string& configIni);

// The script-chapter rule of site A. When locationHost (lower case) is site A's host, linkUrl
// holds "javascript:gotopage(N)" and locationObject holds "bl_id=", the chapter's address
// "http://<host>/readchapter.asp?bu_id=N&" followed by locationObject from "bl_id=" on;
// otherwise linkUrl unchanged.
std::string ApplyScriptChapterRule(const SiteRules& rules, const std::string& locationHost,
                                   const std::string& locationObject, const std::string& linkUrl);

}  // namespace dlcore
