/*
 * Moves the book defaults and the scheme library between memory and one ini file, and writes a few
 * fixed entries to a second. Loads read through a Reader; saves collect their keys in a Batch,
 * which Commit writes out, keeping the reason when that fails. Loading and saving a rule both ask
 * KeysOf which parameters its ID carries, so the two directions must keep sharing that table. The
 * store's two paths have to be set before any load or save, as UseSettingsHome does.
 * ProgramSettings sits on top and passes each request to its store, if it has one.
 */
#include "book_engine/settings/settings_store.h"

#include <cstdio>

#include "book_engine/project_files/project_file.h"
#include "platform/fs/fs.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"

namespace book {

void UseSettingsHome(CSettingsStore& store) {
  plat::registry::EnsureSettingsDir();
  const std::string dir = plat::registry::SettingsDir() + "/";
  store.StateIni = dir + kStateIniFile;
  store.ConfigIni = dir + kConfigIniFile;
}

namespace {

constexpr int kShortText = 100;
constexpr int kLongText = 260;

// Converted once, on the first call: the source literal is UTF-8 while the settings texts are GBK.
const std::string& DefaultProducers() {
  static const std::string s = plat::text::Utf8ToGbk("制作者");
  return s;
}

const std::string& DefaultProducersEmail() {
  static const std::string s = plat::text::Utf8ToGbk("电邮@制作者");
  return s;
}

// The texts a rule code keeps, in the order they are written after "ID".
struct RuleKeys {
  int ints = 0;           // Int1 (1) or Int1 and Int2 (2)
  // Unused places stay null, so the loops over them test each name first.
  const char* strs[3] = {};  // names among "Str1", "Str2", "Str3"
};

// The order of the names is the order of writing: 182 writes Str1, Str3, Str2. An ID not listed
// has no parameters, so its ID alone is stored and read.
RuleKeys KeysOf(int id) {
  switch (id) {
    case 111: return {2, {}};
    case 120: case 137: case 138: case 188: case 189: return {1, {}};
    case 181: return {0, {"Str1", "Str2"}};
    case 182: return {0, {"Str1", "Str3", "Str2"}};
    case 183: case 184: case 190: return {0, {"Str1"}};
    default: return {};
  }
}

// Any name other than Str1 and Str2 lands on Str3, so pass only names that come from KeysOf.
std::string& StrField(FixRule& r, std::string_view name) {
  return name == "Str1" ? r.Str1 : name == "Str2" ? r.Str2 : r.Str3;
}

const std::string& StrField(const FixRule& r, std::string_view name) {
  return name == "Str1" ? r.Str1 : name == "Str2" ? r.Str2 : r.Str3;
}

// Scheme 2, rule 3 gives "2-3". Two ints of at most 11 characters each, the dash and the end byte
// fit the 32 bytes.
std::string RuleSection(int scheme, int rule) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d-%d", scheme, rule);
  return buf;
}

std::string NameKey(int n) { return "Name" + std::to_string(n); }

}  // namespace

// Section and key names must match those in SaveConfig; a key renamed on one side only would come
// back as its default after every save.
void CSettingsStore::LoadConfig(CBookSettings& s) const {
  plat::profile::Reader ini(ConfigIni);
  s.Producers = ini.GetString("ConfigBase", "Producers", DefaultProducers(), kShortText);
  s.ProducersEmail = ini.GetString("ConfigBase", "ProducersEmail", DefaultProducersEmail(), kShortText);
  s.FixText = ini.GetInt("ConfigFix", "FixText", 1);
  s.Htm2Txt = ini.GetInt("ConfigFix", "Htm2Txt", 1);
  s.SaveFlag = ini.GetInt("ConfigPath", "SaveFlag", 0);
  s.SavePath = ini.GetString("ConfigPath", "SavePath", plat::fs::DefaultSavePath(), kLongText);
  s.JarLength = ini.GetInt("ConfigJar", "JarLength", 64000);
  s.PhoneType = ini.GetInt("ConfigJar", "PhoneType", 0);
  s.Bjarname = ini.GetInt("ConfigJar", "Bjarname", 1);
  s.TextHight = ini.GetInt("ConfigChm", "TextHight", 10);
  s.TextColor = ini.GetInt("ConfigChm", "TextColor", 0);
  s.BackColor = ini.GetInt("ConfigChm", "BackColor", 15597567);
  s.DeleteHhp = ini.GetInt("ConfigChm", "DeleteHhp", 1);
  s.TextFormat = ini.GetInt("ConfigTxt", "TextFormat", 0);
  s.TextNameWay = ini.GetInt("ConfigTxt", "TextNameWay", 0);
}

bool CSettingsStore::SaveConfig(const CBookSettings& s) const {
  plat::profile::Batch ini(ConfigIni);
  ini.WriteString("ConfigBase", "Producers", s.Producers);
  ini.WriteString("ConfigBase", "ProducersEmail", s.ProducersEmail);
  ini.WriteInt("ConfigFix", "FixText", s.FixText);
  ini.WriteInt("ConfigFix", "Htm2Txt", s.Htm2Txt);
  ini.WriteInt("ConfigPath", "SaveFlag", s.SaveFlag);
  ini.WriteString("ConfigPath", "SavePath", s.SavePath);
  ini.WriteInt("ConfigJar", "JarLength", s.JarLength);
  ini.WriteInt("ConfigJar", "PhoneType", s.PhoneType);
  ini.WriteInt("ConfigJar", "Bjarname", s.Bjarname);
  ini.WriteInt("ConfigChm", "TextHight", s.TextHight);
  ini.WriteInt("ConfigChm", "TextColor", s.TextColor);
  ini.WriteInt("ConfigChm", "BackColor", s.BackColor);
  ini.WriteInt("ConfigChm", "DeleteHhp", s.DeleteHhp);
  ini.WriteInt("ConfigTxt", "TextFormat", s.TextFormat);
  ini.WriteInt("ConfigTxt", "TextNameWay", s.TextNameWay);
  return Commit(ini);
}

namespace {

// Rules are numbered from 1 and no count is stored, so the first section with a missing or zero ID
// ends the list. With "2-1" and "2-2" present and "2-3" absent, scheme 2 gets two rules, and a
// "2-4" is not reached.
void LoadRules(const plat::profile::Reader& ini, FixScheme& scheme, int n) {
  for (int m = 1;; ++m) {
    std::string section = RuleSection(n, m);
    FixRule r;
    r.ID = ini.GetInt(section, "ID", 0);
    if (r.ID == 0) break;
    RuleKeys keys = KeysOf(r.ID);
    if (keys.ints >= 1) r.Int1 = ini.GetInt(section, "Int1", 0);
    if (keys.ints >= 2) r.Int2 = ini.GetInt(section, "Int2", 0);
    for (const char* name : keys.strs)
      if (name) StrField(r, name) = ini.GetString(section, name, "", kLongText);
    // Runs after every parameter is read and before the rule is moved into the list, since r must
    // not be used after the move.
    FitRuleParameters(r);
    scheme.Rules.push_back(std::move(r));
  }
}

}  // namespace

// Existing rules are kept, so calling this twice on one scheme doubles its list.
void CSettingsStore::LoadFixSchemeRules(FixScheme& scheme, int n) const {
  plat::profile::Reader ini(ConfigIni);
  LoadRules(ini, scheme, n);
}

void CSettingsStore::LoadFixLib(FixSchemeLibrary& library) const {
  plat::profile::Reader ini(ConfigIni);
  int num = ini.GetInt("FixLib", "Num", 0);
  int no = ini.GetInt("FixLib", "No", 1);
  // Only the upper end needs a limit: a zero or negative count skips the loop and leaves just the
  // built-in scheme.
  if (num > kMaxSchemes) num = kMaxSchemes;

  std::unique_ptr<FixScheme> lib = MakeBuiltInScheme();
  // The built-in scheme stays current when "No" matches no stored number: with Num 3, both No 0
  // and No 5 select it. A missing "No" counts as 1 and selects the first stored scheme, if there
  // is one.
  FixScheme* current = lib.get();
  FixScheme* last = lib.get();
  for (int n = 1; n <= num; ++n) {
    auto s = std::make_unique<FixScheme>();
    s->No = n;
    s->Name = ini.GetString("FixLib", NameKey(n), "", kLongText);
    s->Changed = 0;
    LoadRules(ini, *s, n);
    // The raw pointer is taken before s is moved into the chain; it stays valid because the move
    // passes on ownership and leaves the scheme where it is.
    if (n == no) current = s.get();
    last->Next = std::move(s);
    last = last->Next.get();
  }
  // The chain and the pointer into it are handed over together, so the current scheme belongs to
  // the list that the library now holds.
  library.Replace(std::move(lib), current);
}

bool CSettingsStore::SaveFixLib(FixSchemeLibrary& library) const {
  plat::profile::Batch ini(ConfigIni);
  int lastNo = 0;
  // Starts after the head, so the built-in scheme is not written; LoadFixLib makes it afresh.
  for (FixScheme* s = library.Head()->Next.get(); s; s = s->Next.get()) {
    ini.WriteString("FixLib", NameKey(s->No), s->Name);
    int m = 1;
    for (const FixRule& r : s->Rules) {
      std::string section = RuleSection(s->No, m++);
      ini.WriteInt(section, "ID", r.ID);
      RuleKeys keys = KeysOf(r.ID);
      if (keys.ints >= 1) ini.WriteInt(section, "Int1", r.Int1);
      if (keys.ints >= 2) ini.WriteInt(section, "Int2", r.Int2);
      for (const char* name : keys.strs)
        if (name) ini.WriteString(section, name, StrField(r, name));
    }
    // Ends the list for LoadRules. When a scheme shrinks from five rules to three, section 4 gets
    // ID 0, and the old section 5 behind it is no longer reached.
    ini.WriteString(RuleSection(s->No, m), "ID", "0");
    s->Changed = 0;
    lastNo = s->No;
  }
  // This is the number of the last scheme in the chain, 0 when only the built-in one exists.
  // LoadFixLib counts from 1 up to it, so the chain must be numbered in rising order.
  ini.WriteInt("FixLib", "Num", lastNo);
  ini.WriteInt("FixLib", "No", library.Current()->No);
  return Commit(ini);
}

// All values are constants; nothing from memory goes into this file.
bool CSettingsStore::SaveState() const {
  plat::profile::Batch ini(StateIni);
  ini.WriteString("FenHang", "Num", "60");
  ini.WriteString("PlanNo", "No", "0");
  ini.WriteString("Mru File", "Exit", "0");
  return Commit(ini);
}

// error_ is mutable so that the const saves can record a reason. A success does not clear it, so
// read Error() only after a false result.
bool CSettingsStore::Commit(plat::profile::Batch& ini) const {
  if (ini.Commit()) return true;
  error_ = plat::fs::WriteFailureReason(ini.ErrorNumber());
  return false;
}

void ProgramSettings::Load() {
  // Without a store, both members keep the values they were constructed with.
  if (!Store) return;
  Store->LoadFixLib(Schemes);
  Store->LoadConfig(Config);
}

bool ProgramSettings::SaveConfig() const { return Store && Store->SaveConfig(Config); }

// Not const, unlike the other saves, because saving clears Changed in the schemes.
bool ProgramSettings::SaveSchemes() { return Store && Store->SaveFixLib(Schemes); }

bool ProgramSettings::SaveState() const { return Store && Store->SaveState(); }

const std::string& ProgramSettings::Error() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string noStore = plat::text::Utf8ToGbk("没有设置文件。");
  return Store ? Store->Error() : noStore;
}

ProjectDefaults ProgramSettings::Defaults() const {
  ProjectDefaults d;
  d.FixText = Config.FixText;
  d.Htm2Txt = Config.Htm2Txt;
  d.Producers = Config.Producers;
  d.ProducersEmail = Config.ProducersEmail;
  d.Rules = Schemes.CurrentRules();
  return d;
}

}  // namespace book
