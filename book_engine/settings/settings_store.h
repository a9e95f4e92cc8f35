// The program-wide settings file (QuConfig.ini: book defaults and the scheme library)
// and the state file (korrin.ini) that the maker writes when its main window closes.
#pragma once

#include <string>

#include "book_engine/records/book_settings.h"
#include "platform/profile/profile.h"

namespace book {

inline constexpr const char* kConfigIniFile = "QuConfig.ini";
inline constexpr const char* kStateIniFile = "korrin.ini";

class CSettingsStore {
 public:
  // A scheme library holds at most this many stored schemes; a larger "Num" is read as this.
  static constexpr int kMaxSchemes = 10000;

  CSettingsStore() = default;
  virtual ~CSettingsStore() = default;

  // The fifteen configuration keys into or from settings. Missing keys give the defaults.
  void LoadConfig(CBookSettings& settings) const;
  // False when the file could not be written (the old file is kept); Error() says why.
  bool SaveConfig(const CBookSettings& settings) const;
  // Reads the scheme library into library (replacing what it held) and sets its current
  // scheme; the built-in scheme is first and current unless "No" names a stored one.
  void LoadFixLib(FixSchemeLibrary& library) const;
  // Appends the rules stored for scheme n.
  void LoadFixSchemeRules(FixScheme& scheme, int n) const;
  // Writes the whole library in one change and clears the schemes' Changed.
  bool SaveFixLib(FixSchemeLibrary& library) const;
  bool SaveState() const;
  // Why the last save that failed could not write its file (GBK, the user's words).
  const std::string& Error() const { return error_; }

  std::string StateIni;   // full path of korrin.ini
  std::string ConfigIni;  // full path of QuConfig.ini

 private:
  bool Commit(plat::profile::Batch& ini) const;
  mutable std::string error_;
};

// The settings home both programs start with: the files live in the settings folder (made
// when missing), not beside the program. The application object owns the store.
void UseSettingsHome(CSettingsStore& store);

// What a program keeps from its settings file for its whole run: the program-wide book
// defaults and the scheme library, with the store they come from. The application object
// owns it and hands it to the windows that read or change it; a job gets a copy of what it
// needs (Defaults), never the object.
class ProgramSettings {
 public:
  explicit ProgramSettings(const CSettingsStore* store = nullptr) : Store(store) {}

  // Reads the scheme library and the configuration from the store (without one, or where
  // the file is missing, the defaults).
  void Load();
  // False when there is no store or the file could not be written; Error() says why.
  bool SaveConfig() const;
  bool SaveSchemes();
  bool SaveState() const;
  const std::string& Error() const;
  // What a project file that leaves them out takes: the configuration's switches and
  // producers, and a copy of the current scheme's rules.
  ProjectDefaults Defaults() const;

  const CSettingsStore* Store;
  CBookSettings Config;     // the program-wide book defaults
  FixSchemeLibrary Schemes;  // the scheme library and its current scheme
};

}  // namespace book
