#include "book_engine/builders/jar/jar_builder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "book_engine/builders/book_clock.h"
#include "book_engine/builders/jobs/build_jobs.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/text/encodings.h"
#include "platform/fs/atomic_writer.h"
#include "platform/fs/fs.h"
#include "platform/zip/zip.h"
#include "tests/book_engine/builders/build_test_util.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;
using qt_test::Hex;
using build_test::ReadUtfStrings;

namespace {

// ---------------------------------------------------------------------------------------
// Helpers

// Small template archives made here: the module's main class, one more class and the icon.
std::string MakeTemplate(const char* mainClass) {
  std::string cls = mainClass;
  for (char& c : cls)
    if (c == '.') c = '/';
  plat::zip::ZipWriter w;
  EXPECT_TRUE(w.CreateInMemory());
  EXPECT_TRUE(w.AddFromMemory("a.class", "\xCA\xFE\xBA\xBE class a"));
  EXPECT_TRUE(w.AddFromMemory(cls + ".class", "\xCA\xFE\xBA\xBE main class"));
  EXPECT_TRUE(w.AddFromMemory("icon.png", "\x89PNG icon"));
  EXPECT_TRUE(w.Close());
  return w.Memory();
}

std::string_view TestTemplates(int id) {
  static const std::map<int, std::string> archives = [] {
    std::map<int, std::string> m;
    for (const auto& mod : JarModules()) m[mod.ResourceId] = MakeTemplate(mod.MainClass);
    return m;
  }();
  auto it = archives.find(id);
  return it == archives.end() ? std::string_view() : std::string_view(it->second);
}

std::vector<std::string> TemplateNamesOf(int phoneType) {
  std::string cls = JarModuleForPhoneType(phoneType)->MainClass;
  for (char& c : cls)
    if (c == '.') c = '/';
  return {"a.class", cls + ".class", "icon.png"};
}

struct Recorder : IBuildProgressSink {
  std::vector<BuildProgress> records;
  std::vector<int> finals;
  std::vector<std::string> messages;
  std::function<void(const BuildProgress&)> onRecord;
  void OnBuildProgress(const BuildProgress& r) override {
    records.push_back(r);
    if (onRecord) onRecord(r);
  }
  void OnBuildFinal(int result) override { finals.push_back(result); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<int> Codes() const {
    std::vector<int> c;
    for (const auto& r : records) c.push_back(r.Code);
    return c;
  }
};

// The text of a phone text entry (header removed, UTF-16 LE to GBK).
std::string DecodePhone(const std::string& phone, int mode) {
  std::size_t head = mode == 1 ? 16 : 2;
  EXPECT_GE(phone.size(), head);
  EXPECT_EQ(phone.substr(0, 2), "\xFF\xFE");
  if (mode == 1) {
    EXPECT_EQ(phone.substr(2, 10), LengthDigits(static_cast<long long>(phone.size() - 16)));
    EXPECT_EQ(phone.substr(12, 4), std::string("\r\0\n\0", 4));
  }
  return Utf16LEToAnsi(phone.substr(std::min(head, phone.size())));
}

std::string TextMode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
  return out;
}

// A finished jar read back.
struct Jar {
  std::string path;
  std::vector<plat::zip::ZipEntry> entries;
  std::map<std::string, std::string> data;  // name -> bytes
  std::vector<std::pair<std::string, std::string>> index;  // (title, name) in order
  long long estimateBeforeIndex = 800;
};

Jar ReadJar(const std::string& path, int phoneType) {
  Jar jar;
  jar.path = path;
  plat::zip::ZipReader r;
  EXPECT_TRUE(r.Open(path)) << path;
  jar.entries = r.Entries();
  for (std::size_t i = 0; i < jar.entries.size(); ++i) {
    std::string bytes;
    EXPECT_TRUE(r.ExtractToMemory(i, bytes, 1 << 28));
    jar.data[jar.entries[i].name] = bytes;
    if (i + 1 < jar.entries.size()) {
      const auto& e = jar.entries[i];
      jar.estimateBeforeIndex += static_cast<long long>(e.compressedSize + e.nameLength + e.extraLength + e.commentLength);
    }
  }
  const JarModuleInfo& m = *JarModuleForPhoneType(phoneType);
  EXPECT_FALSE(jar.entries.empty());
  if (jar.entries.empty()) return jar;
  EXPECT_EQ(jar.entries.back().name, m.IndexName) << "the index entry comes last";
  const std::string& index = jar.data[m.IndexName];
  if (m.IndexForm == JarIndexForm::Text) {
    std::string text = DecodePhone(index, 1);
    std::size_t p = text.find("\r\n");
    int n = std::stoi(text.substr(0, p));
    p += 2;
    for (int k = 0; k < n; ++k) {
      std::size_t e1 = text.find("\r\n", p);
      std::size_t e2 = text.find("\r\n", e1 + 2);
      EXPECT_EQ(text[e1 + 2], '/');
      jar.index.emplace_back(text.substr(p, e1 - p), text.substr(e1 + 3, e2 - e1 - 3));
      p = e2 + 2;
    }
    EXPECT_EQ(p, text.size());
  } else {
    std::vector<std::string> s = ReadUtfStrings(index);
    std::size_t k = m.IndexForm == JarIndexForm::BlobWithZero ? 1 : 0;
    if (k == 1) {
      EXPECT_EQ(s[0], "0");
    }
    std::size_t n = static_cast<std::size_t>(std::stoi(s[k + 1]));
    EXPECT_EQ(s.size(), k + 3 + n);
    for (std::size_t j = 0; j < n && k + 2 + j < s.size(); ++j) {
      std::string line = Utf8ToAnsi(s[k + 2 + j]);
      std::size_t c1 = line.find(','), c2 = line.find(',', c1 + 1);
      std::string name = line.substr(0, c1);
      jar.index.emplace_back(line.substr(c2 + 1), name);
      EXPECT_EQ(std::stoll(line.substr(c1 + 1, c2 - c1 - 1)) + 2, static_cast<long long>(jar.data[name].size()))
          << "the blob gives each entry's size without the byte-order mark";
    }
  }
  // The index names exactly the text entries of the jar, in order.
  std::vector<std::string> texts;
  for (const auto& e : jar.entries)
    if (e.name != m.IndexName && e.name.size() > 4 && e.name.substr(e.name.size() - 4) == ".txt") texts.push_back(e.name);
  EXPECT_EQ(texts.size(), jar.index.size()) << path;
  for (std::size_t j = 0; j < texts.size() && j < jar.index.size(); ++j) {
    EXPECT_EQ(jar.index[j].second, std::to_string(j) + ".txt");
    EXPECT_EQ(texts[j], jar.index[j].second);
  }
  // The JAD beside it describes the finished file.
  std::string jad = qt_test::ReadAll(path.substr(0, path.size() - 4) + ".jad");
  EXPECT_NE(jad.find("MIDlet-Jar-Size: " + std::to_string(*plat::fs::FileSize(path))), std::string::npos) << jad;
  return jar;
}

// A project on disk: chapter files and the binary project file.
class JarBook {
 public:
  JarBook() : tmp_("TMPDIR", home_.Join("tmp")) {
    plat::fs::MakeDirs(home_.Join("tmp"));
    settings.BookTitle = G(u8"茶园");
    settings.BookFileName = G(u8"茶园");
    settings.FixText = 0;
    settings.Htm2Txt = 0;
    settings.JarLength = 0;
    settings.SaveFlag = 0;
    SetBookClock([] { return std::time_t(1700000000); });
  }
  ~JarBook() { SetBookClock({}); }

  ChapterItem& Chapter(const std::string& title, const std::string& file, const std::string& content,
                       std::uint8_t type = FILETYPE_TEXT, std::uint8_t lock = 0) {
    if (!content.empty() || type != FILETYPE_HEADING2) {
      plat::fs::MakeDirs(home_.Join("ch"));
      qt_test::WriteAll(home_.Join(file), content);
    }
    ChapterItem c;
    c.Title = title;
    c.FileName = file;
    c.FileType = type;
    c.LockFlags = lock;
    chapters.push_back(c);
    return chapters.back();
  }

  std::string Project() const { return home_.Join("book.proj"); }
  std::string Folder() const { return home_.Path() + "/jar/" + settings.BookFileName; }
  std::string JarFile(int n) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "_%02d.jar", n);
    return Folder() + "/" + settings.BookFileName + buf;
  }
  std::string Home() const { return home_.Path(); }

  int Build(int phoneType, Recorder& rec, std::stop_source run) {
    EXPECT_EQ(CProjectFile().WriteProject(Project(), settings, chapters), 1);
    std::unique_ptr<CJarBuilder> module = MakeJarModule(phoneType);
    module->TemplateSource = &TestTemplates;
    CBookSettings job = settings;
    job.PhoneType = phoneType;
    job.ProjectPath = Project();
    BuildReporter rep(&rec, run);
    return module->BuildJarBook(job, rep);
  }

  std::vector<Jar> Jars(int phoneType, int count) const {
    std::vector<Jar> jars;
    for (int n = 1; n <= count; ++n) jars.push_back(ReadJar(JarFile(n), phoneType));
    EXPECT_FALSE(plat::fs::Exists(JarFile(count + 1)));
    return jars;
  }

  // Nothing of the build is left in the temporary folder.
  bool WorkFoldersGone() const { return plat::fs::ListDir(home_.Join("tmp"))->empty(); }

  CBookSettings settings;
  ChapterList chapters;

 private:
  qt_test::TestHome home_;
  qt_test::ScopedEnv tmp_;
};

// ---------------------------------------------------------------------------------------
// Phone text files

TEST(JarBuilder, PhoneTextFilesOfEachMode) {
  qt_test::TestHome home;
  struct Case {
    int mode;
    std::string input;
    std::string want;
  } cases[] = {
      {0, "", ""},
      {1, "", ""},
      {0, "\r\n", Hex("FF FE 0A 00")},
      {1, "\r\n", Hex("FF FE") + "0000000002" + Hex("0D 00 0A 00 0A 00")},
      {0, "AB", Hex("FF FE 41 00 42 00")},
      {1, "AB", Hex("FF FE") + "0000000004" + Hex("0D 00 0A 00 41 00 42 00")},
      {0, G(u8"中\r\n文\n\r"), Hex("FF FE 2D 4E 0A 00 87 65 0A 00 0D 00")},
  };
  for (const auto& c : cases) {
    CJarVornModule module;
    module.TextMode = c.mode;
    std::string in = home.Join("chapter.txt");
    qt_test::WriteAll(in, c.input);
    std::string out;
    int size = module.MakePhoneChapterFile(in, out);
    EXPECT_EQ(size, static_cast<int>(c.want.size())) << c.mode << " " << qt_test::ToHex(c.input);
    EXPECT_EQ(qt_test::ReadAll(out), c.want) << c.mode << " " << qt_test::ToHex(c.input);
    EXPECT_EQ(out.rfind(module.WorkFolder(), 0), 0u) << "written into the builder's own work folder";
  }
  // An empty text in memory still has its header; a missing file gives nothing.
  CJarVornModule module;
  EXPECT_EQ(module.EncodePhoneText(""), Hex("FF FE") + "0000000000" + Hex("0D 00 0A 00"));
  module.TextMode = 0;
  EXPECT_EQ(module.EncodePhoneText(""), Hex("FF FE"));
  std::string out;
  EXPECT_EQ(module.MakePhoneChapterFile(home.Join("missing.txt"), out), 0);

  // A line far longer than one read keeps every character.
  std::string longLine;
  for (int i = 0; i < 3000; ++i) longLine += G(u8"长");
  qt_test::WriteAll(home.Join("long.txt"), "A" + longLine + "\r\n");
  ASSERT_GT(module.MakePhoneChapterFile(home.Join("long.txt"), out), 0);
  EXPECT_EQ(DecodePhone(qt_test::ReadAll(out), 0), "A" + longLine + "\n");
}

// ---------------------------------------------------------------------------------------
// Jar operations

TEST(JarBuilder, EntriesAreRecordedOnlyWhenAdded) {
  qt_test::TestHome home;
  CJarEBookModule module;
  module.TemplateSource = &TestTemplates;
  ASSERT_TRUE(module.ExtractTemplate());
  CBookSettings s;
  s.BookTitle = "B";
  EXPECT_TRUE(module.CloseJar()) << "closing without an open jar does nothing";
  ASSERT_TRUE(module.OpenJar(s, home.Join("out/book.zip"), "B_01"));
  EXPECT_EQ(module.JarPath, home.Join("out/book.jar")) << "the extension becomes .jar";
  EXPECT_FALSE(module.AddChapterFile(home.Join("missing.tmp"), "lost", 10));
  std::string phone = module.EncodePhoneText(G(u8"正文"));
  std::string longTitle;
  for (int i = 0; i < 30000; ++i) longTitle += G(u8"题");  // 90000 bytes in UTF-8
  EXPECT_TRUE(module.AddChapterData(phone, longTitle, static_cast<int>(phone.size())));
  ASSERT_EQ(module.Entries.size(), 2u);
  EXPECT_EQ(module.Entries[1].Name, "1.txt") << "a failed add takes no number";
  EXPECT_TRUE(module.CloseJar());
  EXPECT_FALSE(module.JarOpen);
  EXPECT_TRUE(module.Entries.empty());

  // The index names exactly the entries; the long title is cut inside its string at a
  // character boundary and the blob still reads as strings.
  plat::zip::ZipReader r;
  ASSERT_TRUE(r.Open(home.Join("out/book.jar")));
  std::vector<std::string> names;
  for (const auto& e : r.Entries()) names.push_back(e.name);
  std::vector<std::string> want = TemplateNamesOf(1);
  for (const char* n : {"META-INF/MANIFEST.MF", "0.txt", "1.txt", "index"}) want.push_back(n);
  EXPECT_EQ(names, want);
  std::string index;
  ASSERT_TRUE(r.ExtractToMemory(*r.Find("index"), index, 1 << 20));
  std::vector<std::string> strings = ReadUtfStrings(index);
  ASSERT_EQ(strings.size(), 6u);
  EXPECT_EQ(strings[2], "2");
  EXPECT_EQ(strings[4].size(), 65534u) << "8 bytes and 21842 characters of 3 bytes";
  EXPECT_EQ(Utf8ToAnsi(strings[4]).rfind("1.txt,4,", 0), 0u);
  EXPECT_EQ(static_cast<unsigned char>(strings[4].back()) & 0xC0, 0x80) << "ends with a whole character";
  EXPECT_TRUE(plat::fs::IsFile(home.Join("out/book.jad")));
}

TEST(JarBuilder, TemplateArchivesThatAreNoReaderProgram) {
  qt_test::TestHome home;
  plat::zip::ZipWriter noMain;
  ASSERT_TRUE(noMain.CreateInMemory());
  ASSERT_TRUE(noMain.AddFromMemory("icon.png", "\x89PNG"));
  ASSERT_TRUE(noMain.Close());
  std::string damaged = MakeTemplate("Zudadav.MEMIDlet");
  damaged[damaged.size() / 3] ^= 0x55;
  const std::string cases[] = {"", "not a zip archive at all", noMain.Memory(), damaged};

  for (const std::string& archive : cases) {
    JarBook book;
    book.Chapter("One", "ch/1.txt", "text\r\n");
    // An earlier build's output stays when the template cannot be used.
    plat::fs::MakeDirs(book.Folder());
    qt_test::WriteAll(book.Folder() + "/old.jar", "old");
    EXPECT_EQ(CProjectFile().WriteProject(book.Project(), book.settings, book.chapters), 1);
    CJarVornModule module;
    module.TemplateSource = [&](int id) { return id == 29001 ? std::string_view(archive) : std::string_view(); };
    Recorder rec;
    std::stop_source run;
    CBookSettings job = book.settings;
    job.ProjectPath = book.Project();
    BuildReporter rep(&rec, run);
    EXPECT_EQ(module.BuildJarBook(job, rep), BUILD_ERR_TEMPLATE);
    ASSERT_EQ(rec.Codes(), (std::vector<int>{BUILD_START, BUILD_ERROR}));
    EXPECT_EQ(rec.records[1].Value1, BUILD_ERR_TEMPLATE);
    EXPECT_EQ(rec.records[1].Text1, "29001");
    EXPECT_TRUE(run.stop_requested());
    EXPECT_EQ(qt_test::ReadAll(book.Folder() + "/old.jar"), "old");
    EXPECT_FALSE(plat::fs::Exists(book.JarFile(1)));
  }
}

// ---------------------------------------------------------------------------------------
// Whole builds

TEST(JarBuilder, BuildWithoutLimitForEveryModule) {
  for (int phoneType : {0, 1, 2, 3}) {
    SCOPED_TRACE(phoneType);
    JarBook book;
    book.settings.Htm2Txt = 1;  // one formatting step: formatted chapters get the credits block
    const std::string text1 = G(u8"第一行\r\nsecond line\r\n");
    const std::string text3 = G(u8"锁定的\r\n章节");
    book.Chapter(G(u8"第一章"), "ch/001.txt", text1);
    book.Chapter(G(u8"卷一"), "ch/002.txt", "", FILETYPE_HEADING2);
    book.Chapter(G(u8"第三章"), "ch/003.txt", text3, FILETYPE_TEXT, LOCK_EDIT);
    book.Chapter(G(u8"目录"), "ch/004.txt", "index", FILETYPE_INDEX2);

    Recorder rec;
    std::stop_source run;
    // A receiver that ends everything on the final record finds the book complete.
    bool completeAtEnd = false;
    rec.onRecord = [&](const BuildProgress& r) {
      if (r.Code != BUILD_FINISHED) return;
      plat::zip::ZipReader zr;
      auto size = plat::fs::FileSize(book.JarFile(1));
      std::string jad;
      completeAtEnd = zr.Open(book.JarFile(1)) && zr.Find(JarModuleForPhoneType(phoneType)->IndexName) && size &&
                      plat::fs::ReadFile(book.JarFile(1).substr(0, book.JarFile(1).size() - 4) + ".jad", jad) &&
                      jad.find("MIDlet-Jar-Size: " + std::to_string(*size)) != std::string::npos;
    };
    ASSERT_EQ(book.Build(phoneType, rec, run), 0);
    EXPECT_TRUE(completeAtEnd);

    struct Want {
      int code, v1, v2;
      std::string t1, t2;
    };
    const std::string jar = book.JarFile(1);
    const std::vector<Want> want = {
        {BUILD_START, 4, 0, book.Folder(), ""},
        {BUILD_JAR_OPENED, 1, 4, jar, ""},
        {BUILD_CHAPTER_STARTED, 0, 4, "ch/001.txt", ""},
        {BUILD_FILE_ADDED, 1, 4, "ch/001.txt", jar},
        {BUILD_CHAPTER_STARTED, 2, 4, "ch/003.txt", jar},
        {BUILD_FILE_ADDED, 3, 4, "ch/003.txt", jar},
        {BUILD_FINISHED, 1, 4, book.Folder(), ""},
    };
    ASSERT_EQ(rec.records.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      const auto& r = rec.records[i];
      EXPECT_EQ(r.Code, want[i].code) << i;
      EXPECT_EQ(r.Value1, want[i].v1) << i;
      EXPECT_EQ(r.Value2, want[i].v2) << i;
      EXPECT_EQ(r.Text1, want[i].t1) << i;
      EXPECT_EQ(r.Text2, want[i].t2) << i;
    }

    std::vector<Jar> jars = book.Jars(phoneType, 1);
    const Jar& j = jars[0];
    const JarModuleInfo& m = *JarModuleForPhoneType(phoneType);
    std::vector<std::string> names;
    for (const auto& e : j.entries) names.push_back(e.name);
    std::vector<std::string> order = TemplateNamesOf(phoneType);
    for (std::string n : {"META-INF/MANIFEST.MF", "0.txt", "1.txt", "2.txt"}) order.push_back(n);
    order.push_back(m.IndexName);
    EXPECT_EQ(names, order);
    EXPECT_EQ(j.index, (std::vector<std::pair<std::string, std::string>>{
                           {G(u8"关于"), "0.txt"}, {G(u8"第一章"), "1.txt"}, {G(u8"第三章"), "2.txt"}}));
    EXPECT_EQ(j.data.at("META-INF/MANIFEST.MF"), BuildJarManifest(m, G(u8"茶园_01")));
    CBookSettings loaded = book.settings;
    EXPECT_EQ(DecodePhone(j.data.at("0.txt"), m.TextMode), JarAboutTextGbk(loaded));
    EXPECT_EQ(DecodePhone(j.data.at("1.txt"), m.TextMode), TextMode(text1 + JarCreditsBlock()));
    EXPECT_EQ(DecodePhone(j.data.at("2.txt"), m.TextMode), TextMode(text3)) << "edit-locked: as it is";
    EXPECT_TRUE(book.WorkFoldersGone());
    // The book's folder has the usual mode, not that of the private folder it was built in.
    struct stat st {};
    ASSERT_EQ(::stat(plat::fs::OsPath(book.Folder()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u & ~plat::fs::ProcessUmask());
  }
}

// A chapter without a title is listed under the title of its file's name, whether it goes
// in with no limit, under the cheap estimate or after the exact size test.
TEST(JarBuilder, ChapterWithoutTitleIsListedByItsFileName) {
  const std::string text = G(u8"正文\r\n") + std::string(3000, 'x') + "\r\n";
  for (int limit : {0, 1 << 20, 7000}) {
    SCOPED_TRACE(limit);
    JarBook book;
    book.settings.JarLength = limit;
    book.Chapter("", "ch/" + G(u8"楔子") + ".txt", text);
    book.Chapter(G(u8"第二章"), "ch/002.txt", "b\r\n");
    Recorder rec;
    std::stop_source run;
    ASSERT_EQ(book.Build(0, rec, run), 0);
    std::vector<Jar> jars = book.Jars(0, 1);
    ASSERT_EQ(jars.size(), 1u);
    EXPECT_EQ(jars[0].index, (std::vector<std::pair<std::string, std::string>>{
                                 {G(u8"关于"), "0.txt"}, {G(u8"楔子"), "1.txt"}, {G(u8"第二章"), "2.txt"}}));
  }
}

// Chapters cut into parts over a table of limits: the parts, read back across all jars,
// give each chapter's text, every line once, and the jars keep to the limit.
TEST(JarBuilder, CutChaptersAcrossJars) {
  auto lines = [](const char* tag, int n) {
    std::string t;
    for (int i = 1; i <= n; ++i) t += G(u8"第") + std::to_string(i) + G(u8"行 ") + tag + G(u8" 的内容，文字。") + "\r\n";
    return t;
  };
  // Less repetitive text (characters drawn from 16): it compresses well below the two
  // thirds the size tests assume, yet a few chapters fill a jar.
  auto mixed = [](unsigned seed, int n) {
    static const std::string set = G(u8"天地玄黄宇宙洪荒日月盈昃辰宿列张");
    std::mt19937 rng(seed);
    std::string t;
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < 40; ++k) t.append(set, (rng() % (set.size() / 2)) * 2, 2);
      t += "\r\n";
    }
    return t;
  };
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"A", lines("A", 3)},         {"B", lines("B", 2000)},      {"C", lines("C", 20)},
      {"E", mixed(1, 200)},         {"F", mixed(2, 200)},         {"G", mixed(3, 200)},
      {"D", lines("D", 150) + G(u8"末行")}};

  int movedOn = 0;  // chapters begun again in the next jar, over the whole table
  for (int limit : {3000, 4500, 9000, 14000, 20000, 30000}) {
    SCOPED_TRACE(limit);
    JarBook book;
    book.settings.JarLength = limit;
    for (const auto& [title, text] : texts) book.Chapter(title, "ch/" + title + ".txt", text);
    Recorder rec;
    std::stop_source run;
    ASSERT_EQ(book.Build(1, rec, run), 0);
    ASSERT_EQ(rec.records.back().Code, BUILD_FINISHED);
    int jarCount = rec.records.back().Value1;
    ASSERT_GE(jarCount, 1);

    std::map<std::string, std::string> joined;
    std::map<std::string, int> lastPart;
    int partEntries = 0;
    for (const Jar& jar : book.Jars(1, jarCount)) {
      bool hasPart = false;
      EXPECT_LT(jar.index.size(), jar.entries.size());
      for (const auto& [title, name] : jar.index) {
        if (name == "0.txt") continue;
        std::string text = DecodePhone(jar.data.at(name), 0);
        std::size_t paren = title.find('(');
        if (paren == std::string::npos) {
          EXPECT_FALSE(joined.count(title)) << title;
          joined[title] = text;
          continue;
        }
        hasPart = true;
        ++partEntries;
        std::string base = title.substr(0, paren);
        int no = std::stoi(title.substr(paren + 1));
        EXPECT_EQ(no, lastPart[base] + 1) << "parts in order from 1";
        lastPart[base] = no;
        EXPECT_FALSE(text.empty());
        if (text.back() != '\n') {
          EXPECT_TRUE(text.ends_with(G(u8"末行"))) << "only the last line lacks its end";
        }
        joined[base] += text;
      }
      // The estimate of the jar before its index: within the limit, a part by at most its last line.
      EXPECT_LE(jar.estimateBeforeIndex, limit + (hasPart ? 200 : 0)) << jar.path;
    }
    for (const auto& [title, text] : texts) EXPECT_EQ(joined[title], TextMode(text)) << title;
    EXPECT_GT(lastPart["B"], 1) << "the long chapter was cut";
    int partRecords = 0, jarRecords = 0;
    for (const auto& r : rec.records) {
      partRecords += r.Code == BUILD_PART_ADDED;
      jarRecords += r.Code == BUILD_JAR_OPENED;
    }
    EXPECT_EQ(partRecords, partEntries);
    EXPECT_EQ(jarRecords, jarCount);
    EXPECT_TRUE(book.WorkFoldersGone());

    // The order of the records: a chapter is begun (again only right after a new jar),
    // its parts are numbered from 1, and it ends with its place from 1.
    ASSERT_EQ(rec.records.front().Code, BUILD_START);
    int current = -1, nextPart = 1;
    for (std::size_t k = 1; k + 1 < rec.records.size(); ++k) {
      const BuildProgress& r = rec.records[k];
      if (r.Code == BUILD_CHAPTER_STARTED) {
        if (r.Value1 == current) {
          EXPECT_EQ(rec.records[k - 1].Code, BUILD_JAR_OPENED) << k;
          ++movedOn;
        }
        current = r.Value1;
        nextPart = 1;
      } else if (r.Code == BUILD_PART_ADDED) {
        EXPECT_EQ(r.Value1, nextPart++) << k;
      } else if (r.Code == BUILD_FILE_ADDED) {
        EXPECT_EQ(r.Value1, current + 1) << k;
      } else {
        EXPECT_EQ(r.Code, BUILD_JAR_OPENED) << k;
      }
    }
  }
  EXPECT_GT(movedOn, 0) << "some chapter did not fit the rest of a jar";
}

TEST(JarBuilder, StopDuringACutLeavesCompleteJars) {
  JarBook book;
  book.settings.JarLength = 3000;
  std::string big;
  for (int i = 0; i < 300; ++i) big += G(u8"很长的一章，第") + std::to_string(i) + G(u8"行。") + "\r\n";
  book.Chapter("Small", "ch/1.txt", "small\r\n");
  book.Chapter("Big", "ch/2.txt", big);
  book.Chapter("After", "ch/3.txt", "after\r\n");
  Recorder rec;
  std::stop_source run;
  int parts = 0;
  rec.onRecord = [&](const BuildProgress& r) {
    if (r.Code == BUILD_PART_ADDED && ++parts == 2) run.request_stop();
  };
  ASSERT_EQ(book.Build(0, rec, run), 0);
  const BuildProgress& last = rec.records.back();
  EXPECT_EQ(last.Code, BUILD_STOPPED);
  EXPECT_EQ(last.Text1, book.Folder());
  EXPECT_EQ(last.Value2, 2) << "stopped in the second chapter";
  // Nothing after the stop but the chapter's end and the final record.
  auto stopAt = std::find_if(rec.records.begin(), rec.records.end(),
                             [](const BuildProgress& r) { return r.Code == BUILD_PART_ADDED && r.Value1 == 2; });
  ASSERT_NE(stopAt, rec.records.end());
  std::vector<int> after;
  for (auto it = stopAt + 1; it != rec.records.end(); ++it) after.push_back(it->Code);
  EXPECT_EQ(after, (std::vector<int>{BUILD_FILE_ADDED, BUILD_STOPPED}));
  std::vector<Jar> jars = book.Jars(0, last.Value1);
  std::set<std::string> titles;
  for (const Jar& j : jars)
    for (const auto& e : j.index) titles.insert(e.first);
  EXPECT_TRUE(titles.count("Big(2)"));
  EXPECT_FALSE(titles.count("After"));
  EXPECT_TRUE(book.WorkFoldersGone());
}

TEST(JarBuilder, MissingProjectGivesOneErrorRecord) {
  qt_test::TestHome home;
  SetJarTemplateSource(&TestTemplates);
  Recorder rec;
  std::stop_source run;
  BuildParams params;
  params.Sink = &rec;
  params.Settings.ProjectPath = home.Join("nothing.proj");
  params.Settings.PhoneType = 2;
  params.Stop = run;
  EXPECT_EQ(RunBuildJob(BuildJobKind::Jar, params), BUILD_ERR_PROJECT_MISSING);
  SetJarTemplateSource({});
  ASSERT_EQ(rec.records.size(), 1u);
  EXPECT_EQ(rec.records[0].Code, BUILD_ERROR);
  EXPECT_EQ(rec.records[0].Value1, 16);
  EXPECT_EQ(rec.records[0].Value2, 0);
  EXPECT_EQ(rec.records[0].Text1, home.Join("nothing.proj"));
  EXPECT_EQ(rec.finals, std::vector<int>{16});
  EXPECT_TRUE(run.stop_requested());
  EXPECT_FALSE(plat::fs::Exists(home.Join("jar")));

  // A project file that exists but cannot be read is the same error.
  qt_test::WriteAll(home.Join("cut.proj"), std::string("Quillo\x01\x00", 8));
  Recorder damaged;
  params.Sink = &damaged;
  params.Settings.ProjectPath = home.Join("cut.proj");
  run = std::stop_source();
  params.Stop = run;
  EXPECT_EQ(RunBuildJob(BuildJobKind::Jar, params), BUILD_ERR_PROJECT_MISSING);
  ASSERT_EQ(damaged.Codes(), std::vector<int>{BUILD_ERROR});
  EXPECT_EQ(damaged.records[0].Text1, home.Join("cut.proj"));

  // A phone type without module builds nothing and sends only the final message.
  Recorder none;
  params.Sink = &none;
  params.Settings.PhoneType = 5;
  EXPECT_EQ(RunBuildJob(BuildJobKind::Jar, params), 0);
  EXPECT_TRUE(none.records.empty());
  EXPECT_EQ(none.finals, std::vector<int>{0});
}

// A failure that throws inside the build (here: no memory for the reader program) ends
// the run with an error record and the final message; nothing leaves the worker.
TEST(JarBuilder, ExceptionInsideTheBuildEndsTheRunWithAnError) {
  JarBook book;
  book.Chapter("one", "ch/1.txt", "text\r\n");
  EXPECT_EQ(CProjectFile().WriteProject(book.Project(), book.settings, book.chapters), 1);
  SetJarTemplateSource([](int) -> std::string_view { throw std::bad_alloc(); });
  Recorder rec;
  std::stop_source run;
  BuildParams params;
  params.Sink = &rec;
  params.Settings = book.settings;
  params.Settings.ProjectPath = book.Project();
  params.Settings.PhoneType = 2;
  params.Stop = run;
  int result = -1;
  EXPECT_NO_THROW(result = RunBuildJob(BuildJobKind::Jar, params));
  SetJarTemplateSource({});
  EXPECT_EQ(result, BUILD_ERR_JAR_CREATE);
  ASSERT_FALSE(rec.records.empty());
  EXPECT_EQ(rec.records.back().Code, BUILD_ERROR);
  EXPECT_EQ(rec.records.back().Value1, BUILD_ERR_JAR_CREATE);
  EXPECT_EQ(rec.finals, std::vector<int>{BUILD_ERR_JAR_CREATE});
  EXPECT_TRUE(run.stop_requested());
  EXPECT_TRUE(book.WorkFoldersGone());
}

// The book is built beside the output folder and replaces the earlier book only when it is
// whole: a build that breaks off leaves the earlier book as it was, and what a killed build
// left beside it goes at the next build.
TEST(JarBuilder, EarlierBookIsReplacedOnlyByAWholeBook) {
  JarBook book;
  book.settings.JarLength = 2500;  // two chapters of ~1.6 KB compressed: one jar each
  std::string a, b;
  for (int i = 0; i < 300; ++i) a += std::to_string(i * 7919) + "a\r\n", b += std::to_string(i * 104729) + "b\r\n";
  book.Chapter("One", "ch/1.txt", a);
  book.Chapter("Two", "ch/2.txt", b);
  Recorder rec;
  std::stop_source run;
  ASSERT_EQ(book.Build(0, rec, run), 0);
  ASSERT_TRUE(plat::fs::IsFile(book.JarFile(2)));
  auto files = [&] {
    std::map<std::string, std::string> out;
    auto list = plat::fs::ListDir(book.Folder());
    EXPECT_TRUE(list);
    if (list)
      for (const auto& e : *list) out[e.name] = qt_test::ReadAll(book.Folder() + "/" + e.name);
    return out;
  };
  const std::map<std::string, std::string> earlier = files();
  const std::size_t earlierJars = static_cast<std::size_t>(rec.records.back().Value1);
  ASSERT_GE(earlierJars, 2u);
  EXPECT_EQ(earlier.size(), 2 * earlierJars);  // jars and their descriptors
  const std::string jarRoot = book.Home() + "/jar";
  auto leftovers = [&] {
    int n = 0;
    auto list = plat::fs::ListDir(jarRoot);
    EXPECT_TRUE(list);
    if (list)
      for (const auto& e : *list) n += e.name.rfind(".", 0) == 0;
    return n;
  };

  // A build that breaks off after its first chapter (here by an exception out of the receiver).
  book.chapters[0].Title = "Changed";
  Recorder breaking;
  breaking.onRecord = [](const BuildProgress& r) {
    if (r.Code == BUILD_FILE_ADDED) throw std::runtime_error("broken off");
  };
  run = std::stop_source();
  EXPECT_THROW(book.Build(0, breaking, run), std::runtime_error);
  EXPECT_TRUE(files() == earlier) << "the earlier book is left as it was";
  EXPECT_EQ(leftovers(), 0);

  // A killed build's folder is gone after the next build, which replaces the whole book.
  plat::fs::MakeDirs(jarRoot + "/." + book.settings.BookFileName + ".building-AbC123");
  qt_test::WriteAll(jarRoot + "/." + book.settings.BookFileName + ".building-AbC123/half.jar", "half");
  book.chapters.pop_back();
  Recorder whole;
  run = std::stop_source();
  ASSERT_EQ(book.Build(0, whole, run), 0);
  EXPECT_EQ(leftovers(), 0);
  const std::size_t jars = static_cast<std::size_t>(whole.records.back().Value1);
  EXPECT_LT(jars, earlierJars);
  EXPECT_EQ(files().size(), 2 * jars) << "no jar of the earlier book is left";
  EXPECT_EQ(whole.records[1].Text1, book.JarFile(1)) << "records name the book where it stands";
}

// Two builds of one book at once (two windows on one project, or a window and quillo-tool):
// the second starts while the first is staged (from the first one's record of its first
// chapter) and has a chapter fewer, so that the books differ. It leaves the first one's private
// folder alone, its lock being held, and puts its own book in place; the first then finishes
// too, and the folder holds its whole book, put in place last.
TEST(JarBuilder, TwoBuildsOfOneBookAtOnceBothFinish) {
  JarBook book;
  book.settings.JarLength = 2500;  // a jar for each chapter, and more for the longer one
  std::string a, b;
  for (int i = 0; i < 300; ++i) a += std::to_string(i * 7919) + "a\r\n", b += std::to_string(i * 104729) + "b\r\n";
  book.Chapter("One", "ch/1.txt", a);
  book.Chapter("Two", "ch/2.txt", b);
  const std::string jarRoot = book.Home() + "/jar";
  auto privateFolders = [&] {
    std::vector<std::string> names;
    if (auto list = plat::fs::ListDir(jarRoot))
      for (const auto& e : *list)
        if (e.name.rfind(".", 0) == 0) names.push_back(e.name);
    return names;
  };
  auto filesInBook = [&] { return plat::fs::ListDir(book.Folder()).value_or(std::vector<plat::fs::DirEntry>{}).size(); };

  Recorder first, second;
  int secondResult = -1;
  std::vector<std::string> stagedBefore, stagedAfter;
  std::size_t secondBookFiles = 0;
  first.onRecord = [&](const BuildProgress& r) {
    if (r.Code != BUILD_FILE_ADDED || secondResult != -1) return;
    stagedBefore = privateFolders();
    const ChapterList all = book.chapters;
    book.chapters.pop_back();
    secondResult = book.Build(0, second, std::stop_source());
    book.chapters = all;
    stagedAfter = privateFolders();
    secondBookFiles = filesInBook();
  };
  EXPECT_EQ(book.Build(0, first, std::stop_source()), 0);
  EXPECT_EQ(secondResult, 0);
  ASSERT_FALSE(first.records.empty());
  ASSERT_FALSE(second.records.empty());
  EXPECT_EQ(second.records.back().Code, BUILD_FINISHED);
  EXPECT_EQ(first.records.back().Code, BUILD_FINISHED);
  EXPECT_EQ(stagedBefore.size(), 1u);
  EXPECT_EQ(stagedAfter, stagedBefore) << "the first build's private folder stays while it runs";
  const int secondJars = second.records.back().Value1, firstJars = first.records.back().Value1;
  EXPECT_LT(secondJars, firstJars);
  EXPECT_EQ(secondBookFiles, 2u * static_cast<std::size_t>(secondJars)) << "the second book was put in place whole";
  EXPECT_EQ(filesInBook(), 2u * static_cast<std::size_t>(firstJars)) << "no jar of the second book is left";
  book.Jars(0, firstJars);  // each jar and its descriptor whole
  EXPECT_TRUE(privateFolders().empty());
}

// A private build folder left beside the book nested far deeper than a removal by recursion
// (or by a descriptor per level) could take, as anyone who may write in the kind folder can
// plant one: the next build removes it with few descriptors free and finishes.
TEST(JarBuilder, LeftoverBuildFolderOfAnyDepthIsRemoved) {
  JarBook book;
  // The books go to a folder in memory: the disk need not free tens of thousands of folders.
  plat::fs::TempDir save("quillo-save", qt_test::MemoryTempParent());
  book.settings.SaveFlag = 3;
  book.settings.SavePath = save.Path() + "\\";
  book.Chapter("One", "ch/1.txt", "one\r\n");
  const std::string jarRoot = save.Path() + "/jar", leftover = jarRoot + "/." + book.settings.BookFileName + ".building-Deep01";
  ASSERT_TRUE(plat::fs::MakeDirs(jarRoot));
  ASSERT_TRUE(qt_test::MakeDeepTree(leftover, 30000));
  Recorder rec;
  int result;
  {
    const qt_test::ScopedOpenFileLimit few(64);
    ASSERT_TRUE(few.Set());
    result = book.Build(0, rec, std::stop_source());
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rec.records.back().Code, BUILD_FINISHED);
  EXPECT_FALSE(plat::fs::Exists(leftover));
  EXPECT_TRUE(plat::fs::IsFile(jarRoot + "/" + book.settings.BookFileName + "/" + book.settings.BookFileName + "_01.jar"));
}

// A work file of the build that cannot be written (here: a chapter kept for cutting, larger
// than the file-size limit) is the builder's own write failure, not an unreadable chapter:
// the build ends with error 17 and why, and the earlier book stays as it was.
TEST(JarBuilder, WorkFileThatCannotBeWrittenEndsTheBuild) {
  JarBook book;
  book.settings.JarLength = 2500;  // the jars stay far below the file-size limit
  book.settings.Htm2Txt = 1;       // the chapters are formatted, so each is kept for a cut
  constexpr rlim_t kLimit = 16 * 1024;
  std::string big;
  for (int i = 0; big.size() <= 2 * kLimit; ++i) big += std::to_string(i * 104729) + G(u8"行") + "\r\n";
  book.Chapter("One", "ch/1.txt", "one\r\n");
  book.Chapter("Big", "ch/2.txt", big);
  book.Chapter("Three", "ch/3.txt", "three\r\n");
  Recorder rec;
  std::stop_source run;
  ASSERT_EQ(book.Build(0, rec, run), 0);
  const int earlierJars = rec.records.back().Value1;
  ASSERT_GT(earlierJars, 2) << "the big chapter is cut into many jars";
  auto files = [&] {
    std::map<std::string, std::string> out;
    if (auto list = plat::fs::ListDir(book.Folder()))
      for (const auto& e : *list) out[e.name] = qt_test::ReadAll(book.Folder() + "/" + e.name);
    return out;
  };
  const std::map<std::string, std::string> earlier = files();

  // The same build under the limit, in a child process.
  const build_test::LimitedRun limited = build_test::RunUnderFileSizeLimit(kLimit, [&](IBuildProgressSink& sink) {
    Recorder forward;
    forward.onRecord = [&](const BuildProgress& r) { sink.OnBuildProgress(r); };
    return book.Build(0, forward, std::stop_source());
  });
  EXPECT_EQ(limited.result, BUILD_ERR_JAR_CREATE);
  ASSERT_FALSE(limited.records.empty());
  const BuildProgress& last = limited.records.back();
  EXPECT_EQ(last.Code, BUILD_ERROR);
  EXPECT_EQ(last.Value1, BUILD_ERR_JAR_CREATE);
  EXPECT_EQ(last.Text1, book.Folder());
  EXPECT_EQ(qt_test::U(last.Text2), "文件太大。");
  for (const BuildProgress& r : limited.records) {
    EXPECT_NE(r.Code, BUILD_WARNING) << "a write failure is no chapter's warning";
    EXPECT_NE(r.Code, BUILD_FINISHED);
  }
  EXPECT_TRUE(files() == earlier) << "the earlier book is left as it was";
  auto left = plat::fs::ListDir(book.Home() + "/jar");
  ASSERT_TRUE(left);
  EXPECT_EQ(left->size(), 1u) << "nothing but the earlier book's folder";
  EXPECT_TRUE(book.WorkFoldersGone());
}

TEST(JarBuilder, OutputFolderNamesAndTheirDeletion) {
  struct Case {
    int saveFlag;
    std::string fileName;
    std::string folderName;  // under "jar\"
    bool message;
  } cases[] = {
      {0, "Book", "Book", false},
      {1, "Book", "Book(2)", false},
      {2, "Book", "Book", true},
      {0, "..", "_", false},
      {0, "", "_", false},
      {0, "a/../../x", "a_.._.._x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName + " " + std::to_string(c.saveFlag));
    JarBook book;
    book.settings.SaveFlag = c.saveFlag;
    book.settings.BookFileName = c.fileName;
    book.Chapter("One", "ch/1.txt", "one\r\n");
    // An existing "Book" folder whose contents are reached through a link: the link goes,
    // what it points to stays.
    std::string outside = book.Home() + "/outside";
    plat::fs::MakeDirs(outside);
    qt_test::WriteAll(outside + "/keep.txt", "keep");
    plat::fs::MakeDirs(book.Home() + "/jar/Book");
    ASSERT_EQ(symlink(plat::fs::OsPath(outside).c_str(), plat::fs::OsPath(book.Home() + "/jar/Book/link").c_str()), 0);
    qt_test::WriteAll(book.Home() + "/jar/Book/stale.jar", "stale");

    Recorder rec;
    std::stop_source run;
    ASSERT_EQ(book.Build(0, rec, run), 0);
    std::string folder = book.Home() + "/jar/" + c.folderName;
    EXPECT_EQ(rec.records.front().Text1, folder);
    EXPECT_EQ(rec.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(rec.messages[0], G(u8"存在,另外名字!"));
    }
    EXPECT_TRUE(plat::fs::IsDir(folder));
    EXPECT_EQ(qt_test::ReadAll(outside + "/keep.txt"), "keep");
    bool rebuiltBook = c.folderName == "Book";
    EXPECT_EQ(plat::fs::Exists(book.Home() + "/jar/Book/stale.jar"), !rebuiltBook);
    EXPECT_TRUE(plat::fs::IsDir(book.Home() + "/jar"));
  }
}

}  // namespace
