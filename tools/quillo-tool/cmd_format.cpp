// format [--rule FIX]... [--scheme-ini INI --scheme NO] IN OUT
// Formats one chapter file with the rules of a scheme (read from a QuConfig.ini scheme
// library) followed by the --rule rules in the order given, and saves the result to OUT.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/project_model/fix_rule.h"
#include "book_engine/text/text_utils.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"
#include "tools/quillo-tool/command.h"

namespace {

// A rule in the project file's "ID::Int1::Int2::Str1::Str2::Str3::Sep::Int3" form (GBK).
FixRule ParseFix(const std::string& gbk) {
  std::vector<std::string> f = SplitColons(gbk, 8);
  FixRule r;
  r.ID = ParseLeadingInt(f[0]);
  r.Int1 = ParseLeadingInt(f[1]);
  r.Int2 = ParseLeadingInt(f[2]);
  r.Str1 = f[3];
  r.Str2 = f[4];
  r.Str3 = f[5];
  std::size_t i = f[6].find_first_not_of(" \t\r\n");
  r.Separator = i == std::string::npos ? 0 : f[6][i];
  r.Int3 = ParseLeadingInt(f[7]);
  return r;
}

// A read-only view of an INI file with private-profile lookups: section and key names
// ignore case, values are trimmed and one pair of surrounding double quotes is removed.
class IniView {
 public:
  bool Load(const std::string& path) {
    std::string data;
    if (!plat::fs::ReadFile(path, data, 16u << 20)) return false;
    std::string section;
    std::size_t at = 0;
    while (at < data.size()) {
      std::size_t e = data.find('\n', at);
      if (e == std::string::npos) e = data.size();
      std::string_view line = plat::text::TrimWhite(std::string_view(data).substr(at, e - at));
      at = e + 1;
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        std::size_t close = line.find(']');
        section = plat::text::ToLowerAscii(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
        continue;
      }
      std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      std::string key = plat::text::ToLowerAscii(plat::text::TrimWhite(line.substr(0, eq)));
      std::string_view value = plat::text::TrimWhite(line.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      values_.emplace(section + '\n' + key, std::string(value));  // the first entry wins
    }
    return true;
  }
  std::string Text(const std::string& section, const std::string& key) const {
    auto it = values_.find(plat::text::ToLowerAscii(section) + '\n' + plat::text::ToLowerAscii(key));
    if (it == values_.end()) return {};
    return std::string(plat::text::CutAtChar(it->second, 259));
  }
  int Int(const std::string& section, const std::string& key) const { return ParseLeadingInt(Text(section, key)); }

 private:
  std::map<std::string, std::string> values_;
};

// The rules of scheme no as the scheme library stores them.
std::vector<FixRule> SchemeRules(const IniView& ini, int no) {
  std::vector<FixRule> rules;
  for (int m = 1;; ++m) {
    std::string section = std::to_string(no) + "-" + std::to_string(m);
    FixRule r;
    r.ID = ini.Int(section, "ID");
    if (r.ID == 0) break;
    switch (r.ID) {
      case 111:
        r.Int1 = ini.Int(section, "Int1");
        r.Int2 = ini.Int(section, "Int2");
        break;
      case 120: case 137: case 138: case 188: case 189:
        r.Int1 = ini.Int(section, "Int1");
        break;
      case 181:
        r.Str1 = ini.Text(section, "Str1");
        r.Str2 = ini.Text(section, "Str2");
        break;
      case 182:
        r.Str1 = ini.Text(section, "Str1");
        r.Str3 = ini.Text(section, "Str3");
        r.Str2 = ini.Text(section, "Str2");
        break;
      case 183: case 184: case 190:
        r.Str1 = ini.Text(section, "Str1");
        break;
      default:
        break;
    }
    rules.push_back(r);
  }
  return rules;
}

int RunFormat(const tool::Args& args) {
  std::vector<FixRule> extra, rules;
  std::string ini, scheme;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--rule" || a == "--scheme-ini" || a == "--scheme") {
      if (i + 1 >= args.size()) return tool::Usage("format");
      const std::string& v = args[++i];
      if (a == "--rule") extra.push_back(ParseFix(plat::text::Utf8ToGbk(v)));
      else if (a == "--scheme-ini") ini = v;
      else scheme = v;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return tool::Usage("format");
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2 || ini.empty() != scheme.empty()) return tool::Usage("format");
  if (!ini.empty()) {
    IniView view;
    if (!view.Load(plat::text::Utf8ToGbk(ini))) return tool::Fail("cannot read " + ini);
    rules = SchemeRules(view, ParseLeadingInt(scheme));
  }
  rules.insert(rules.end(), extra.begin(), extra.end());
  CFixTextFile file(plat::text::Utf8ToGbk(files[0]));
  if (!file.Load()) return tool::Fail("cannot read " + files[0]);
  if (!rules.empty()) file.Run(rules);
  if (!file.Save(plat::text::Utf8ToGbk(files[1]))) return tool::Fail("cannot write " + files[1]);
  return 0;
}

tool::Command cmd{"format", "[--rule FIX]... [--scheme-ini INI --scheme NO] IN OUT",
                  "format a chapter file (scheme rules first, then each --rule)", &RunFormat};

}  // namespace
