/*
 * Tests the ZIP writer and reader against each other and against Python's zipfile, which runs as a
 * child process and prints what it finds as text. A shared fixture supplies entries with GBK
 * names, backslashes, empty data and file sources; tests write it to memory or disk and compare
 * names, sizes, bytes and timestamps. Further tests feed damaged archives, hostile paths and
 * failing writes, and check that output already there stays as it was. A writer is created, filled
 * and closed in that order, and its bytes are complete only after Close.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/zip/zip.h"
#include "tests/support/test_support.h"

// POSIX leaves the declaration of this variable to the program; it is handed to posix_spawnp so
// that the child gets the same environment.
extern char** environ;

using namespace plat::zip;
using qt_test::G;
using qt_test::Hex;
using qt_test::ToHex;

namespace {

// Python's zipfile as the independent reader and writer. "read PATH" prints the central
// directory's offset and one line per entry; "write PATH" makes an archive with UTF-8
// flagged names.
const char* kPythonScript = R"PY(
import sys, zipfile, struct, zlib
def unicode_path(extra):
    i = 0
    while i + 4 <= len(extra):
        hid, ln = struct.unpack_from('<HH', extra, i)
        if hid == 0x7075:
            d = extra[i + 4:i + 4 + ln]
            assert d[0] == 1
            return d[1:5], d[5:]
        i += 4 + ln
    return None
mode, path = sys.argv[1], sys.argv[2]
if mode == 'write':
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('readme.txt', 'plain ascii ' * 20)
        z.writestr('章节/第1章.txt', ('第一章 正文 ' * 50).encode('gbk'))
        z.writestr(zipfile.ZipInfo('空.txt'), b'', compress_type=zipfile.ZIP_STORED)
        z.writestr('dir/', b'')
    sys.exit(0)
raw_file = open(path, 'rb').read()
with zipfile.ZipFile(path) as z:
    print('testzip', z.testzip())
    print('start_dir', z.start_dir)
    for info in z.infolist():
        raw = info.orig_filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')
        central = unicode_path(info.extra)
        off = info.header_offset
        n, m = struct.unpack_from('<HH', raw_file, off + 26)
        local = unicode_path(raw_file[off + 30 + n:off + 30 + n + m])
        def show(up):
            if up is None:
                return '-'
            assert struct.unpack('<I', up[0])[0] == zlib.crc32(raw), 'unicode path crc'
            return up[1].hex()
        y, mo, d, h, mi, s = info.date_time
        print('entry', raw.hex(), show(central), show(local), info.file_size, info.compress_size,
              info.compress_type, info.flag_bits, len(info.extra), '%04d%02d%02d%02d%02d%02d' % (y, mo, d, h, mi, s),
              z.read(info).hex() or '-')
)PY";

// Runs python3 with the script and two arguments (argv only, no shell); its output.
std::string RunPython(const std::string& mode, const std::string& gbkPath) {
  plat::fs::TempDir tmp;
  // The output goes to a file instead of a pipe, so the child can print any amount before the
  // parent reads it.
  std::string outPath = plat::fs::OsPath(tmp.Join("out.txt"));
  std::string osPath = plat::fs::OsPath(gbkPath);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Descriptor 1 is opened on the output file in the child only. Its error output is left alone,
  // so a Python traceback shows up with the test's own output.
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {"python3", "-c", kPythonScript, mode, osPath};
  // The pointers refer to the strings in args, which therefore must not change or grow until the
  // spawn is done. The null pointer marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The call returns its error number directly instead of setting errno, and it looks for python3
  // along the PATH.
  int rc = posix_spawnp(&pid, "python3", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  EXPECT_EQ(rc, 0) << "cannot start python3";
  if (rc != 0) return {};
  // The child must have ended before its output is read, otherwise the listing could be cut short.
  // An exit by signal counts as a failure too.
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "python3 failed on " << osPath;
  return qt_test::ReadAll(tmp.Join("out.txt"));
}

// One "entry" line of the script's output. The two UTF-8 names are kept apart because the Unicode
// Path field is stored twice, in the central directory and in the local header.
struct PyEntry {
  std::string raw, centralUtf8, localUtf8;  // bytes ("" for no Unicode Path field)
  std::uint64_t size = 0, compressed = 0;
  int method = 0, flags = 0;
  std::size_t extraLength = 0;
  std::string time, data;
};
struct PyListing {
  std::string testzip;
  // Offset of the central directory, which equals the number of bytes taken by the entries before
  // it.
  std::uint64_t startDir = 0;
  std::vector<PyEntry> entries;
};

// The script prints "-" for empty data, because >> skips blanks and a missing word would shift the
// fields after it.
std::string FromHex(const std::string& h) { return h == "-" ? std::string() : Hex(h); }

// Parses the listing word by word. The fields of an entry are read in the order in which the
// script prints them, so a change to one side needs the same change to the other. If Python
// failed, the result may be empty, and callers check the number of entries.
PyListing ReadWithPython(const std::string& path) {
  PyListing l;
  std::istringstream in(RunPython("read", path));
  std::string word;
  while (in >> word) {
    if (word == "testzip") in >> l.testzip;
    else if (word == "start_dir") in >> l.startDir;
    else if (word == "entry") {
      PyEntry e;
      std::string raw, cu, lu, data;
      in >> raw >> cu >> lu >> e.size >> e.compressed >> e.method >> e.flags >> e.extraLength >> e.time >> data;
      e.raw = FromHex(raw);
      e.centralUtf8 = FromHex(cu);
      e.localUtf8 = FromHex(lu);
      e.data = FromHex(data);
      l.entries.push_back(e);
    }
  }
  return l;
}

std::string Utf8(std::string_view gbk) { return plat::text::GbkToUtf8(gbk); }

// Builds n numbered GBK lines. They differ only in the number, so deflate shrinks them well, and
// each call with the same n gives the same bytes.
std::string Chapter(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += G(u8"第") + std::to_string(i) + G(u8"行 正文内容。\r\n");
  return s;
}

// Writes the fixture archive: names in every form the builders use.
struct Fixture {
  // The given and the stored name differ where a backslash separator becomes a slash. With
  // fromFile set, the data is first written to a source file and added from there.
  struct Item {
    std::string name;    // as given (GBK, maybe with '\\')
    std::string stored;  // as it must be stored
    std::string data;
    bool fromFile;
  };
  std::vector<Item> items;
  // The archive bytes reported for each item, in the order of items. Write appends to it, so a
  // Fixture serves for one archive.
  std::vector<std::uint64_t> reported;
  Fixture() {
    items = {
        {"META-INF\\MANIFEST.MF", "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n", false},
        {G(u8"章节\\第1章.txt"), G(u8"章节/第1章.txt"), Chapter(300), false},
        {G(u8"誠\\書.txt"), G(u8"誠/書.txt"), "abc", false},  // 誠 ends with 0x5C: not a separator
        {G(u8"关于.html"), G(u8"关于.html"), G(u8"<html>关于</html>"), true},
        {"empty.bin", "empty.bin", "", false},
        {"1.txt", "1.txt", std::string("\0\x01\x02\xff\xfe", 5) + Chapter(2), true},
    };
  }
  // Adds the items to a writer that is already created, and stops at the first failure. Closing is
  // left to the caller, who may want to look at the entries and the size before the central
  // directory is written. The source files go into dir.
  bool Write(ZipWriter& w, const plat::fs::TempDir& dir) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::uint64_t bytes = 0;
      bool ok;
      if (items[i].fromFile) {
        std::string src = dir.Join(G(u8"源") + std::to_string(i));
        qt_test::WriteAll(src, items[i].data);
        ok = w.AddFromFile(items[i].name, src, &bytes);
      } else {
        ok = w.AddFromMemory(items[i].name, items[i].data, &bytes);
      }
      if (!ok) return false;
      reported.push_back(bytes);
    }
    return true;
  }
};

// The default timestamp is fixed, so repeated calls give identical bytes. The temporary folder is
// needed only for the items that are added from files.
std::string WriteFixture(const ZipWriteOptions& o = {std::time_t(1700000000)}) {
  plat::fs::TempDir dir;
  ZipWriter w;
  Fixture f;
  EXPECT_TRUE(w.CreateInMemory(o));
  EXPECT_TRUE(f.Write(w, dir));
  EXPECT_TRUE(w.Close()) << w.Error();
  return w.Memory();
}

}  // namespace

TEST(Zip, WrittenArchiveReadsRightInPython) {
  plat::fs::TempDir dir;
  std::string path = dir.Join(G(u8"书\\小说.zip"));
  ASSERT_TRUE(plat::fs::MakeDirs(dir.Join(G(u8"书"))));
  qt_test::WriteAll(path, "an old file that the archive replaces");
  Fixture f;
  ZipWriter w;
  ASSERT_TRUE(w.Create(path)) << w.Error();
  ASSERT_TRUE(f.Write(w, dir)) << w.Error();
  // Taken before Close, so that the size covers the entries alone, without the central directory.
  std::vector<ZipEntry> written = w.Entries();
  std::uint64_t beforeDirectory = w.Size();
  ASSERT_TRUE(w.Close()) << w.Error();

  PyListing py = ReadWithPython(path);
  EXPECT_EQ(py.testzip, "None");
  ASSERT_EQ(py.entries.size(), f.items.size());
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < f.items.size(); ++i) {
    SCOPED_TRACE(Utf8(f.items[i].stored));
    const PyEntry& e = py.entries[i];
    const auto& item = f.items[i];
    // Compared as hex, so that a failure prints readable bytes instead of raw GBK.
    EXPECT_EQ(ToHex(e.raw), ToHex(item.stored));
    EXPECT_EQ(e.flags & 0x800, 0);  // never flagged UTF-8: the bytes are GBK
    // Converting to UTF-8 changes a name unless it is pure ASCII. Only names that do change carry
    // the Unicode Path field, and then in both headers.
    bool ascii = item.stored == Utf8(item.stored);
    EXPECT_EQ(e.centralUtf8, ascii ? "" : Utf8(item.stored));
    EXPECT_EQ(e.localUtf8, ascii ? "" : Utf8(item.stored));
    EXPECT_EQ(e.size, item.data.size());
    EXPECT_EQ(e.data, item.data);
    // Data under 5 bytes is stored (method 0), the rest deflated (method 8): "abc" with 3 bytes is
    // stored, the 23-byte manifest is deflated.
    EXPECT_EQ(e.method, item.data.size() < 5 ? 0 : 8);
    EXPECT_EQ(e.compressed, written[i].compressedSize);
    EXPECT_EQ(e.extraLength, written[i].extraLength);
    EXPECT_EQ(written[i].archiveBytes, f.reported[i]);
    sum += f.reported[i];
  }
  // The entries' reported sizes fill the archive up to its central directory.
  EXPECT_EQ(sum, py.startDir);
  EXPECT_EQ(sum, beforeDirectory);
  EXPECT_GT(*plat::fs::FileSize(path), sum);
  // Nothing else was left in the folder.
  EXPECT_EQ(plat::fs::ListDir(dir.Join(G(u8"书")))->size(), 1u);
}

TEST(Zip, FixedTimeGivesTheSameBytesInMemoryAndOnDisk) {
  ZipWriteOptions o{std::time_t(1700000000)};  // 2023-11-14 22:13:20 UTC
  std::string a = WriteFixture(o);
  std::string b = WriteFixture(o);
  EXPECT_EQ(a, b);
  plat::fs::TempDir dir;
  ZipWriter w;
  Fixture f;
  ASSERT_TRUE(w.Create(dir.Join("a.zip"), o));
  ASSERT_TRUE(f.Write(w, dir));
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(qt_test::ReadAll(dir.Join("a.zip")), a);
  PyListing py = ReadWithPython(dir.Join("a.zip"));
  ASSERT_FALSE(py.entries.empty());
  // ZIP's classic time field counts seconds in steps of two; the 20 here is even and so comes back
  // exactly.
  for (const auto& e : py.entries) EXPECT_EQ(e.time, "20231114221320");
}

// An archive written to a file is the same bytes as the same archive made in memory, also
// where the writer's large blocks meet an entry: an entry whose header went out in an earlier
// block (its sizes are filled in afterwards), entries bigger than a block, thousands of small
// ones, the text marks set in the central directory after it is written, and every way in.
TEST(Zip, FileArchiveIsTheSameBytesAsInMemoryAcrossItsWriteBlocks) {
  std::mt19937 rng(7);
  // Random bytes hardly compress, so an entry takes up about its full length in the archive and is
  // sure to run across write blocks.
  auto noise = [&](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  std::string text;
  while (text.size() < 3000000) text += G(u8"第") + std::to_string(rng() % 1000) + G(u8"章，文字。\r\n");
  plat::fs::TempDir dir;
  const std::string source = dir.Join("source.bin");
  qt_test::WriteAll(source, noise(2500000));
  // Memory and Packed have the values 0 and 1, so How(k % 2) below alternates between them. The
  // order must stay.
  enum How { Memory, Packed, File };
  struct Entry {
    How how;
    std::string data;
  };
  // Built once and used for both archives. The two rng() calls within one substr may run in either
  // order, which does not matter because both writers get the same finished list.
  std::vector<Entry> entries;
  for (int k = 0; k < 3000; ++k) entries.push_back({How(k % 2), noise(rng() % 900)});
  entries.push_back({Memory, noise(2100000)});  // its header two blocks back
  entries.push_back({Packed, text});
  // The data stays empty here because this entry takes its content from the source file.
  entries.push_back({File, ""});
  for (int k = 0; k < 500; ++k) entries.push_back({Packed, text.substr(rng() % 100000, rng() % 4000)});
  entries.push_back({Memory, text.substr(0, 1500000)});

  ZipWriteOptions fixed{std::time_t(1700000000)};
  // Sends the same entries in the same order to whichever writer it is given and closes it. The
  // names come from the index, so they are unique.
  auto write = [&](ZipWriter& w) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const std::string name = std::to_string(k) + ".txt";
      const Entry& e = entries[k];
      bool ok = e.how == Memory ? w.AddFromMemory(name, e.data)
                : e.how == Packed ? w.AddPacked(name, Pack(e.data))
                                  : w.AddFromFile(name, source);
      if (!ok) return false;
    }
    return w.Close();
  };
  ZipWriter inMemory, onDisk;
  ASSERT_TRUE(inMemory.CreateInMemory(fixed));
  ASSERT_TRUE(write(inMemory));
  ASSERT_TRUE(onDisk.Create(dir.Join("a.zip"), fixed));
  ASSERT_TRUE(write(onDisk));
  const std::string file = qt_test::ReadAll(dir.Join("a.zip"));
  // Equal sizes come first, so the index below is valid in both strings. The loop reports just the
  // first difference, where a failed string comparison would print megabytes.
  ASSERT_EQ(file.size(), inMemory.Memory().size());
  for (std::size_t i = 0; i < file.size(); ++i)
    if (file[i] != inMemory.Memory()[i]) {
      ADD_FAILURE() << "first difference at " << i;
      break;
    }
  ZipReader r;
  ASSERT_TRUE(r.Open(dir.Join("a.zip")));
  ASSERT_EQ(r.Entries().size(), entries.size());
}

// The reverse direction: Python writes names flagged as UTF-8, and the reader must hand them out
// as GBK. The archive has a deflated text, a GBK text, a stored empty file and a folder entry, in
// that order.
TEST(Zip, ReadsArchiveMadeByPython) {
  plat::fs::TempDir dir;
  std::string path = dir.Join("py.zip");
  RunPython("write", path);
  ZipReader r;
  ASSERT_TRUE(r.Open(path)) << r.Error();
  ASSERT_EQ(r.Entries().size(), 4u);
  struct Want {
    std::string name, data;
  } want[] = {
      {"readme.txt", [] { std::string s; for (int i = 0; i < 20; ++i) s += "plain ascii "; return s; }()},
      {G(u8"章节/第1章.txt"), [] { std::string s; for (int i = 0; i < 50; ++i) s += G(u8"第一章 正文 "); return s; }()},
      {G(u8"空.txt"), ""},
      {"dir/", ""},
  };
  for (const auto& wnt : want) {
    auto i = r.Find(wnt.name);
    ASSERT_TRUE(i) << Utf8(wnt.name);
    EXPECT_EQ(r.Entries()[*i].uncompressedSize, wnt.data.size());
    std::string out;
    // The limit of 1 MB is far above these entries, so it plays no part here.
    ASSERT_TRUE(r.ExtractToMemory(*i, out, 1 << 20)) << r.Error();
    EXPECT_EQ(out, wnt.data);
  }
  // The folder was written last, hence index 3. The lookup after it shows that names are matched
  // with regard to letter case.
  EXPECT_TRUE(r.Entries()[3].IsDir());
  EXPECT_FALSE(r.Find(G(u8"章节/第1章.TXT")));
  // Extraction into a folder keeps the stored path.
  ASSERT_TRUE(r.ExtractToFolder(*r.Find(G(u8"章节/第1章.txt")), dir.Join("out")));
  EXPECT_EQ(qt_test::ReadAll(dir.Join(G(u8"out/章节/第1章.txt"))), want[1].data);
}

TEST(Zip, OwnArchiveRoundTrips) {
  ZipReader r;
  ASSERT_TRUE(r.OpenMemory(WriteFixture())) << r.Error();
  Fixture f;
  ASSERT_EQ(r.Entries().size(), f.items.size());
  for (std::size_t i = 0; i < f.items.size(); ++i) {
    EXPECT_EQ(r.Entries()[i].name, f.items[i].stored);
    std::string out;
    // The limit is the exact size of the data, which must be enough, even when it is 0 for the
    // empty entry.
    ASSERT_TRUE(r.ExtractToMemory(i, out, f.items[i].data.size()));
    EXPECT_EQ(out, f.items[i].data);
  }
}

TEST(Zip, EntryNamesFromUnicodePathFieldOrRawBytes) {
  std::string gbk = G(u8"第1章.txt");
  std::string utf8 = Utf8(gbk);
  // Makes a Unicode Path field whose checksum belongs to one name and whose text is another. The
  // first 9 bytes are id (2), length (2), version (1) and CRC (4); these are kept and the text
  // after them is replaced. The length is then 5 plus the new name: 11 bytes of UTF-8 give 16.
  // Only its low byte is set, which is enough for names this short.
  auto field = [](std::string_view stored, std::string_view utf8Name, int version = 1) {
    std::string f = UnicodePathField(stored);
    // An ASCII name gets no field, so there would be nothing to alter.
    if (f.empty()) return f;
    f.resize(9);
    f += utf8Name;
    f[2] = static_cast<char>((5 + utf8Name.size()) & 0xFF);
    f[4] = static_cast<char>(version);
    return f;
  };
  // The raw name is what decides when the field has another CRC, an unknown version or a length
  // beyond the data. In the row cut to 12 bytes, the header promises 16 bytes of content and 8 are
  // left.
  struct Case {
    const char* what;
    std::string raw, extra;
    unsigned flags;
    std::string want;
  } cases[] = {
      {"raw GBK, no field", gbk, "", 0, gbk},
      {"UTF-8 flag", utf8, "", 0x800, gbk},
      {"field with matching CRC wins", gbk, field(gbk, Utf8(G(u8"别名.txt"))), 0, G(u8"别名.txt")},
      {"field for another name is ignored", G(u8"旧名.txt"), field(gbk, utf8), 0, G(u8"旧名.txt")},
      {"field after another block", gbk, Hex("01 00 04 00 AA BB CC DD") + field(gbk, utf8), 0, gbk},
      {"unknown field version", G(u8"甲"), field(G(u8"甲"), Utf8(G(u8"乙")), 2), 0, G(u8"甲")},
      {"field longer than the extra", gbk, field(gbk, utf8).substr(0, 12), 0, gbk},
      {"cut block header", gbk, Hex("75 70 FF"), 0, gbk},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(DecodeEntryName(c.raw, c.extra, c.flags)), ToHex(c.want)) << c.what;
  EXPECT_EQ(UnicodePathField("plain/ascii.txt"), "");
  // The backslashes around the middle character become slashes, while the 0x5C inside it stays.
  EXPECT_EQ(StoredName(G(u8"a\\誠\\b")), G(u8"a/誠/b"));
}

namespace {
// Overwrites four bytes in place, lowest byte first as ZIP stores its numbers. The string must
// already reach to at + 4.
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Counterpart of Put32: it starts at the highest byte and shifts down. The cast to unsigned char
// keeps bytes from 0x80 up from being sign-extended into the bits above.
std::uint32_t Get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
}  // namespace

TEST(Zip, DamagedArchivesFailCleanly) {
  // One deflated entry, so that the offsets below are known.
  ZipWriter w;
  ASSERT_TRUE(w.CreateInMemory({std::time_t(0)}));
  const std::string data = Chapter(200);
  ASSERT_TRUE(w.AddFromMemory("c.txt", data));
  ASSERT_TRUE(w.Close());
  const std::string good = w.Memory();
  // The end record is the last 22 bytes when the archive has no comment, and its field at offset
  // 16 tells where the central directory starts.
  const std::size_t eocd = good.size() - 22, cd = Get32(good, eocd + 16);
  // The signature of a central directory header. If it is not at cd, the patches below would hit
  // the wrong fields.
  ASSERT_EQ(Get32(good, cd), 0x02014b50u);

  // Says where the damage must be noticed: in the directory when opening, or only once the entry
  // is read.
  enum Expect { OpenFails, ExtractFails };
  struct Case {
    const char* what;
    std::string bytes;
    Expect expect;
  };
  auto patched = [&](std::size_t at, std::uint32_t v) {
    std::string s = good;
    Put32(s, at, v);
    return s;
  };
  // The XOR with a nonzero value is certain to change the byte, whatever it was.
  auto flipped = [&](std::size_t at) {
    std::string s = good;
    s[at] = static_cast<char>(s[at] ^ 0x55);
    return s;
  };
  // In the end record, offsets 8 and 10 are the entry counts and 16 the directory's position. In
  // the central header, 16 is the CRC, 20 the compressed size, 24 the full size and 42 the local
  // header's position. The single local header starts at 0, with its compressed size at 18. Where
  // both sizes are lowered to 10, the two headers agree with each other and the fault has to show
  // in the data. Byte 60 lies beyond the 35 bytes of local header and name.
  Case cases[] = {
      {"empty", "", OpenFails},
      {"garbage", std::string(4096, '\x5a'), OpenFails},
      {"only an end record", good.substr(eocd), OpenFails},
      {"cut in the central directory", good.substr(0, cd + 10), OpenFails},
      {"cut in the end record", good.substr(0, good.size() - 3), OpenFails},
      {"cut in the data", good.substr(0, 60) + good.substr(cd), OpenFails},
      {"directory beyond the end", patched(eocd + 16, 0x7FFFFFF0), OpenFails},
      {"huge entry count", [&] { std::string s = good; s[eocd + 8] = s[eocd + 10] = '\xff'; s[eocd + 9] = s[eocd + 11] = '\xff'; return s; }(), OpenFails},
      {"central uncompressed size too big", patched(cd + 24, static_cast<std::uint32_t>(data.size() + 100)), ExtractFails},
      {"central uncompressed size too small", patched(cd + 24, static_cast<std::uint32_t>(data.size() - 100)), ExtractFails},
      {"central compressed size too small", patched(cd + 20, 10), ExtractFails},
      {"both sizes too small", [&] { std::string s = patched(cd + 20, 10); Put32(s, 18, 10); return s; }(), ExtractFails},
      {"local header offset wrong", patched(cd + 42, 7), ExtractFails},
      {"damaged deflate data", flipped(60), ExtractFails},
      {"wrong CRC", patched(cd + 16, 0x12345678), ExtractFails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZipReader r;
    bool opened = r.OpenMemory(c.bytes);
    if (c.expect == OpenFails) {
      EXPECT_FALSE(opened);
      EXPECT_FALSE(r.Error().empty());
      EXPECT_TRUE(r.Entries().empty());
      continue;
    }
    ASSERT_TRUE(opened) << r.Error();
    // A marker text: a failed extraction must leave the caller's string as it was, neither cleared
    // nor partly filled.
    std::string out = "unchanged";
    EXPECT_FALSE(r.ExtractToMemory(0, out, 1 << 20));
    EXPECT_EQ(out, "unchanged");
    EXPECT_FALSE(r.Error().empty());
    plat::fs::TempDir dir;
    // The target exists already, so a failure must keep its old content, and the folder must still
    // hold just this one file afterwards.
    qt_test::WriteAll(dir.Join("t.txt"), "old");
    EXPECT_FALSE(r.ExtractToFile(0, dir.Join("t.txt")));
    EXPECT_EQ(qt_test::ReadAll(dir.Join("t.txt")), "old");
    EXPECT_EQ(plat::fs::ListDir(dir.Path())->size(), 1u);
  }
  // The same archive on disk, cut, fails as well.
  plat::fs::TempDir dir;
  // Half the file has lost its end record, which stands at the very end.
  qt_test::WriteAll(dir.Join("cut.zip"), good.substr(0, good.size() / 2));
  ZipReader r;
  EXPECT_FALSE(r.Open(dir.Join("cut.zip")));
  EXPECT_FALSE(r.Open(dir.Join("missing.zip")));
}

TEST(Zip, RandomlyDamagedArchivesNeverCrashOrOverrun) {
  const std::string good = WriteFixture();
  // A fixed seed repeats the same damage on every run, so a failure can be reproduced.
  std::mt19937 rng(20261217);
  for (int iter = 0; iter < 400; ++iter) {
    std::string s = good;
    // Makes one to four changes. The test for an empty string is needed because a cut can leave
    // nothing, and the remainder by size 0 on the next line is undefined.
    for (int k = 1 + static_cast<int>(rng() % 4); k > 0 && !s.empty(); --k) {
      std::size_t at = rng() % s.size();
      switch (rng() % 3) {
        case 0: s[at] = static_cast<char>(rng()); break;
        case 1: s[at] = '\xff'; break;
        // Cuts off half of what follows the chosen position: with 1000 bytes and position 600, 800
        // remain.
        default: s.resize(at + (s.size() - at) / 2); break;
      }
    }
    ZipReader r;
    // Refusing a damaged archive is a fine result. One that still opens must give each entry
    // either its stated size or a failure, and in both cases no more than the limit.
    if (!r.OpenMemory(s)) continue;
    for (std::size_t i = 0; i < r.Entries().size(); ++i) {
      std::string out;
      if (r.ExtractToMemory(i, out, 1 << 16)) {
        EXPECT_EQ(out.size(), r.Entries()[i].uncompressedSize);
      }
      EXPECT_LE(out.size(), 1u << 16);
    }
  }
}

TEST(Zip, SizeLimitedExtractionRefusesBiggerEntry) {
  ZipReader r;
  ASSERT_TRUE(r.OpenMemory(WriteFixture()));
  auto i = r.Find(G(u8"章节/第1章.txt"));
  ASSERT_TRUE(i);
  std::uint64_t size = r.Entries()[*i].uncompressedSize;
  std::string out = "unchanged";
  // One byte below the entry's size must already be refused, for memory and for a file, and no
  // file may appear. The exact size is accepted at the end.
  EXPECT_FALSE(r.ExtractToMemory(*i, out, size - 1));
  EXPECT_EQ(out, "unchanged");
  plat::fs::TempDir dir;
  EXPECT_FALSE(r.ExtractToFile(*i, dir.Join("x"), size - 1));
  EXPECT_FALSE(plat::fs::Exists(dir.Join("x")));
  EXPECT_TRUE(r.ExtractToMemory(*i, out, size));
  EXPECT_EQ(out.size(), size);
}

TEST(Zip, ExtractToFolderStaysInsideTheFolder) {
  ZipWriter w;
  ASSERT_TRUE(w.CreateInMemory());
  // The writer accepts all five names, so the check happens in the reader. The first three would
  // leave the folder and are refused; the last two stay inside it, one through backslashes and one
  // through a leading dot.
  for (const char* name : {"../evil.txt", "a/../../evil.txt", "/abs.txt", "ok\\sub\\f.txt", "./dot/f.txt"})
    ASSERT_TRUE(w.AddFromMemory(name, "data"));
  ASSERT_TRUE(w.Close());
  ZipReader r;
  ASSERT_TRUE(r.OpenMemory(w.Memory()));
  plat::fs::TempDir dir;
  // The target lies one level inside the temporary folder, so that an entry climbing out by one
  // step would land beside it, where the last check looks.
  std::string target = dir.Join("in");
  ASSERT_TRUE(plat::fs::MakeDir(target));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(r.ExtractToFolder(i, target)) << r.Entries()[i].name;
  EXPECT_TRUE(r.ExtractToFolder(3, target));
  EXPECT_TRUE(r.ExtractToFolder(4, target));
  EXPECT_EQ(qt_test::ReadAll(dir.Join("in/ok/sub/f.txt")), "data");
  EXPECT_EQ(qt_test::ReadAll(dir.Join("in/dot/f.txt")), "data");
  EXPECT_FALSE(plat::fs::Exists(dir.Join("evil.txt")));
}

TEST(Zip, WriterFailuresLeaveOldFileAndKeepArchiveUsable) {
  plat::fs::TempDir dir;
  std::string path = dir.Join("book.zip");
  qt_test::WriteAll(path, "old");
  {
    // The writer goes out of scope at the end of this block without a Close, which must count as
    // giving up the archive.
    ZipWriter w;
    ASSERT_TRUE(w.Create(path));
    // A missing source file or an unusable name fails without harming the archive.
    EXPECT_FALSE(w.AddFromFile("x.txt", dir.Join("missing.txt")));
    EXPECT_FALSE(w.AddFromMemory("", "data"));
    EXPECT_FALSE(w.AddFromMemory(std::string("a\0b", 3), "data"));
    EXPECT_TRUE(w.AddFromMemory("kept.txt", "kept data"));
    // Not closed: the old file stays, no temporary file is left.
  }
  EXPECT_EQ(qt_test::ReadAll(path), "old");
  EXPECT_EQ(plat::fs::ListDir(dir.Path())->size(), 1u);

  // After a failed Create the writer refuses entries and Close, yet a new Create on the same
  // object starts over and works.
  ZipWriter w;
  EXPECT_FALSE(w.Create(dir.Join("missing/book.zip")));
  EXPECT_FALSE(w.AddFromMemory("a.txt", "data"));
  EXPECT_FALSE(w.Close());
  ASSERT_TRUE(w.Create(path));
  EXPECT_FALSE(w.AddFromFile("x.txt", dir.Join("missing.txt")));
  ASSERT_TRUE(w.AddFromMemory("kept.txt", "kept data"));
  ASSERT_TRUE(w.Close());
  ZipReader r;
  ASSERT_TRUE(r.Open(path));
  // The entry whose source file was missing has left no trace, only the good one is listed.
  ASSERT_EQ(r.Entries().size(), 1u);
  EXPECT_EQ(r.Entries()[0].name, "kept.txt");
}

// Why a write failed reaches the caller in the user's words (GBK), never the system's English
// nor a path turned into UTF-8: a folder where the archive goes, no folder for it, a file that
// may not grow (a full disk's stand-in: a file-size limit) at an entry or at the close. The
// failure's error number is given too; a source file that cannot be read says so, with its
// name. Once a write failed, the first failure's reason stays through the close.
TEST(Zip, WriterSaysWhyInTheUsersWords) {
  plat::fs::TempDir dir;
  const std::string folder = dir.Join(G(u8"茶园"));
  ASSERT_TRUE(plat::fs::MakeDirs(folder));
  std::mt19937 rng(3);
  std::string noise(300000, '\0');
  // Random bytes, so that compression cannot bring the archive under the file-size limits below.
  for (char& b : noise) b = static_cast<char>(rng());
  const struct {
    const char* name;
    // Runs the whole sequence for its case and returns the result of the first step that fails, as
    // && stops there. Whichever step that is, the reason and the number are checked afterwards on
    // the same writer.
    std::function<bool(ZipWriter&)> fails;  // false at the failure
    const char8_t* reason;
    int errnum;
  } cases[] = {
      {"a folder where the archive goes", [&](ZipWriter& w) { return w.Create(folder); }, u8"已经有一个同名的目录。",
       EISDIR},
      {"no folder for the archive", [&](ZipWriter& w) { return w.Create(folder + G(u8"/无/书.zip")); },
       u8"目录不存在。", ENOENT},
      {"a file too large at an entry",
       [&](ZipWriter& w) {
         // The limit is 65536 bytes against 300000 bytes of noise. The limit object is local to
         // the lambda, so it covers the writing and not the checks after it.
         qt_test::ScopedFileSizeLimit limit(64 << 10);
         return w.Create(folder + G(u8"/书.zip")) && w.AddFromMemory("1.txt", noise) && w.AddFromMemory("2.txt", "x") &&
                w.Close();
       },
       u8"文件太大。", EFBIG},
      {"a file too large at the close",
       [&](ZipWriter& w) {
         // Here the limit is 1024 bytes and the entry has 8000, small enough that the failure is
         // expected only when the archive is closed.
         qt_test::ScopedFileSizeLimit limit(1 << 10);
         return w.Create(folder + G(u8"/书.zip")) && w.AddFromMemory("1.txt", noise.substr(0, 8000)) && w.Close();
       },
       u8"文件太大。", EFBIG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZipWriter w;
    EXPECT_FALSE(c.fails(w));
    EXPECT_EQ(qt_test::U(w.Error()), qt_test::U(G(c.reason)));
    EXPECT_EQ(w.ErrorNumber(), c.errnum);
    EXPECT_FALSE(plat::fs::Exists(folder + G(u8"/书.zip")));
  }
  ZipWriter w;
  ASSERT_TRUE(w.Create(folder + G(u8"/书.zip")));
  // A source that cannot be read is not a failed write: the message names the file, and the error
  // number stays 0.
  EXPECT_FALSE(w.AddFromFile("x.txt", folder + G(u8"/没有.txt")));
  EXPECT_EQ(qt_test::U(w.Error()), "无法读取 " + qt_test::U(folder) + "/没有.txt: 文件不存在。");
  EXPECT_EQ(w.ErrorNumber(), 0);
}

// Data packed ahead (on any thread) goes into the archive exactly as AddFromMemory puts it:
// the same local and central headers, extra fields and compressed bytes, for stored and
// deflated entries and across deflate's 64 KB blocks.
TEST(Zip, PackedEntriesGiveTheSameArchive) {
  std::mt19937 rng(29);
  std::string noise(300000, '\0'), text;
  for (char& c : noise) c = static_cast<char>(rng());
  while (text.size() < 200000) text += G(u8"第") + std::to_string(rng() % 1000) + G(u8"章，文字。\r\n");
  // The short texts sit around the border between stored and deflated data, with 4 bytes still
  // stored and 5 deflated. The text and the noise are both longer than 64 KB, one compressing well
  // and the other hardly at all.
  const std::pair<std::string, std::string> entries[] = {
      {"empty.txt", ""},         {"three.txt", "ab\n"},     {"four.txt", "abcd"},
      {"five.txt", "abcde"},     {G(u8"目录.txt"), text},   {"noise.bin", noise},
      {"dir\\small.txt", "x\r\ny\r\n"}};
  ZipWriteOptions fixed{std::time_t(1700000000)};
  ZipWriter direct, packed;
  ASSERT_TRUE(direct.CreateInMemory(fixed));
  ASSERT_TRUE(packed.CreateInMemory(fixed));
  for (const auto& [name, data] : entries) {
    SCOPED_TRACE(name);
    std::uint64_t a = 0, b = 0;
    ASSERT_TRUE(direct.AddFromMemory(name, data, &a));
    PackedData p = Pack(data);
    EXPECT_EQ(p.size, data.size());
    // The checksum covers the data before compression, as ZIP requires, so it can be computed here
    // straight from the input.
    EXPECT_EQ(p.crc, crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    ASSERT_TRUE(packed.AddPacked(name, p, &b));
    EXPECT_EQ(a, b);
  }
  ASSERT_TRUE(direct.Close());
  ASSERT_TRUE(packed.Close());
  ASSERT_EQ(direct.Memory().size(), packed.Memory().size());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both archives in full on a failure.
  EXPECT_TRUE(direct.Memory() == packed.Memory());
  // Where they differ, for the failure message.
  for (std::size_t i = 0; i < direct.Memory().size(); ++i)
    if (direct.Memory()[i] != packed.Memory()[i]) {
      // Shows 24 bytes from each archive, starting 8 before the difference, or at the beginning if
      // it comes earlier than that.
      ADD_FAILURE() << "first difference at " << i << ": " << ToHex(direct.Memory().substr(i > 8 ? i - 8 : 0, 24))
                    << " / " << ToHex(packed.Memory().substr(i > 8 ? i - 8 : 0, 24));
      break;
    }
}
