// The registry store: registry.ini in the settings folder, one section per key named by
// its full path ("HKLM\\Software\\QuilloJar"), one line per value "Name=TYPE:data" with
// TYPE REG_SZ (data as it is, GBK) or REG_DWORD (data in decimal); the unnamed default
// value is written as "@". Key paths and value names match ignoring the case of A..Z, and
// the long root names (HKEY_LOCAL_MACHINE ...) are the short ones (HKLM ...).
// Every change is written atomically under a file lock (plat::profile::Batch).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::registry {

// The settings folder (GBK, without a trailing '/'): $QUILLO_HOME, else
// $XDG_CONFIG_HOME/quillo (when that is an absolute path), else ~/.config/quillo.
std::string SettingsDir();
// Creates the settings folder when it is missing; true when it exists afterwards.
bool EnsureSettingsDir();
// The store's file: SettingsDir() + "/registry.ini".
std::string StorePath();

enum class ValueType { Sz, Dword };

struct RegValue {
  ValueType type = ValueType::Sz;
  std::string text;          // REG_SZ
  std::uint32_t dword = 0;   // REG_DWORD
};

// The key in its stored form: short root name, no trailing '\\'.
std::string NormalizeKey(std::string_view key);

// The changes below fail when the store cannot be written; then *why, when given, names the
// store's file (or the settings folder) and what is wrong with it: a link to a missing file, a
// loop of links, a folder, a pipe or another special file, else the system's reason (UTF-8).

// Opens the key, creating it (an empty section) when it does not exist.
bool CreateKey(std::string_view key, std::string* why = nullptr);
bool KeyExists(std::string_view key);
// The value, or nullopt when the key or value is missing or the stored line is damaged.
std::optional<RegValue> QueryValue(std::string_view key, std::string_view name);
// Creates the key as needed and writes the value. A text ends at its first line break.
bool SetValue(std::string_view key, std::string_view name, const RegValue& value, std::string* why = nullptr);
bool SetString(std::string_view key, std::string_view name, std::string_view text, std::string* why = nullptr);
bool SetDword(std::string_view key, std::string_view name, std::uint32_t value);
// True when the value was there and has been removed.
bool DeleteValue(std::string_view key, std::string_view name);
// Removes the key with its values and every key below it; true when something was removed.
bool DeleteKey(std::string_view key);

}  // namespace plat::registry
