// Private-profile INI files (QuConfig.ini, korrin.ini, registry.ini) over GBK bytes.
//
// Sections and keys match ignoring the case of A..Z; the first of duplicate sections or
// keys counts. A missing file, section or key gives the caller's default. A value is
// trimmed of blanks and tabs; one pair of matching quotes around it is removed on reading
// and added on writing when the value would otherwise lose its outer blanks or quotes.
// A value holds no line break: a written value ends at its first CR or LF.
//
// Every write loads the file, changes it and replaces it atomically (a temporary file
// beside it, then a rename), while holding an exclusive lock on "<file>.lock", so writers
// in several processes never lose each other's keys. A file that is a link is written
// through it: its target is replaced and the link stays. Files larger than kMaxFileSize or of
// more than kMaxLines lines are not read (defaults) and not rewritten (the write fails):
// every line is kept as a record, so a file of many short lines would take many times
// its own size.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/status/status.h"

namespace plat::profile {

inline constexpr std::uint64_t kMaxFileSize = 16u << 20;
inline constexpr std::size_t kMaxLines = 1u << 20;

// The parsed text of one INI file, kept line by line so that a rewrite keeps everything
// it does not change byte for byte.
class IniFile {
 public:
  // Loads the file; false (and an empty document) when it is missing, unreadable or too big
  // (in bytes or in lines).
  // missing, when given, is set when the file simply does not exist.
  bool Load(std::string_view path, bool* missing = nullptr);
  void Parse(std::string_view text);
  std::string Text() const;

  // The value of the key, unquoted; nullopt when the section or key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  // Sets the key (replacing its value in place, or adding it at the end of its section,
  // adding the section at the end of the file when needed). False when the section or key
  // cannot be written as an INI line (empty, or holding a line break, '=' in a key, ']'
  // in a section).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Adds the section when it is missing.
  bool AddSection(std::string_view section);
  // Removes the key's line; true when it was there.
  bool Remove(std::string_view section, std::string_view key);
  // Removes every section (header and lines) whose name, as written, `which` accepts;
  // returns how many went.
  std::size_t RemoveSections(const std::function<bool(std::string_view name)>& which);

 private:
  struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n" or "" for a last line without one
  };
  struct Section {
    std::string name;   // as written
    std::vector<Line> lines;  // lines[0] is the header, except for the preamble
    std::unordered_map<std::string, std::size_t> keys;  // lower-cased key -> line index
  };
  Section* FindSection(std::string_view section);
  const Section* FindSection(std::string_view section) const;
  void Reindex(Section& s);
  Section& NewSection(std::string_view name);

  std::vector<Section> sections_;  // sections_[0] is the preamble before the first header
  std::unordered_map<std::string, std::size_t> index_;  // lower-cased name -> section
  std::string eol_ = "\r\n";
};

// Reads many keys of one file with a single load.
class Reader {
 public:
  explicit Reader(std::string_view path) { file_.Load(path); }
  std::string GetString(std::string_view section, std::string_view key, std::string_view def, int bufferSize) const;
  int GetInt(std::string_view section, std::string_view key, int def) const;
  const IniFile& File() const { return file_; }

 private:
  IniFile file_;
};

// Many writes to one file as one change: locks, loads once, sets many keys, writes once.
// The result equals the same writes made one by one.
class Batch {
 public:
  explicit Batch(std::string_view path);
  ~Batch();  // releases the lock; uncommitted changes are dropped
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  bool Ok() const { return ok_; }  // false when the file could not be locked or read
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view key, long long value);
  // Direct access to the document for other changes; the file counts as changed.
  IniFile& Edit() {
    dirty_ = true;
    return file_;
  }
  // Writes the file atomically when something changed; false when a set or the write failed.
  bool Commit();
  // The system's error number of the failure to lock, read or write the file (ENOSPC,
  // EACCES ...); 0 when none was given.
  int ErrorNumber() const { return errno_; }

 private:
  std::string path_;
  plat::fs::File lock_;
  int errno_ = 0;
  bool ok_ = false, dirty_ = false, failed_ = false;
  IniFile file_;
};

// The value cut to bufferSize - 1 bytes at a character boundary; def when the file or key
// is missing (def cut the same way).
std::string GetString(std::string_view section, std::string_view key, std::string_view def, std::string_view file,
                      int bufferSize);
// The value's leading decimal integer (0 when it has none); def when the key is missing or
// its value is empty.
int GetInt(std::string_view section, std::string_view key, int def, std::string_view file);
// Writes one key; creates the file and section as needed. False when the write failed.
bool WriteString(std::string_view section, std::string_view key, std::string_view value, std::string_view file);
bool WriteInt(std::string_view section, std::string_view key, long long value, std::string_view file);

// Whether the file at path can be read as an INI file: success when it loads, and when it
// simply does not exist (its keys then give their defaults); else a failure whose Error()
// says why in the user's words (GBK): a folder, a pipe or another special file (never waited
// for), a link to a missing file or a loop of links, no right to read it, too big.
plat::Status CheckReadable(std::string_view path);

// The leading decimal integer of a text (after blanks), 0 when there is none; saturates.
int ParseDecimal(std::string_view text);

}  // namespace plat::profile
