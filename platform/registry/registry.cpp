/*
 * Keeps registry-style keys and values as sections and lines of one INI file. Nothing is cached: a
 * read loads the file again, and a change runs as one batch that locks, loads, edits and commits.
 * Key paths go through NormalizeKey first, so long and short root names reach the same section.
 * CreateKey and SetValue make the settings folder before they open the batch, because the store
 * and its lock file live there.
 */
#include "platform/registry/registry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fs/fs.h"
#include "platform/profile/profile.h"
#include "platform/text/gbk.h"

namespace plat::registry {

namespace {

// These tags stand in front of the stored data, so the number 16 is kept as "REG_DWORD:16".
constexpr std::string_view kSz = "REG_SZ:";
constexpr std::string_view kDword = "REG_DWORD:";

// An INI key cannot be empty, so the default value needs a name; a value really named "@" is the
// same line.
std::string ValueName(std::string_view name) { return name.empty() ? std::string("@") : std::string(name); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && plat::text::ToLowerAscii(s.substr(0, prefix.size())) ==
                                          plat::text::ToLowerAscii(prefix);
}

// An unset and an empty variable both give an empty string, so SettingsDir moves on to its next
// choice.
std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? plat::fs::GbkName(v) : std::string();
}

// What is wrong with the store's file at path, err being the error number of the failure.
std::string StoreProblem(const std::string& path, int err) {
  const std::string os = plat::fs::OsPath(path);
  const std::string what = "the registry store " + os;
  struct stat own {}, target {};
  // lstat looks at the link itself and stat at its target, so a link whose stat fails is broken;
  // errno then tells a loop from a missing target.
  if (::lstat(os.c_str(), &own) == 0) {
    if (S_ISLNK(own.st_mode) && ::stat(os.c_str(), &target) != 0) {
      if (errno == ELOOP) return what + " is a loop of links";
      if (errno == ENOENT) return what + " is a link to a missing file";
    } else if (::stat(os.c_str(), &target) == 0) {
      if (S_ISDIR(target.st_mode)) return what + " is a folder, not a file";
      if (!S_ISREG(target.st_mode)) return what + " is not a regular file (a pipe, a device or a socket)";
    }
  }
  return "cannot write " + what + (err ? std::string(": ") + std::strerror(err) : std::string());
}

// How a change of the store ended: ok, or false with why it failed in *why (when given).
bool Ended(bool ok, const plat::profile::Batch& b, std::string* why) {
  // The batch comes by reference, so its error number is read here, after the commit in the
  // caller's argument list has run.
  if (!ok && why) *why = StoreProblem(StorePath(), b.ErrorNumber());
  return ok;
}

bool SettingsDirMade(std::string* why) {
  if (EnsureSettingsDir()) return true;
  // Saved at once, since building the message below may change errno.
  const int err = errno;
  if (why) *why = "cannot make the settings folder " + plat::fs::OsPath(SettingsDir()) + ": " + std::strerror(err);
  return false;
}

}  // namespace

std::string SettingsDir() {
  std::string home = EnvPath("QUILLO_HOME");
  if (!home.empty()) return home;
  std::string xdg = EnvPath("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/quillo";
  return plat::fs::HomeDir() + "/.config/quillo";
}

bool EnsureSettingsDir() { return plat::fs::MakeDirs(SettingsDir()); }

std::string StorePath() { return SettingsDir() + "/registry.ini"; }

// Turns "HKEY_LOCAL_MACHINE\Software\" into "HKLM\Software". A long root counts only when the text
// ends there or a backslash follows, so "HKEY_USERSX" stays as it is. A final backslash is dropped
// only where a character starts, because 0x5C can also be the second byte of a GBK character.
std::string NormalizeKey(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kRoots[] = {
      {"HKEY_LOCAL_MACHINE", "HKLM"}, {"HKEY_CLASSES_ROOT", "HKCR"}, {"HKEY_CURRENT_USER", "HKCU"},
      {"HKEY_USERS", "HKU"}};
  std::string out(key);
  for (auto [longName, shortName] : kRoots) {
    if (StartsWithNoCase(out, longName) && (out.size() == longName.size() || out[longName.size()] == '\\')) {
      out = std::string(shortName) + out.substr(longName.size());
      break;
    }
  }
  while (!out.empty() && out.back() == '\\' && plat::text::IsCharStart(out, out.size() - 1)) out.pop_back();
  return out;
}

bool CreateKey(std::string_view key, std::string* why) {
  // Spares the lock and the rewrite for an existing key. Another process may add the key after
  // this check, but AddSection adds only a missing section.
  if (KeyExists(key)) return true;
  if (!SettingsDirMade(why)) return false;
  plat::profile::Batch b(StorePath());
  return Ended(b.Ok() && b.Edit().AddSection(NormalizeKey(key)) && b.Commit(), b, why);
}

bool KeyExists(std::string_view key) {
  plat::profile::IniFile f;
  // The result can be ignored: a failed load leaves an empty document, in which the key is simply
  // missing.
  f.Load(StorePath());
  return f.HasSection(NormalizeKey(key));
}

std::optional<RegValue> QueryValue(std::string_view key, std::string_view name) {
  plat::profile::IniFile f;
  f.Load(StorePath());
  auto raw = f.Get(NormalizeKey(key), ValueName(name));
  if (!raw) return std::nullopt;
  RegValue v;
  if (StartsWithNoCase(*raw, kSz)) {
    v.type = ValueType::Sz;
    v.text = raw->substr(kSz.size());
    return v;
  }
  if (StartsWithNoCase(*raw, kDword)) {
    std::string digits = raw->substr(kDword.size());
    // Ten digits are enough for 4294967295 and cannot overflow strtoull; 9999999999 passes here
    // and fails the range check below. Signs and blanks are refused too.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    unsigned long long n = std::strtoull(digits.c_str(), nullptr, 10);
    if (n > 0xFFFFFFFFull) return std::nullopt;
    v.type = ValueType::Dword;
    v.dword = static_cast<std::uint32_t>(n);
    return v;
  }
  return std::nullopt;
}

bool SetValue(std::string_view key, std::string_view name, const RegValue& value, std::string* why) {
  if (!SettingsDirMade(why)) return false;
  std::string data = value.type == ValueType::Sz ? std::string(kSz) + value.text
                                                 : std::string(kDword) + std::to_string(value.dword);
  plat::profile::Batch b(StorePath());
  bool set = b.WriteString(NormalizeKey(key), ValueName(name), data);
  return Ended(b.Commit() && set, b, why);
}

bool SetString(std::string_view key, std::string_view name, std::string_view text, std::string* why) {
  return SetValue(key, name, RegValue{ValueType::Sz, std::string(text), 0}, why);
}

bool SetDword(std::string_view key, std::string_view name, std::uint32_t value) {
  return SetValue(key, name, RegValue{ValueType::Dword, {}, value});
}

bool DeleteValue(std::string_view key, std::string_view name) {
  plat::profile::Batch b(StorePath());
  // When there is no such line, Remove stops the chain before Commit and the file is not
  // rewritten.
  return b.Ok() && b.Edit().Remove(NormalizeKey(key), ValueName(name)) && b.Commit();
}

bool DeleteKey(std::string_view key) {
  const std::string name = NormalizeKey(key);
  // An empty key, or one of backslashes only, names nothing to delete.
  if (name.empty()) return false;
  // The added backslash limits the prefix match to real subkeys: deleting "HKLM\A" takes
  // "HKLM\A\B" but leaves "HKLM\AB".
  const std::string below = plat::text::ToLowerAscii(name) + "\\";
  plat::profile::Batch b(StorePath());
  if (!b.Ok()) return false;
  const std::size_t removed = b.Edit().RemoveSections([&](std::string_view section) {
    // The section name comes as written in the file, so it is brought to the same form as the key
    // before comparing.
    const std::string lower = plat::text::ToLowerAscii(NormalizeKey(section));
    return lower == plat::text::ToLowerAscii(name) || lower.rfind(below, 0) == 0;
  });
  return b.Commit() && removed > 0;
}

}  // namespace plat::registry
