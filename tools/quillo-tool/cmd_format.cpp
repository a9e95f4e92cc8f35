// format [--rule FIX]... [--scheme-ini INI --scheme NO] IN OUT
// Formats one chapter file with the rules of a scheme (read from a QuConfig.ini scheme
// library) followed by the --rule rules in the order given, and saves the result to OUT.
#include <cstdio>
#include <string>
#include <vector>

#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/settings/settings_store.h"
#include "book_engine/text/text_utils.h"
#include "platform/profile/profile.h"
#include "platform/text/codepage.h"
#include "tools/quillo-tool/command.h"

using namespace book;

namespace {

// Every argument is parsed before a file is opened, so a usage error leaves OUT untouched.
int RunFormat(const tool::Args& args) {
  std::vector<FixRule> extra, rules;
  std::string ini, scheme;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--rule" || a == "--scheme-ini" || a == "--scheme") {
      // The next word is taken as the value even if it starts with dashes: in "--rule --scheme",
      // "--scheme" becomes the rule text.
      if (i + 1 >= args.size()) return tool::Usage("format");
      const std::string& v = args[++i];
      if (a == "--rule") extra.push_back(ParseFixRule(plat::text::Utf8ToGbk(v)));
      else if (a == "--scheme-ini") ini = v;
      else scheme = v;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return tool::Usage("format");
    } else {
      // A bare "--" or a single-dash word such as "-x" also lands here and counts as a file name.
      files.push_back(a);
    }
  }
  // The library and the scheme number come together or not at all; an empty value counts as not
  // given.
  if (files.size() != 2 || ini.empty() != scheme.empty()) return tool::Usage("format");
  if (!ini.empty()) {
    CSettingsStore store;
    store.ConfigIni = plat::text::Utf8ToGbk(ini);
    // The temporary IniFile only tests that the library can be read; the rules come from the
    // store's own call below.
    if (!plat::profile::IniFile().Load(store.ConfigIni)) return tool::Fail("cannot read " + ini);
    FixScheme stored;
    store.LoadFixSchemeRules(stored, ParseLeadingInt(scheme));
    rules = std::move(stored.Rules);
  }
  rules.insert(rules.end(), extra.begin(), extra.end());
  CFixTextFile file(plat::text::Utf8ToGbk(files[0]));
  if (!file.Load()) return tool::Fail("cannot read " + files[0]);
  // With no rules the text goes from IN to OUT without a formatting pass. An error text is printed
  // but does not stop the save.
  if (!rules.empty()) file.Run(rules);
  if (!file.Error().empty()) std::fprintf(stderr, "%s\n", plat::text::GbkToUtf8(file.Error()).c_str());
  if (!file.Save(plat::text::Utf8ToGbk(files[1]))) return tool::Fail("cannot write " + files[1]);
  return 0;
}

tool::Command cmd{"format", "[--rule FIX]... [--scheme-ini INI --scheme NO] IN OUT",
                  "format a chapter file (scheme rules first, then each --rule)", &RunFormat};

}  // namespace
