// One chapter of a project: a fixed 64-byte block (stored byte for byte in project files)
// and four texts.
#pragma once

#include <cstdint>
#include <string>

namespace book {

// FileType values.
enum : std::uint8_t {
  FILETYPE_TEXT = 0,
  FILETYPE_HTML = 1,
  FILETYPE_PICTURE = 2,
  FILETYPE_PHONETEXT = 3,
  FILETYPE_HEADING = 4,
  FILETYPE_INDEX = 5,
  FILETYPE_HEADING2 = 10,   // skipped by every job
  FILETYPE_INDEX2 = 255,    // skipped by the builders and the tidy job
};

// LockFlags: edit lock in the low nibble, download lock in the high nibble.
enum : std::uint8_t { LOCK_EDIT = 0x01, LOCK_DOWNLOAD = 0x10, LOCK_EDIT_MASK = 0x0F, LOCK_DOWNLOAD_MASK = 0xF0 };

// DownloadState values; anything above 3 means the same as 3.
enum : std::uint8_t { DLSTATE_NONE = 0, DLSTATE_MANUAL = 1, DLSTATE_DONE = 2, DLSTATE_BADURL = 3 };

struct ChapterItem {
  static constexpr std::size_t kBlockSize = 64;
  static constexpr std::size_t kTimeSize = 16;

  // The 64-byte block, in file order.
  std::uint32_t RecordSize = 0;
  std::uint32_t Reserved1 = 0;
  std::int32_t Index = 0;
  std::uint32_t Reserved2 = 0;
  std::uint8_t FileType = 0;
  std::uint8_t Reserved3 = 0;
  std::uint8_t LockFlags = 0;
  std::uint8_t DownloadState = 0;
  char UpdateTime[kTimeSize] = {};    // "%Y%m%d:%H%M%S" and a NUL
  char DownloadTime[kTimeSize] = {};
  std::int32_t FileSize = 0;
  std::uint8_t Reserved4[8] = {};

  // The texts, in memory order (the project file stores Title, FileName, OrigTitle, OrigPath).
  std::string Title;
  std::string FileName;
  std::string OrigPath;
  std::string OrigTitle;

  bool IsEditLocked() const { return (LockFlags & LOCK_EDIT_MASK) != 0; }
  bool IsDownloadLocked() const { return (LockFlags & LOCK_DOWNLOAD_MASK) != 0; }
  // The edit lock always brings the download lock with it. On: sets the edit bit and the
  // download bit. Off: clears the low four bits; the download lock stays as it is.
  void SetEditLock(bool on) {
    if (on) LockFlags |= LOCK_EDIT | LOCK_DOWNLOAD;
    else LockFlags &= static_cast<std::uint8_t>(~LOCK_EDIT_MASK);
  }
  // On: sets the download bit. Off: clears the high four bits, unless the chapter is edit
  // locked (then the download lock stays on).
  void SetDownloadLock(bool on) {
    if (on || IsEditLocked()) LockFlags |= LOCK_DOWNLOAD;
    else LockFlags &= static_cast<std::uint8_t>(~LOCK_DOWNLOAD_MASK);
  }
  // The state as shown: values above 3 count as 3.
  std::uint8_t ShownDownloadState() const { return DownloadState > DLSTATE_BADURL ? std::uint8_t{DLSTATE_BADURL} : DownloadState; }
};

}  // namespace book
