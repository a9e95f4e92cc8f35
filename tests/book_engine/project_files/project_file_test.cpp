/*
 * Checks project files from both sides: the expected bytes are put together by hand here, then
 * compared with what CProjectFile writes or handed to it for reading. Assemble builds a file and
 * can report where its parts begin, so that later tests can cut or patch it at an exact place.
 * Describe turns settings and chapter lists into text, which lets one comparison show that a read
 * gave back the expected fields or that a refused read changed nothing. The remaining tests cover
 * rule parsing, failed writes, memory use on large texts, and the size and time fields of a
 * chapter record.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "book_engine/project_files/project_file.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;
using qt_test::Hex;
using qt_test::ReadAll;
using qt_test::ToHex;
using qt_test::U;
using qt_test::WriteAll;

namespace {

// ---- a project file assembled from the documented layout, independently of the writer ----

void U32(std::string& out, std::uint32_t v) {
  // The lowest byte goes first whatever the machine's own byte order: 0x0140 is stored as 40 01 00
  // 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Overwrites four bytes that must already be there; unlike U32 it never lengthens the string.
void U32At(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The values of a record as they stand on disk. Nothing is checked here, so a test can describe
// records with overlong times or missing text pieces.
struct RawChapter {
  std::uint32_t index;
  std::uint8_t fileType, lockFlags, downloadState;
  std::string updateTime, downloadTime;  // up to 16 bytes
  std::int32_t fileSize;
  std::string text;  // the text part as stored (UTF-8, NUL-ended pieces)
  std::uint32_t recordSize = 0;  // 0: 64 + text size
};

// Builds the fixed part of a record, which is 64 bytes: four numbers (16), four single bytes (4),
// two times (32), the file size (4) and 8 zero bytes.
std::string Block(const RawChapter& c) {
  std::string b;
  // The size covers the block and the text after it, so the text "T\0F\0" gives 68. A size of 0
  // cannot be requested through recordSize; the damage test patches it in afterwards.
  U32(b, c.recordSize ? c.recordSize : static_cast<std::uint32_t>(64 + c.text.size()));
  U32(b, 0);
  U32(b, c.index);
  U32(b, 0);
  b += static_cast<char>(c.fileType);
  b += '\0';
  b += static_cast<char>(c.lockFlags);
  b += static_cast<char>(c.downloadState);
  std::string t1 = c.updateTime, t2 = c.downloadTime;
  // resize pads short times with NULs and also cuts long ones: an 18-character time loses its last
  // two characters and then fills the field with no NUL at its end.
  t1.resize(16, '\0');
  t2.resize(16, '\0');
  b += t1 + t2;
  U32(b, static_cast<std::uint32_t>(c.fileSize));
  b += std::string(8, '\0');
  return b;
}

// Positions counted from the start of the file. Each one names the length or count field that
// opens the part, not the data behind it.
struct Layout {
  std::size_t headerText, comment, reserved1, intro, end, count;
};

// header, location, header text, comment "#", three empty reserved sections, introduction,
// end field, chapter count, records.
std::string Assemble(const std::string& location, const std::string& headerText, const std::string& intro,
                     const std::vector<RawChapter>& chapters, Layout* layout = nullptr) {
  // The six letters and the ten bytes after them fill offsets 0 to 15, so the table of offsets
  // patched in below begins at 16.
  std::string f = "Quillo";
  f += Hex("01 00  38 00 00 00  00 01 00 00");
  f.resize(64, '\0');
  // The location has no length field in front of it. It starts right at 64, and its length stands
  // in the header at 60.
  f += location;
  Layout l;
  l.headerText = f.size();
  U32(f, static_cast<std::uint32_t>(headerText.size()));
  f += headerText;
  l.comment = f.size();
  U32(f, 1);
  f += "#";
  l.reserved1 = f.size();
  // An empty section is just its zero length, so the three lie 4 bytes apart; the header entries
  // at 32 and 36 rely on that.
  for (int i = 0; i < 3; ++i) U32(f, 0);
  l.intro = f.size();
  U32(f, static_cast<std::uint32_t>(intro.size()));
  f += intro;
  l.end = f.size();
  U32(f, 0);
  l.count = f.size();
  U32(f, static_cast<std::uint32_t>(chapters.size()));
  for (const auto& c : chapters) f += Block(c) + c.text;
  // The offsets are known only now that the parts are in place. Their order in the header differs
  // from the order in the file: the chapter count, near the end, has its entry at 24, before those
  // of the reserved sections.
  U32At(f, 16, static_cast<std::uint32_t>(l.headerText));
  U32At(f, 20, static_cast<std::uint32_t>(l.comment));
  U32At(f, 24, static_cast<std::uint32_t>(l.count));
  U32At(f, 28, static_cast<std::uint32_t>(l.reserved1));
  U32At(f, 32, static_cast<std::uint32_t>(l.reserved1 + 4));
  U32At(f, 36, static_cast<std::uint32_t>(l.reserved1 + 8));
  U32At(f, 40, static_cast<std::uint32_t>(l.intro));
  // Four header entries share one target, the empty end field just before the chapter count.
  for (std::size_t at : {44, 48, 52, 56}) U32At(f, at, static_cast<std::uint32_t>(l.end));
  U32At(f, 60, static_cast<std::uint32_t>(location.size()));
  if (layout) *layout = l;
  return f;
}

// The NUL ends the entry. It is added as a counted string because appending the literal "\0" would
// add nothing.
std::string Entry(const std::string& keyValueUtf8) { return keyValueUtf8 + std::string(1, '\0'); }

// Every field of the settings as text, for comparisons.
std::string Describe(const CBookSettings& s) {
  // The brackets keep neighbouring texts apart: "ab" followed by an empty text must not look the
  // same as "a" followed by "b".
  std::string d;
  for (const std::string* t : {&s.BookAuthor, &s.BookWhereForm, &s.Producers, &s.ProducersEmail, &s.BookTitle,
                               &s.BookFileName, &s.JarFileName, &s.JarBookTitle, &s.LocationUrl, &s.LocationName,
                               &s.ProjectPath, &s.Intro, &s.SavePath})
    d.append("[").append(*t).append("]");
  for (int v : {s.FixText, s.Htm2Txt, s.SaveFlag, s.JarLength, s.Bjarname, s.BookBjarFile, s.PhoneType, s.TextHight,
                s.TextColor, s.BackColor, s.DeleteHhp, s.TextFormat, s.TextNameWay})
    d.append(std::to_string(v)).append(",");
  for (const FixRule& r : s.Rules) d.append("{").append(FormatFixRule(r)).append("}");
  return d;
}
// Both times go in with their full 16 bytes, so a difference behind the first NUL shows up as
// well.
std::string Describe(const ChapterList& list) {
  std::string d;
  for (const ChapterItem& c : list) {
    d += std::to_string(c.RecordSize) + "," + std::to_string(c.Index) + "," + std::to_string(c.FileType) + "," +
         std::to_string(c.LockFlags) + "," + std::to_string(c.DownloadState) + "," + std::string(c.UpdateTime, 16) +
         std::string(c.DownloadTime, 16) + "," + std::to_string(c.FileSize) + "[" + c.Title + "|" + c.FileName + "|" +
         c.OrigPath + "|" + c.OrigTitle + "]\n";
  }
  return d;
}

// Copies at most 15 characters of a time, which leaves the last byte of the 16-byte field as
// ChapterItem sets it up. RecordSize is left alone too; Golden sets it later.
ChapterItem MakeChapter(int index, std::uint8_t type, std::uint8_t lock, std::uint8_t state, const char* upd,
                        const char* dl, int size, std::string title, std::string file, std::string origPath,
                        std::string origTitle) {
  ChapterItem c;
  c.Index = index;
  c.FileType = type;
  c.LockFlags = lock;
  c.DownloadState = state;
  std::memcpy(c.UpdateTime, upd, std::min<std::size_t>(std::strlen(upd), 15));
  std::memcpy(c.DownloadTime, dl, std::min<std::size_t>(std::strlen(dl), 15));
  c.FileSize = size;
  c.Title = std::move(title);
  c.FileName = std::move(file);
  c.OrigPath = std::move(origPath);
  c.OrigTitle = std::move(origTitle);
  return c;
}

// The golden project: a location, an introduction with GBK text and CR LF, two rules (one
// with separator 0), two chapters.
struct Golden {
  // The settings and chapters hold GBK text, while the bytes hold the same text in UTF-8. The two
  // sides are written out separately, so a change to one needs the same change in the other.
  CBookSettings settings;
  ChapterList chapters;
  std::string bytes;

  Golden() {
    CBookSettings& s = settings;
    s.LocationUrl = "http://www.example.com/book/index.html";
    s.LocationName = G(u8"目录页");
    s.BookTitle = G(u8"山中茶事");
    s.BookFileName = "tea";
    s.JarBookTitle = G(u8"茶事");
    s.JarFileName = "teajar";
    s.BookAuthor = G(u8"林木");
    s.BookWhereForm = "example.com";
    s.Producers = G(u8"制作人");
    s.ProducersEmail = "maker@example.com";
    s.Bjarname = 0;
    s.BookBjarFile = 1;
    s.FixText = 1;
    s.Htm2Txt = 0;
    s.Intro = G(u8"第一行\r\n第二行");
    // This becomes "111::2::2::::::::/::1": ID, Int1, Int2, three empty texts, the separator, and
    // Int3 last.
    FixRule indent;
    indent.ID = 111;
    indent.Int1 = 2;
    indent.Int2 = 2;
    indent.Int3 = 1;
    indent.Separator = '/';
    FixRule replace;
    replace.ID = 181;
    replace.Str1 = G(u8"甲|乙");
    replace.Str2 = "A|B";
    // A separator of 0 is written as an empty piece, which is why the expected entry has six
    // colons between "A|B" and the final 0.
    replace.Separator = 0;
    s.Rules = {indent, replace};
    chapters.push_back(MakeChapter(1, 1, 0x10, 2, "20240102:030405", "20240102:030506", 1234, G(u8"第一章 开山"),
                                   "tea_files\\001.htm", "http://www.example.com/book/1.html", G(u8"第一章")));
    chapters.push_back(MakeChapter(2, 0, 0x11, 7, "20240103:000000", "", 0, G(u8"第二章"), "tea_files\\002.txt",
                                   "", ""));

    std::string location = "http://www.example.com/book/index.html" + std::string(1, '\0') + "目录页" + '\0';
    // The order of the entries matters, because the writer's output is compared byte for byte.
    std::string header = Entry("locationname=目录页") + Entry("locationurl=http://www.example.com/book/index.html") +
                         Entry("booktitle=山中茶事") + Entry("bookfilename=tea") + Entry("jarbooktitle=茶事") +
                         Entry("jarfilename=teajar") + Entry("bookauthor=林木") +
                         Entry("bookwhereform=example.com") + Entry("producers=制作人") +
                         Entry("producersemail=maker@example.com") + Entry("bookbjarname=0") +
                         Entry("bookbjarfile=1") + Entry("fixtext=1") + Entry("html2txt=0") +
                         Entry("fix=111::2::2::::::::/::1") + Entry("fix=181::0::0::甲|乙::A|B::::::0");
    // The stored text runs title, file name, OrigTitle, OrigPath, whereas MakeChapter takes the
    // path before the title. Empty pieces still need their NUL, so the second chapter ends in
    // three of them.
    std::vector<RawChapter> raw = {
        {1, 1, 0x10, 2, "20240102:030405", "20240102:030506", 1234,
         "第一章 开山" + std::string(1, '\0') + "tea_files\\001.htm" + '\0' + "第一章" + '\0' +
             "http://www.example.com/book/1.html" + '\0'},
        {2, 0, 0x11, 7, "20240103:000000", "", 0, "第二章" + std::string(1, '\0') + "tea_files\\002.txt" + '\0' + '\0' + '\0'},
    };
    bytes = Assemble(location, header, "第一行\r\n第二行", raw);
    // RecordSize as the writer sets it.
    chapters[0].RecordSize = static_cast<std::uint32_t>(64 + raw[0].text.size());
    // The UTF-8 length counts, not the GBK one: the second chapter has 9 + 1 bytes of title, 17 +
    // 1 of file name and two lone NULs, 30 in all, which makes 94.
    chapters[1].RecordSize = static_cast<std::uint32_t>(64 + raw[1].text.size());
  }
};

// Gives each test a temporary folder of its own. Read stores the given bytes as in.proj there,
// replacing those of an earlier call, and returns the result of ReadProject: 1 for success, 0 for
// a refused file.
class ProjectFileTest : public ::testing::Test {
 protected:
  plat::fs::TempDir dir_{"quillo-proj"};
  std::string Path(const char* name) { return dir_.Join(name); }
  int Read(const std::string& bytes, CBookSettings& s, ChapterList& list) {
    WriteAll(Path("in.proj"), bytes);
    CProjectFile f;
    return f.ReadProject(Path("in.proj"), s, list);
  }
};

TEST_F(ProjectFileTest, WriterProducesTheDocumentedBytesAndReaderGivesEveryFieldBack) {
  Golden g;
  ChapterList callers = g.chapters;
  // With the sizes cleared, the expected bytes can come out only if the writer works out
  // RecordSize itself.
  for (auto& c : callers) c.RecordSize = 0;
  CProjectFile w;
  ASSERT_EQ(w.WriteProject(Path("g.proj"), g.settings, callers), 1);
  // Hex keeps a mismatch readable, since the bytes contain NULs and two encodings would not print
  // well.
  EXPECT_EQ(ToHex(ReadAll(Path("g.proj"))), ToHex(g.bytes));
  EXPECT_EQ(callers[0].RecordSize, 0u) << "the caller's list is not changed";

  CBookSettings s;
  ChapterList list;
  CProjectFile r;
  ASSERT_EQ(r.ReadProject(Path("g.proj"), s, list), 1);
  CBookSettings expected = g.settings;
  // SavePath has no entry in the expected bytes, so whatever the read left there is copied over
  // and drops out of the comparison.
  expected.SavePath = s.SavePath;
  EXPECT_EQ(Describe(s), Describe(expected));
  EXPECT_EQ(Describe(list), Describe(g.chapters));
  ASSERT_EQ(s.Rules.size(), 2u);
  EXPECT_EQ(s.Rules[0], g.settings.Rules[0]);
  EXPECT_EQ(s.Rules[1].Separator, '\0');
}

// With no chapters and default settings the parts after the header text have known sizes, so the
// file can be checked from its end.
TEST_F(ProjectFileTest, EmptyProjectHasTheFixedTailAndConsistentOffsets) {
  CBookSettings s;
  CProjectFile w;
  ASSERT_EQ(w.WriteProject(Path("e.proj"), s, {}), 1);
  std::string f = ReadAll(Path("e.proj"));
  std::string headerText = CProjectFile::BuildHeaderText(s);
  // In file order: header, two location NULs, header text with its length, comment "#" with its
  // length, three reserved lengths, introduction length, end field, chapter count.
  ASSERT_EQ(f.size(), 64 + 2 + 4 + headerText.size() + 4 + 1 + 12 + 4 + 4 + 4);
  EXPECT_EQ(f.substr(64, 2), std::string(2, '\0'));
  // The last 29 bytes are the comment with its length (5) followed by six zero numbers (24).
  EXPECT_EQ(ToHex(f.substr(f.size() - 29)), ToHex(Hex("01 00 00 00 23  00 00 00 00  00 00 00 00  00 00 00 00  "
                                                      "00 00 00 00  00 00 00 00  00 00 00 00")));
  // Each byte passes through unsigned char first; a plain char of 0x80 or more could be negative
  // and would then set the higher bits as well.
  auto at = [&](std::size_t o) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(f[o]) | static_cast<unsigned char>(f[o + 1]) << 8 |
                                      static_cast<unsigned char>(f[o + 2]) << 16 |
                                      static_cast<unsigned char>(f[o + 3]) << 24);
  };
  EXPECT_EQ(at(44), at(48));
  EXPECT_EQ(at(44), at(52));
  EXPECT_EQ(at(44), at(56));
  // The count follows the 4-byte end field directly, and with no records behind it, it is also the
  // last thing in the file.
  EXPECT_EQ(at(24), at(44) + 4);
  EXPECT_EQ(at(24), f.size() - 4);
}

TEST_F(ProjectFileTest, HeaderTextEntries) {
  // Each case: the header text (UTF-8 entries) and what the settings then hold. Settings
  // start with sentinel values so that "kept" is visible.
  struct Case {
    const char* name;
    std::string headerText;
    std::string expectRules;  // FormatFixRule of each rule in braces
    std::string producers, producersEmail, bookTitle;
    int fixText;
  } cases[] = {
      {"producersemail is not producers", Entry("producersemail=e@x") + Entry("producers=p"), "", "p", "e@x", "old-title", 7},
      {"missing pieces are empty", Entry("fix=5::1"), "{5::1::0::::::::::0}", "old-p", "old-e", "old-title", 7},
      {"blank separator reads as 0", Entry("fix=181::0::0::a::b::::  ::1"), "{181::0::0::a::b::::::1}", "old-p", "old-e", "old-title", 7},
      {"separator after white space", Entry("fix=181::0::0::a::b:::: ;::1"), "{181::0::0::a::b::::;::1}", "old-p", "old-e", "old-title", 7},
      {"text with :: is cut there", Entry("fix=181::0::0::a::b::c::d::/::1"), "{181::0::0::a::b::c::d::0}", "old-p", "old-e", "old-title", 7},
      {"no '=', unknown key, tail without NUL ignored",
       Entry("booktitle") + Entry("colour=red") + Entry("fixtext=3") + "booktitle=tail", "", "old-p", "old-e", "old-title", 3},
      {"last of a twice-given key counts, numbers are leading integers",
       Entry("booktitle=a") + Entry("booktitle=b") + Entry("fixtext=12abc"), "", "old-p", "old-e", "b", 12},
      {"non-number is 0", Entry("fixtext=x"), "", "old-p", "old-e", "old-title", 0},
      {"empty header text keeps the rules", "", "{999::0::0::::::::/::0}", "old-p", "old-e", "old-title", 7},
  };
  // The settings are made afresh for each case, so a value left by one case cannot pass for a
  // result of the next.
  for (const auto& c : cases) {
    CBookSettings s;
    s.Producers = "old-p";
    s.ProducersEmail = "old-e";
    s.BookTitle = "old-title";
    s.FixText = 7;
    s.Intro = "old intro";
    s.LocationUrl = "old-url";
    FixRule old;
    old.ID = 999;
    s.Rules = {old};
    ChapterList list;
    // Two NULs form a location with an empty address and an empty name, so "old-url" has to
    // disappear.
    ASSERT_EQ(Read(Assemble(std::string(2, '\0'), c.headerText, "", {}), s, list), 1) << c.name;
    std::string rules;
    for (const FixRule& r : s.Rules) rules.append("{").append(FormatFixRule(r)).append("}");
    // Any header text replaces the old rules, even one without a "fix" entry, as the unknown-key
    // case shows. Only an empty header text leaves rule 999 in place.
    EXPECT_EQ(rules, c.expectRules) << c.name;
    EXPECT_EQ(s.Producers, c.producers) << c.name;
    EXPECT_EQ(s.ProducersEmail, c.producersEmail) << c.name;
    EXPECT_EQ(s.BookTitle, c.bookTitle) << c.name;
    EXPECT_EQ(s.FixText, c.fixText) << c.name;
    EXPECT_EQ(s.Intro, "old intro") << c.name << ": an empty introduction keeps the old one";
    EXPECT_EQ(s.LocationUrl, "") << c.name << ": the location is always taken from the file";
  }
}

// The limits depend on the rule's ID. For 111 the second number is held between 0 and
// kMaxIndentCount, so 100000 comes down to that maximum and -5 goes up to 0, while 181 keeps -7
// and -9.
TEST_F(ProjectFileTest, RuleParametersAreBroughtIntoTheirRangeWhenRead) {
  struct Case {
    std::string entry;
    int int1, int2;
  } cases[] = {
      {"120::-2147483648::0::::::::/::0", 0, 0},     // a width below 0 acts as 0
      {"120::60::0::::::::/::0", 60, 0},
      {"189::-2147483648::0::::::::/::0", 0, 0},     // a count of lines
      {"188::2147483647::0::::::::/::0", 2147483647, 0},
      {"111::2::100000::::::::/::0", 2, kMaxIndentCount},  // an indent no book needs
      {"111::2::-5::::::::/::0", 2, 0},
      {"111::2::4::::::::/::0", 2, 4},
      {"181::-7::-9::a::b::::/::1", -7, -9},         // codes without such parameters keep them
  };
  for (const auto& c : cases) {
    // The limits are applied while an entry is parsed, so no project file is needed to see them.
    FixRule r = ParseFixRule(c.entry);
    EXPECT_EQ(r.Int1, c.int1) << c.entry;
    EXPECT_EQ(r.Int2, c.int2) << c.entry;
  }
}

// Formatting and parsing must undo each other for a separator that is a character and for one that
// is 0. The last part goes through a real file, where the texts are also converted to UTF-8 and
// back.
TEST_F(ProjectFileTest, RuleEntriesRoundTrip) {
  FixRule r;
  r.ID = 181;
  r.Str1 = G(u8"甲/乙");
  r.Str2 = "a/b";
  r.Separator = '/';
  r.Int3 = 1;
  EXPECT_EQ(FormatFixRule(r), G(u8"181::0::0::甲/乙::a/b::::/::1"));
  EXPECT_EQ(ParseFixRule(FormatFixRule(r)), r);
  r.Separator = 0;
  EXPECT_EQ(FormatFixRule(r), G(u8"181::0::0::甲/乙::a/b::::::1"));
  EXPECT_EQ(ParseFixRule(FormatFixRule(r)), r);

  // A text ending in a lone lead byte and a separator byte of 0x80 or more keep the fields
  // after them in place (each becomes "?").
  r.Str2 = "a\xD6";
  r.Separator = '\xA1';
  CBookSettings s;
  s.Rules = {r};
  CProjectFile w;
  ASSERT_EQ(w.WriteProject(Path("r.proj"), s, {}), 1);
  CBookSettings back;
  ChapterList list;
  ASSERT_EQ(w.ReadProject(Path("r.proj"), back, list), 1);
  ASSERT_EQ(back.Rules.size(), 1u);
  EXPECT_EQ(back.Rules[0].Str2, "a?");
  // An empty Str3 and an Int3 of 1 show that neither odd byte swallowed a colon, which would have
  // moved the later pieces.
  EXPECT_EQ(back.Rules[0].Str3, "");
  EXPECT_EQ(back.Rules[0].Separator, '?');
  EXPECT_EQ(back.Rules[0].Int3, 1);
}

// A piece counts only when a NUL ends it. "u\0n" therefore gives the address "u" and an empty
// name, and "un" gives neither.
TEST_F(ProjectFileTest, LocationAndChapterTextsWithMissingPieces) {
  // The texts are built with an explicit length because a plain literal would stop at its first
  // NUL.
  std::vector<RawChapter> raw = {
      {1, 0, 0, 0, "0123456789ABCDEFGH", "", 5, std::string("T\0F\0", 4)},  // time without a NUL
      {2, 0, 0, 0, "", "", 5, std::string("only\0", 5) + "unterminated"},
  };
  struct Case {
    std::string location, url, name;
  } cases[] = {
      {std::string("u\0n\0", 4), "u", "n"},
      {std::string("u\0n", 3), "u", ""},
      {"un", "", ""},
  };
  for (const auto& c : cases) {
    CBookSettings s;
    s.LocationName = "old";
    // Reading adds chapters behind those already in the list, so the one placed here stays at 0
    // and the file's two arrive at 1 and 2.
    ChapterList list(1);
    list[0].Title = "kept";
    ASSERT_EQ(Read(Assemble(c.location, "", "", raw), s, list), 1);
    EXPECT_EQ(s.LocationUrl, c.url);
    EXPECT_EQ(s.LocationName, c.name);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Title, "kept");
    EXPECT_EQ(list[1].Title, "T");
    EXPECT_EQ(list[1].FileName, "F");
    EXPECT_EQ(list[1].OrigTitle, "");
    EXPECT_EQ(list[1].OrigPath, "");
    // The file holds 16 characters with no NUL. The reader gives up the last one for a terminator,
    // leaving 15.
    EXPECT_EQ(std::string(list[1].UpdateTime), "0123456789ABCDE");
    EXPECT_EQ(list[2].Title, "only");
    // "unterminated" has no NUL, so it is dropped rather than taken as the file name.
    EXPECT_EQ(list[2].FileName, "");
  }
}

// A read takes effect completely or not at all. Each case spoils one thing in a file that is
// otherwise sound, and the caller's settings and list must come out as they went in.
TEST_F(ProjectFileTest, DamagedFilesAreRefusedAndChangeNothing) {
  Golden g;
  Layout l;
  std::string location = "u" + std::string(1, '\0') + "n" + '\0';
  std::vector<RawChapter> raw = {{1, 0, 0, 0, "", "", 5, std::string("A\0B\0C\0D\0", 8)},
                                 {2, 0, 0, 0, "", "", 5, std::string("E\0F\0G\0H\0", 8)}};
  std::string good = Assemble(location, Entry("booktitle=new") + Entry("fix=101"), "intro", raw, &l);
  // The first record begins behind the 4-byte chapter count, and its first field is RecordSize,
  // which the patches below overwrite.
  std::size_t firstRecord = l.count + 4;
  auto cut = [&](std::size_t n) { return good.substr(0, n); };
  // Works on a copy, so the damage of one case does not carry over to the next.
  auto patch = [&](std::size_t at, std::uint32_t v) {
    std::string f = good;
    U32At(f, at, v);
    return f;
  };
  // Several values sit on an edge. A count offset two bytes before the end leaves half a number, a
  // RecordSize of 10 is less than the 64-byte block, and 0xFFFFFFFE plus a 4-byte length would
  // wrap round to 2 in 32 bits.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", cut(10)},
      {"no magic", "Quillx" + good.substr(6)},
      {"header only", cut(64)},
      {"cut in the location", cut(66)},
      {"cut in the header text", cut(l.headerText + 6)},
      {"cut before the introduction", cut(l.intro + 2)},
      {"cut before the count", cut(l.count + 2)},
      {"cut in the first block", cut(firstRecord + 30)},
      {"cut in the last text", cut(good.size() - 1)},
      {"RecordSize 10", patch(firstRecord, 10)},
      {"RecordSize 0", patch(firstRecord, 0)},
      {"RecordSize past the end", patch(firstRecord, 0x7FFFFFFF)},
      {"RecordSize 0xFFFFFFFF", patch(firstRecord, 0xFFFFFFFF)},
      {"location length past the end", patch(60, 0xFFFFFFF0)},
      {"header-text offset past the end", patch(16, static_cast<std::uint32_t>(good.size() + 100))},
      {"header-text offset 0xFFFFFFFF", patch(16, 0xFFFFFFFF)},
      {"header-text length past the end", patch(l.headerText, 0xFFFFFFFF)},
      {"introduction offset past the end", patch(40, 0xFFFFFFFE)},
      {"introduction length past the end", patch(l.intro, static_cast<std::uint32_t>(good.size()))},
      {"count offset past the end", patch(24, static_cast<std::uint32_t>(good.size() - 2))},
      {"count 0xFFFFFFFF", patch(l.count, 0xFFFFFFFF)},
      {"count one too many", patch(l.count, 3)},
  };
  for (const auto& c : cases) {
    // Starting from full settings and two chapters makes a partial read visible: the damaged files
    // carry the title "new" and other chapters.
    CBookSettings s = g.settings;
    ChapterList list = g.chapters;
    std::string before = Describe(s), beforeList = Describe(list);
    EXPECT_EQ(Read(c.bytes, s, list), 0) << c.name;
    EXPECT_EQ(Describe(s), before) << c.name;
    EXPECT_EQ(Describe(list), beforeList) << c.name;
  }
  CBookSettings s;
  ChapterList list;
  // Shows that the refusals above come from the damage and not from the way the file was put
  // together.
  EXPECT_EQ(Read(good, s, list), 1) << "the undamaged file reads";
  EXPECT_EQ(list.size(), 2u);
  CProjectFile r;
  EXPECT_EQ(r.ReadProject(Path("absent.proj"), s, list), 0);
  EXPECT_EQ(r.ReadProject(dir_.Path(), s, list), 0) << "a folder is not a project";
}

// A header text or a chapter text of many NUL bytes is read piece by piece: reading it
// needs memory in proportion to the file, not a list entry for every NUL. Checked in a
// child process whose address space leaves room for the file and little more.
TEST_F(ProjectFileTest, TextsOfManyNulsAreReadWithinTheFilesOwnSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not suit AddressSanitizer";
#else
  // About 12.6 million NULs. One 32-byte string object for each would need 384 MiB, more than the
  // 256 MiB the child is allowed on top of what it already uses.
  constexpr std::size_t kNuls = 12u << 20;
  const std::string nuls(kNuls, '\0');
  struct Case {
    const char* name;
    std::string headerText, chapterText;
    std::string title;
  } cases[] = {
      {"header text", Entry("booktitle=t") + nuls, std::string("A\0", 2), "A"},
      {"chapter text", Entry("booktitle=t"), "B" + nuls, "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = Assemble(std::string("u\0n\0", 4), c.headerText, "", {{1, 0, 0, 0, "", "", 5, c.chapterText}});
    WriteAll(Path("nuls.proj"), bytes);
    // The file is on disk by now, so this copy is dropped before the child process starts.
    bytes = std::string();
    // The limit is set in a child because an ordinary process cannot raise a hard limit again once
    // it has lowered it. Exit code 3 means the limit could not be set up, 1 a wrong result or a
    // failed read, and 0 the success that is expected.
    EXPECT_EXIT(
        {
          long pages = 0;
          if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            // The first number in statm is the size of the whole address space in pages, the same
            // quantity that RLIMIT_AS restricts.
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
          }
          struct rlimit limit;
          limit.rlim_cur = limit.rlim_max =
              static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
          if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
          CBookSettings s;
          ChapterList list;
          bool ok = CProjectFile().ReadProject(Path("nuls.proj"), s, list) == 1 && s.BookTitle == "t" &&
                    list.size() == 1 && list[0].Title == c.title;
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
#endif
}

// Each failed write must return 0, give its reason in Error() and leave what was there untouched.
// The messages are in GBK, so U converts them before they are compared.
TEST_F(ProjectFileTest, FailedWriteKeepsTheOldFile) {
  Golden g;
  WriteAll(Path("old.proj"), "old contents");
  CProjectFile w;
  // The target is a folder.
  ASSERT_TRUE(plat::fs::MakeDir(Path("folder.proj")));
  EXPECT_EQ(w.WriteProject(Path("folder.proj"), g.settings, g.chapters), 0);
  EXPECT_EQ(U(w.Error()), "已经有一个同名的目录。");
  EXPECT_TRUE(plat::fs::IsDir(Path("folder.proj")));
  // The folder does not exist, or a file stands where it would be.
  EXPECT_EQ(w.WriteProject(Path("absent/x.proj"), g.settings, g.chapters), 0);
  EXPECT_EQ(U(w.Error()), "目录不存在。");
  WriteAll(Path("afile"), "x");
  EXPECT_EQ(w.WriteProject(Path("afile/x.proj"), g.settings, g.chapters), 0);
  EXPECT_EQ(U(w.Error()), "目录不存在。");
  // Removed again because the folder listing near the end accepts just three names.
  ASSERT_TRUE(plat::fs::RemoveFile(Path("afile")));
  EXPECT_FALSE(plat::fs::Exists(Path("absent")));
  // The disk fills up half-way (a file size limit stops root too).
  {
    CBookSettings big = g.settings;
    // An introduction of 200000 bytes takes the file far past the 4096 bytes allowed below.
    big.Intro.assign(200000, 'x');
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, the write fails with an error that
    // the writer can report.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; the hard one keeps its value, so the old limit can be put
    // back.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit and the handler are restored, so that the
    // checks do not run under the small limit.
    int result = w.WriteProject(Path("old.proj"), big, g.chapters);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(U(w.Error()), "文件太大。");
  }
  EXPECT_EQ(ReadAll(Path("old.proj")), "old contents");
  // A read-only folder (only effective when not running as root).
  if (geteuid() != 0) {
    ASSERT_TRUE(plat::fs::MakeDir(Path("ro")));
    WriteAll(Path("ro/old.proj"), "old");
    ASSERT_EQ(chmod(plat::fs::OsPath(Path("ro")).c_str(), 0555), 0);
    EXPECT_EQ(w.WriteProject(Path("ro/old.proj"), g.settings, g.chapters), 0);
    EXPECT_EQ(U(w.Error()), "没有写入这个目录的权限(目录是只读的)。");
    // The folder must be writable again before the temporary folder is cleaned up, since removing
    // its file needs that permission.
    chmod(plat::fs::OsPath(Path("ro")).c_str(), 0755);
    EXPECT_EQ(ReadAll(Path("ro/old.proj")), "old");
  }
  // No temporary file is left behind, and a sound write replaces the old file.
  auto entries = plat::fs::ListDir(dir_.Path());
  ASSERT_TRUE(entries);
  for (const auto& e : *entries) EXPECT_TRUE(e.name == "old.proj" || e.name == "folder.proj" || e.name == "ro") << e.name;
  // The same writer object is used after its failures, so an earlier error must not stop a later
  // write.
  EXPECT_EQ(w.WriteProject(Path("old.proj"), g.settings, g.chapters), 1);
  EXPECT_EQ(ToHex(ReadAll(Path("old.proj"))), ToHex(g.bytes));
}

// The record's size field is a signed 32-bit number: a chapter file of 2 GiB or more keeps
// the field's largest value, the same whichever program stamps it.
TEST(ChapterFileSize, FilesOfTwoGigabytesOrMoreKeepTheLargestValue) {
  struct Case {
    std::uint64_t size;
    std::int32_t field;
  };
  // 0x7FFFFFFF is the last size that fits; one byte more already gives the same field value as 5
  // GiB does.
  const Case cases[] = {
      {0, 0}, {1, 1}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x80000000ULL, 0x7FFFFFFF}, {5ULL << 30, 0x7FFFFFFF}, {UINT64_MAX, 0x7FFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(ChapterFileSizeField(c.size), c.field) << c.size;

  // A sparse chapter file of 5 GiB, stamped from the disk.
  plat::fs::TempDir dir("quillo-stamp");
  const std::string file = dir.Join("big.txt");
  {
    plat::fs::File f;
    ASSERT_TRUE(f.Open(file, "wb"));
    // Setting the length without writing data makes a file with a hole, which takes up hardly any
    // disk space where the file system supports it.
    ASSERT_EQ(::ftruncate(::fileno(f.Handle()), static_cast<off_t>(5LL << 30)), 0);
    ASSERT_TRUE(f.Close());
  }
  ChapterItem item;
  StampChapterFile(item, file, 1700000000);
  // Keeping just the low 32 bits of 5 GiB would give 0x40000000, a believable 1 GiB, so the result
  // shows that the size is limited and not cut.
  EXPECT_EQ(item.FileSize, 0x7FFFFFFF);
}

TEST(FormatTimeStamp, LocalTimeIntoTheSixteenByteField) {
  qt_test::ScopedEnv tz("TZ", "UTC");
  // The C library remembers the time zone it has read, so tzset has to follow each change of TZ.
  tzset();
  char field[ChapterItem::kTimeSize];
  // Filling the field with 'x' proves that the final NUL comes from FormatTimeStamp and was not
  // there before.
  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(FormatTimeStamp(1700000000, field), "20231114:221320");
  EXPECT_EQ(std::string(field, 16), std::string("20231114:221320") + '\0');
  {
    // In TZ strings the sign is reversed: "CST-8" lies eight hours east of Greenwich, so time 0
    // falls at 08:00.
    qt_test::ScopedEnv tz8("TZ", "CST-8");
    tzset();
    EXPECT_EQ(FormatTimeStamp(0, field), "19700101:080000");
  }
  // The inner ScopedEnv has ended, so the library must read TZ again and stop using the eight-hour
  // zone.
  tzset();
}

}  // namespace
