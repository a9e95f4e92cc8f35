// The binary project file (".proj"): the book's settings with its rules, its introduction
// and its chapter list.
//
// Layout (integers little-endian, texts UTF-8 in the file, GBK in memory):
//   header (64 bytes): "Quillo", u16 1, u32 56, 00 01 00 00, the u32 offsets of the
//     header-text section, the comment section, the chapter-count field, the three reserved
//     sections, the introduction section and the end field (the last one four times), and
//     the u32 length of the location text;
//   location text at 64: LocationUrl NUL LocationName NUL;
//   header-text section, comment section ("#"), reserved sections 1..3 (size 0),
//   introduction section: each a u32 length and the bytes;
//   end field (u32 0), chapter count (u32), then per chapter its 64-byte block and its
//   text part Title NUL FileName NUL OrigTitle NUL OrigPath NUL.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "book_engine/records/book_settings.h"

namespace plat::fs {
class AtomicWriter;
class HeldFolder;
}  // namespace plat::fs

namespace book {

class CProjectFile {
 public:
  static constexpr std::size_t kHeaderSize = 64;
  static constexpr char kMagic[] = "Quillo";

  CProjectFile();

  // Writes the project to path (GBK). The file is written beside the target and renamed
  // over it only when every write and the close succeeded. 1 written, 0 on any failure
  // (the old file is then untouched), with the reason in Error() (GBK, plat::fs::WriteFailureReason).
  // The chapter list is a copy; the caller's is unchanged.
  int WriteProject(const std::string& path, const CBookSettings& settings, ChapterList chapters);
  // The same for the file name (one part, GBK) in a held folder: the file is written and
  // put in place through the folder's descriptor, never its path.
  int WriteProject(const plat::fs::HeldFolder& folder, const std::string& name, const CBookSettings& settings,
                   ChapterList chapters);

  // Reads the project at path (GBK) into settings and appends its chapters to chapters.
  // Only what the file carries changes: fields whose entries are missing keep their values,
  // Rules keep theirs when the header text is empty, Intro keeps its value when the
  // introduction is empty. 0 when the file cannot be opened, lacks the magic or is damaged
  // (an offset, length, size or count beyond the file); then nothing is changed.
  int ReadProject(const std::string& path, CBookSettings& settings, ChapterList& chapters);

  // The header text: NUL-ended "key=value" entries in UTF-8.
  static std::string BuildHeaderText(const CBookSettings& settings);
  // The comment text: "#".
  static std::string GetCommentText();
  // A chapter's text part in UTF-8: Title, FileName, OrigTitle, OrigPath, each NUL-ended.
  static std::string BuildChapterText(const ChapterItem& item);

  // Why the last WriteProject failed (GBK); empty after one that succeeded.
  const std::string& Error() const { return error_; }

 private:
  std::array<unsigned char, kHeaderSize> header_{};
  std::uint32_t headerTextLength_ = 0;
  std::uint32_t commentLength_ = 0;
  std::string reserved_[3];
  std::string error_;

  // WriteProject through a writer that open starts.
  int Write(const std::function<bool(plat::fs::AtomicWriter&)>& open, const CBookSettings& settings,
            ChapterList chapters);
};

// A rule in the project file's form, "ID::Int1::Int2::Str1::Str2::Str3::Sep::Int3" (GBK;
// a separator of 0 gives an empty seventh field).
std::string FormatFixRule(const FixRule& rule);
// A rule from that form (GBK): pieces split at every "::", missing pieces empty; numbers
// are leading decimal integers (0 when there is none); the separator is the first
// character of the seventh piece after leading white space (0 when nothing is left).
FixRule ParseFixRule(const std::string& text);

// Formats t as local time "%Y%m%d:%H%M%S" into the 16-byte time field of a ChapterItem
// (15 characters and a NUL) and returns the text.
std::string FormatTimeStamp(std::time_t t, char (&field)[ChapterItem::kTimeSize]);
// The size field of a chapter record for a file of size bytes. The field is a signed 32-bit
// number: a file of 2 GiB or more keeps its largest value, 0x7FFFFFFF (never 0, which reads
// as an empty file, nor a negative number).
std::int32_t ChapterFileSizeField(std::uint64_t size);
// Fills a chapter's times and size from its file (full path): the update time is the
// file's time (projectTime when it is not there), the download time projectTime, the size
// the file's (0 when it is not a regular file; ChapterFileSizeField).
void StampChapterFile(ChapterItem& item, const std::string& file, std::time_t projectTime);

}  // namespace book
