// The maker's session without a window: start-up, the defaults the configuration command
// copies, the one save and its result, which job needs a reader program, and the job state.
#include <gtest/gtest.h>

#include <optional>

#include "book_engine/project_files/project_file.h"
#include "book_engine/session/maker_session.h"
#include "platform/fs/fs.h"
#include "tests/support/test_support.h"

namespace {

using namespace book;
using qt_test::G;
using SaveResult = CMakerSession::SaveResult;

// Each test gets its own home folder and its own two settings files in it. The members are built
// in the order they are declared, so the store exists before program takes its address; the
// constructor's body fills in the paths after that.
class MakerSessionTest : public ::testing::Test {
 protected:
  MakerSessionTest() {
    store.ConfigIni = home.Join("QuConfig.ini");
    store.StateIni = home.Join("korrin.ini");
    // Current scheme No=1 with one rule; the defaults' JAR length 32000.
    qt_test::WriteAll(store.ConfigIni,
                      "[FixLib]\nNum=1\nNo=1\nName1=a\n[1-1]\nID=120\nInt1=3\n[1-2]\nID=0\n"
                      "[ConfigJar]\nJarLength=32000\n");
  }

  // The rule that the fixture's section [1-1] must give. The section [1-2] has ID=0 and adds no
  // rule, so the scheme has just this one.
  static std::vector<FixRule> SchemeRules() {
    FixRule r;
    r.ID = 120;
    r.Int1 = 3;
    return {r};
  }

  // A project file at path with its own rule and n chapters.
  void WriteProject(const std::string& path, int n) {
    // The rule ID 181 differs from the scheme's 120, so a test can see whose rules a project ended
    // up with. The title and the file name differ too, so that neither can stand in for the other.
    CBookSettings s;
    s.BookTitle = G(u8"茶园小记");
    s.BookFileName = "chayuan";
    FixRule own;
    own.ID = 181;
    s.Rules = {own};
    // The chapters are default records, since these tests need their number and not their content.
    ASSERT_EQ(CProjectFile().WriteProject(path, s, ChapterList(static_cast<std::size_t>(n))), 1);
  }

  qt_test::TestHome home;
  CSettingsStore store;
  ProgramSettings program{&store};
};

TEST_F(MakerSessionTest, StartUpOpensTheCommandLineProjectOrTheUntitledOne) {
  WriteProject(home.Join("book.proj"), 2);
  // In the default book folder, not the working folder.
  const std::string untitled = plat::fs::WithTrailingSeparator(plat::fs::DefaultSavePath()) + G(u8"未命名.proj");
  struct Case {
    const char* name;
    std::string commandLine;
    bool refused;      // the window's open refuses it
    bool opened;       // what StartUp gives
    std::string path;  // the project's afterwards
    std::string title, fileName;
    int chapters;
  } cases[] = {
      {"none", "", false, false, untitled, G(u8"未命名"), G(u8"未命名"), 0},
      {"opened", home.Join("book.proj"), false, true, home.Join("book.proj"), G(u8"茶园小记"), "chayuan", 2},
      {"refused", home.Join("book.proj"), true, false, untitled, G(u8"未命名"), G(u8"未命名"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New program settings for each case, so that no case sees what an earlier one loaded. The
    // test never loads them itself, so the 32000 checked in the callback must have been read from
    // the file by StartUp or the session.
    ProgramSettings fresh(&store);
    CMakerSession session(fresh);
    session.CommandLineProject = c.commandLine;
    int asked = 0;
    // StartUp leaves the opening to the window through this callback and goes by its answer: false
    // means that the untitled project stays. The counter shows that it is not asked at all without
    // a command-line project.
    const bool opened = session.StartUp([&](const std::string& path) {
      ++asked;
      EXPECT_EQ(path, c.commandLine);
      EXPECT_EQ(session.Project().Settings().JarLength, 32000) << "the new project has the defaults first";
      if (c.refused) return false;
      // Opened read-only and changed: start-up makes it writable and unmodified.
      EXPECT_EQ(session.Open(path, true), ProjectLoad::Loaded);
      session.Project().SetModified();
      return true;
    });
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(asked, c.commandLine.empty() ? 0 : 1);
    // After a refusal the path must be the untitled one again and not the path that was asked for.
    EXPECT_EQ(session.Project().Settings().ProjectPath, c.path);
    EXPECT_EQ(session.Project().Count(), c.chapters);
    // The file written by WriteProject has rule 181, yet the project has rule 120 afterwards:
    // start-up puts the current scheme over an opened project's rules. A plain Open is not checked
    // for this here.
    EXPECT_EQ(session.Project().Settings().Rules, SchemeRules()) << "the current scheme's, an opened project's too";
    EXPECT_FALSE(session.Project().IsModified());
    EXPECT_FALSE(session.Project().IsReadOnly());
    EXPECT_EQ(session.BookTitle, c.title);
    EXPECT_EQ(session.FileName, c.fileName);
    EXPECT_EQ(session.Job(), JobState::Idle);
  }
}

TEST_F(MakerSessionTest, TheConfigurationCommandCopiesTheOutputOptionsToTheDefaults) {
  CBookSettings project;
  project.SaveFlag = 3;
  project.SavePath = "/books/";
  project.JarLength = 100;
  project.PhoneType = 2;
  project.TextHight = 14;
  project.TextColor = 0x102030;
  project.BackColor = 0x405060;
  project.DeleteHhp = 0;
  project.TextFormat = 1;
  project.TextNameWay = 2;
  project.Producers = "p";
  project.ProducersEmail = "p@x";
  project.BookTitle = "title";
  project.FixText = 0;
  project.Bjarname = 0;
  // Pointers to members let one loop compare the nine int fields, and the name beside each tells
  // which one failed. A further output option of type int needs a line here.
  const struct {
    const char* name;
    int CBookSettings::*field;
  } ints[] = {{"SaveFlag", &CBookSettings::SaveFlag},     {"JarLength", &CBookSettings::JarLength},
              {"PhoneType", &CBookSettings::PhoneType},   {"TextHight", &CBookSettings::TextHight},
              {"TextColor", &CBookSettings::TextColor},   {"BackColor", &CBookSettings::BackColor},
              {"DeleteHhp", &CBookSettings::DeleteHhp},   {"TextFormat", &CBookSettings::TextFormat},
              {"TextNameWay", &CBookSettings::TextNameWay}};
  // The producers and their address go over only where the defaults have none.
  const struct {
    const char* name;
    std::string producers, email;  // the defaults' before
    std::string wantProducers, wantEmail;
  } producers[] = {
      {"empty", "", "", "p", "p@x"},
      {"set", "mine", "me@x", "mine", "me@x"},
      {"one of two", "mine", "", "mine", "p@x"},
  };
  // The two fields are decided one by one: in the last case the defaults keep "mine" as the
  // producer and still take p@x as the address.
  for (const auto& c : producers) {
    SCOPED_TRACE(c.name);
    CBookSettings defaults;
    defaults.Producers = c.producers;
    defaults.ProducersEmail = c.email;
    // A copy from before the call, to compare the fields that must not change. The project has
    // other values in them, such as the title "title", so copying too much would show.
    const CBookSettings before = defaults;
    CMakerSession::CopyProgramDefaults(project, defaults);
    for (const auto& f : ints) EXPECT_EQ(defaults.*f.field, project.*f.field) << f.name;
    EXPECT_EQ(defaults.SavePath, project.SavePath);
    EXPECT_EQ(defaults.Producers, c.wantProducers);
    EXPECT_EQ(defaults.ProducersEmail, c.wantEmail);
    // What is not an output option stays.
    EXPECT_EQ(defaults.BookTitle, before.BookTitle);
    EXPECT_EQ(defaults.FixText, before.FixText);
    EXPECT_EQ(defaults.Bjarname, before.Bjarname);
  }

  // Confirmed in the dialog: the project takes the settings and is modified, the edits show
  // its names, and the configuration is written (or said not to be).
  for (bool writable : {true, false}) {
    // The order of the two passes matters: the second points the store at a folder that does not
    // exist and does not set it back, so the writable pass has to come first.
    SCOPED_TRACE(writable);
    CMakerSession session(program);
    // The path is changed after program and session were built. It still takes effect, because the
    // store is asked for its path at the time of writing.
    if (!writable) store.ConfigIni = home.Join("gone/QuConfig.ini");
    CBookSettings chosen = project;
    chosen.BookFileName = "file";
    // The settings take effect whether or not the file can be written: the checks up to JarLength
    // are the same in both passes, and just the returned record of failed files differs.
    const CMakerSession::NotWritten failed = session.SettingsConfirmed(chosen);
    EXPECT_TRUE(session.Project().IsModified());
    EXPECT_EQ(session.BookTitle, "title");
    EXPECT_EQ(session.FileName, "file");
    EXPECT_EQ(program.Config.JarLength, 100);
    EXPECT_EQ(failed.files.empty(), writable) << failed.files;
    if (writable) {
      EXPECT_NE(qt_test::ReadAll(store.ConfigIni).find("JarLength=100"), std::string::npos);
    } else {
      // The failed files come as one text with a line end after each name, so that it can be shown
      // as a list.
      EXPECT_EQ(failed.files, store.ConfigIni + "\n");
      EXPECT_FALSE(failed.reasons.empty());
    }
  }
}

TEST_F(MakerSessionTest, OneSaveOneResult) {
  // Each setup leads Save down another way: stopped at once, asking for a name, asking about the
  // file beside, writing, or failing to write.
  enum class Setup { ReadOnly, Untitled, OpenedIndex, Proj, MissingFolder };
  struct Case {
    const char* name;
    Setup setup;
    // No value means that the user closed the dialog, which ends the save as NotSaved and not as
    // Failed.
    std::optional<std::string> chosen;  // the name the user gives an untitled project
    bool replace;                       // the answer to replacing a ".proj" beside the index
    SaveResult want;
    std::string written;  // the file written (or tried); "" none
  } cases[] = {
      {"read-only", Setup::ReadOnly, std::nullopt, false, SaveResult::NotSaved, ""},
      {"untitled, cancelled", Setup::Untitled, std::nullopt, false, SaveResult::NotSaved, ""},
      {"untitled, named", Setup::Untitled, home.Join("named.proj"), false, SaveResult::Saved, home.Join("named.proj")},
      {"beside an index, declined", Setup::OpenedIndex, std::nullopt, false, SaveResult::NotSaved, ""},
      {"beside an index, replaced", Setup::OpenedIndex, std::nullopt, true, SaveResult::Saved, home.Join("list.proj")},
      {"a project", Setup::Proj, std::nullopt, false, SaveResult::Saved, home.Join("book.proj")},
      {"a missing folder", Setup::MissingFolder, std::nullopt, false, SaveResult::Failed, home.Join("gone/b.proj")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The files are written again for each case, because an earlier case may have saved over them.
    WriteProject(home.Join("book.proj"), 1);
    qt_test::WriteAll(home.Join("list.index"), "BEGIN::WEBHARVEST::\nB;http://h/;h\nc1:f1.htm\nEND::WEBHARVEST");
    // This file stands where a save of list.index goes, so Save has to ask before replacing it.
    // Its text is no project, which makes a replacement easy to see.
    qt_test::WriteAll(home.Join("list.proj"), "keep me");
    CMakerSession session(program);
    ASSERT_EQ(session.Open(home.Join(c.setup == Setup::OpenedIndex ? "list.index" : "book.proj"),
                           c.setup == Setup::ReadOnly),
              ProjectLoad::Loaded);
    // The path is changed in the open project rather than by a command, which brings the project
    // into the untitled state without going through NewProject. The next line does the same for a
    // folder that is missing.
    if (c.setup == Setup::Untitled) session.Project().Settings().ProjectPath = home.Join(G(u8"未命名"));
    if (c.setup == Setup::MissingFolder) session.Project().Settings().ProjectPath = home.Join("gone/b.proj");
    session.Project().SetModified();
    const std::string pathBefore = session.Project().Settings().ProjectPath;
    const std::string bookBefore = qt_test::ReadAll(home.Join("book.proj"));
    session.BookTitle = G(u8"新书名");
    // The slash and the colon cannot stay in a file name. Save turns each into an underscore, so
    // "a/b:c" becomes "a_b_c" in the edit as well as in the project.
    session.FileName = "a/b:c";
    int namesAsked = 0, replacesAsked = 0;
    CMakerSession::SaveQuestions ask;
    // The question gets the project's present path, as a start for the dialog. The counters after
    // the save prove that each question is asked once in its own setup and not in the others.
    ask.chooseName = [&](const std::string& path) {
      ++namesAsked;
      EXPECT_EQ(path, pathBefore);
      return c.chosen;
    };
    ask.replaceBeside = [&](const std::string& path) {
      ++replacesAsked;
      EXPECT_EQ(path, home.Join("list.proj"));
      return c.replace;
    };

    EXPECT_EQ(session.Save(ask), c.want);
    EXPECT_EQ(namesAsked, c.setup == Setup::Untitled ? 1 : 0);
    EXPECT_EQ(replacesAsked, c.setup == Setup::OpenedIndex ? 1 : 0);
    // The last path is set when a write is tried, so a failed write names its file too. A save
    // that ended before writing leaves it empty.
    EXPECT_EQ(session.LastSavePath(), c.written);
    // The edits go into the project whatever comes of the save, the file name made safe.
    EXPECT_EQ(session.FileName, "a_b_c");
    EXPECT_EQ(session.Project().Settings().BookFileName, "a_b_c");
    EXPECT_EQ(session.Project().Settings().BookTitle, G(u8"新书名"));
    if (c.want == SaveResult::Saved) {
      EXPECT_EQ(session.Project().Settings().ProjectPath, c.written);
      EXPECT_FALSE(session.Project().IsModified());
      // Reading the file back shows that the cleaned name reached the disk and not just the open
      // project.
      CBookSettings read;
      read.ProjectPath = c.written;
      ChapterList chapters;
      EXPECT_EQ(read.LoadProject(chapters), 1);
      EXPECT_EQ(read.BookFileName, "a_b_c");
    } else {
      // Neither a refusal nor a failure may change the project's path or clear its modified mark,
      // or the user's edits would seem to be saved.
      EXPECT_EQ(session.Project().Settings().ProjectPath, pathBefore);
      EXPECT_TRUE(session.Project().IsModified());
      EXPECT_EQ(qt_test::ReadAll(home.Join("book.proj")), bookBefore);
      EXPECT_EQ(qt_test::ReadAll(home.Join("list.proj")), "keep me");
      // Only a failed write leaves an error text. After NotSaved there is nothing to report, since
      // the user or the read-only state ended the save.
      EXPECT_EQ(session.Project().Error().empty(), c.want != SaveResult::Failed) << session.Project().Error();
    }
  }
}

// Two windows on one project: a project file that another window (or the downloader) wrote
// after this session read, made or wrote it is replaced only when the user says so; a "no"
// leaves the other's file as it is. The session's own writes, and a file removed since, ask
// nothing.
TEST_F(MakerSessionTest, AProjectFileWrittenByAnotherWindowIsNotReplacedUnasked) {
  // What happens to the file on disk between this session's last contact with it and its save.
  enum class Other { None, Rewrite, SameSizeSameSecond, Remove };
  struct Case {
    const char* name;
    bool made;          // a new project named after the existing file (its dialog agreed)
    bool savedBefore;   // this session saved before the other window wrote
    Other other;
    bool answer;        // to replacing the changed file
    bool asked;
    SaveResult want;
  } cases[] = {
      {"untouched", false, false, Other::None, false, false, SaveResult::Saved},
      {"rewritten, declined", false, false, Other::Rewrite, false, true, SaveResult::NotSaved},
      {"rewritten, replaced", false, false, Other::Rewrite, true, true, SaveResult::Saved},
      {"same size, same second", false, false, Other::SameSizeSameSecond, false, true, SaveResult::NotSaved},
      {"removed", false, false, Other::Remove, false, false, SaveResult::Saved},
      {"rewritten after our save", false, true, Other::Rewrite, false, true, SaveResult::NotSaved},
      {"our own save only", false, true, Other::None, false, false, SaveResult::Saved},
      {"made over it, untouched", true, false, Other::None, false, false, SaveResult::Saved},
      {"made over it, rewritten", true, false, Other::Rewrite, false, true, SaveResult::NotSaved},
  };
  const std::string path = home.Join("book.proj");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProject(path, 1);
    // The file gets a time well in the past, so that a rewrite during the test has a different
    // one, however fast the test runs.
    ASSERT_TRUE(plat::fs::SetModTime(path, 1500000000));
    CMakerSession session(program);
    // A new project can be named after a file that exists. NewProject has to take note of that
    // file as it is now, so that a save asks only if the file changes afterwards.
    if (c.made) {
      CBookSettings s;
      s.ProjectPath = path;
      s.BookTitle = G(u8"新书");
      session.NewProject(s);
    } else {
      ASSERT_EQ(session.Open(path, false), ProjectLoad::Loaded);
    }
    CMakerSession::SaveQuestions ask;
    int asked = 0;
    // Only this question is set. The project has a .proj name of its own, so Save has no cause to
    // ask for a name or about a file beside it.
    ask.replaceChanged = [&](const std::string& changed) {
      ++asked;
      EXPECT_EQ(changed, path);
      return c.answer;
    };
    if (c.savedBefore) {
      // Saving must renew what the session knows about the file. Otherwise its next save would
      // take its own write for someone else's and ask.
      ASSERT_EQ(session.Save(ask), SaveResult::Saved);
      ASSERT_EQ(asked, 0) << "the session's own write is no change";
    }
    // The other window.
    switch (c.other) {
      case Other::None:
        break;
      case Other::Rewrite:
        WriteProject(path, 3);
        break;
      // The hardest change to see: one letter differs, while the size stays and the time is put
      // back to the same second. Comparing size and whole seconds would miss it. The time has to
      // be read before the write and set after it.
      case Other::SameSizeSameSecond: {
        const std::time_t time = *plat::fs::ModTime(path);
        std::string bytes = qt_test::ReadAll(path);
        // The project's file name is stored as plain bytes, so it can be found in the binary file,
        // and changing its case keeps the length.
        const std::size_t at = bytes.find("chayuan");
        ASSERT_NE(at, std::string::npos);
        bytes[at] = 'C';
        qt_test::WriteAll(path, bytes);
        ASSERT_TRUE(plat::fs::SetModTime(path, time));
        break;
      }
      case Other::Remove:
        ASSERT_TRUE(plat::fs::RemoveFile(path));
        break;
    }
    // Read after the other window's write, so this is what a "no" must preserve. It has no value
    // when the file was removed; that case expects Saved and does not reach the place where the
    // value is used.
    const std::optional<std::string> others = plat::fs::Exists(path) ? std::optional(qt_test::ReadAll(path)) : std::nullopt;
    // The open project now has changes of its own, so a declined save has something to lose: the
    // modified mark must stay.
    session.Project().SetModified();
    session.BookTitle = G(u8"本窗口");

    EXPECT_EQ(session.Save(ask), c.want);
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    if (c.want == SaveResult::Saved) {
      CBookSettings read;
      read.ProjectPath = path;
      ChapterList chapters;
      ASSERT_EQ(read.LoadProject(chapters), 1);
      // The title typed here must be in the file, which shows that the save replaced the content
      // and not just reported success.
      EXPECT_EQ(read.BookTitle, G(u8"本窗口"));
      EXPECT_FALSE(session.ChangedOnDisk(path)) << "what was written is known";
    } else {
      EXPECT_EQ(qt_test::ReadAll(path), *others) << "a no keeps the other window's file";
      EXPECT_TRUE(session.Project().IsModified());
      // Declining must not count as having seen the new file. If it did, the next save would
      // replace the other window's work without a question.
      EXPECT_TRUE(session.ChangedOnDisk(path)) << "and the next save asks again";
    }
  }
}

TEST_F(MakerSessionTest, TheJarJobsNeedAReaderProgram) {
  const struct {
    // Of the four kinds only the JAR book needs a reader program; the test names all of them, so a
    // kind that changes sides shows up.
    book::BuildJobKind type;
    bool needs;
  } types[] = {{book::BuildJobKind::Jar, true},
               {book::BuildJobKind::Chm, false},
               {book::BuildJobKind::Txt, false},
               {book::BuildJobKind::Tidy, false}};
  for (const auto& t : types)
    EXPECT_EQ(CMakerSession::NeedsReaderProgram(t.type), t.needs) << static_cast<int>(t.type);

  // A job that returns without an end record says why it ended.
  const struct {
    // The phone type matters for JAR jobs only: 5 and 17 give WithoutReader there, while a text
    // job with 5 or a CHM job with 17 ends as Unexpected.
    book::BuildJobKind type;
    int phoneType;
    CMakerSession::JobReturn want;
  } jobs[] = {
      {book::BuildJobKind::Jar, 0, CMakerSession::JobReturn::Unexpected},
      {book::BuildJobKind::Jar, 5, CMakerSession::JobReturn::WithoutReader},
      {book::BuildJobKind::Jar, 17, CMakerSession::JobReturn::WithoutReader},
      {book::BuildJobKind::Txt, 5, CMakerSession::JobReturn::Unexpected},
      {book::BuildJobKind::Chm, 17, CMakerSession::JobReturn::Unexpected},
  };
  for (const auto& j : jobs) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(j.type) << " on phone type " << j.phoneType);
    CMakerSession session(program);
    CBookSettings settings;
    settings.PhoneType = j.phoneType;
    session.StartJob(j.type, settings);
    // No record is sent before this call, so JobReturned itself has to close the job. Without that
    // the session would stay Running and no further job could start.
    EXPECT_EQ(session.JobReturned(0), j.want);
    EXPECT_EQ(session.Job(), JobState::Idle);
  }
}

// A job that sent its usual last record but returned a failure (the tidy job, when it could
// not write some chapter files) is no plain success: the session counts the warnings that
// say why a file was not written (those that say nothing, an unreadable chapter's, are not
// counted) and keeps the first reason. An error record or a result of 0 ends the job as
// always; the next job counts afresh. The other jobs' warnings say no reason (their Text2 is
// left from an earlier record) and are not counted.
TEST_F(MakerSessionTest, AJobThatWentOnPastUnwrittenFilesIsNoPlainSuccess) {
  const std::string full = G(u8"磁盘空间不足。"), big = G(u8"文件太大。");
  // Trace of the first case: the reasons are a full disk, nothing and a large file. The empty one
  // is left out, so two files are counted and the first reason is the full disk. The end record
  // says finished but the result is 17, so the job is Incomplete.
  const struct {
    const char* name;
    book::BuildJobKind kind;
    std::vector<std::string> warnings;  // each warning's reason (Text2)
    int end;                            // the end record's code
    int result;
    CMakerSession::JobReturn want;
    int unwritten;
    std::string first;
  } cases[] = {
      {"finished, two files not written", book::BuildJobKind::Tidy, {full, "", big}, BUILD_FINISHED, 17,
       CMakerSession::JobReturn::Incomplete, 2, full},
      {"stopped, one file not written", book::BuildJobKind::Tidy, {big}, BUILD_STOPPED, 17,
       CMakerSession::JobReturn::Incomplete, 1, big},
      {"finished, nothing unwritten", book::BuildJobKind::Tidy, {""}, BUILD_FINISHED, 0,
       CMakerSession::JobReturn::Ended, 0, ""},
      {"failed", book::BuildJobKind::Tidy, {full}, BUILD_ERROR, 17, CMakerSession::JobReturn::Ended, 1, full},
      {"a JAR book's warning", book::BuildJobKind::Jar, {"out/book_01.jar"}, BUILD_FINISHED, 0,
       CMakerSession::JobReturn::Ended, 0, ""},
  };
  // One session serves all cases, so a count or a reason that StartJob did not clear would carry
  // over. The third case expects 0 and no reason straight after a case that counted one.
  CMakerSession session(program);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session.StartJob(c.kind, session.JobSettings("p.proj"));
    for (const std::string& reason : c.warnings) {
      // The third value is Text2, the field that carries the reason. For a JAR job the same field
      // holds a path, "out/book_01.jar", which must not be taken for a reason.
      const BuildProgress warning{BUILD_WARNING, "p_files/1.htm", reason, BUILD_WARN_CHAPTER_IO, 3};
      // False means that the job goes on: a warning does not end it, whatever it says. The end
      // record below gives true.
      EXPECT_FALSE(session.JobRecord(warning));
    }
    BuildProgress end;
    end.Code = c.end;
    EXPECT_TRUE(session.JobRecord(end));
    // The state is already Idle when the worker returns, yet the result still counts: 17 after a
    // finished or stopped record gives Incomplete. After an error record it gives Ended, because
    // the failure has been told already.
    EXPECT_EQ(session.JobReturned(c.result), c.want);
    EXPECT_EQ(session.Job(), JobState::Idle);
    EXPECT_EQ(session.UnwrittenFiles(), c.unwritten);
    EXPECT_EQ(session.FirstUnwrittenReason(), c.first);
  }
}

TEST_F(MakerSessionTest, JobStateTransitions) {
  // What the session can be told in turn: commands from the window, records from the worker, and
  // the worker's return.
  enum class Ev { Start, Stop, Step, Finished, Stopped, Error, Returned };
  struct Step {
    Ev ev;
    JobState after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // The window stops its worker on a true answer, so a second Stop has to give false.
    bool stopTaken;      // the last Stop was taken (the window stops the worker)
    std::string result;  // what 1020 opens at the end
  } cases[] = {
      {"finished",
       {{Ev::Start, JobState::Running}, {Ev::Step, JobState::Running}, {Ev::Finished, JobState::Idle}},
       false,
       "out/book.chm"},
      {"stopped",
       {{Ev::Start, JobState::Running}, {Ev::Stop, JobState::Stopping}, {Ev::Step, JobState::Stopping},
        {Ev::Stopped, JobState::Idle}},
       true,
       ""},
      {"stopped twice",
       {{Ev::Start, JobState::Running}, {Ev::Stop, JobState::Stopping}, {Ev::Stop, JobState::Stopping}},
       false,
       ""},
      {"failed", {{Ev::Start, JobState::Running}, {Ev::Error, JobState::Idle}}, false, ""},
      {"no end record", {{Ev::Start, JobState::Running}, {Ev::Returned, JobState::Idle}}, false, ""},
      {"stop when idle", {{Ev::Stop, JobState::Idle}}, false, ""},
      {"finished, then returned",
       {{Ev::Start, JobState::Running}, {Ev::Finished, JobState::Idle}, {Ev::Returned, JobState::Idle}},
       false,
       "out/book.chm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so that the result of a finished job does not show up in the
    // next one.
    CMakerSession session(program);
    // Each Stop overwrites this, so in "stopped twice" the false of the second call is what
    // remains, although the first was taken.
    bool stopTaken = false;
    for (const Step& s : c.steps) {
      BuildProgress r;
      switch (s.ev) {
        case Ev::Start:
          session.StartJob(book::BuildJobKind::Chm, session.JobSettings("p.proj"));
          break;
        case Ev::Stop:
          stopTaken = session.StopJob();
          break;
        case Ev::Step:
          // A step record may still arrive after Stop, because the worker goes on until it
          // notices. It must not bring the state back from Stopping to Running.
          r.Code = BUILD_FILE_ADDED;
          EXPECT_FALSE(session.JobRecord(r));
          break;
        case Ev::Finished:
          // The record names the folder first and then the file. The file is what is opened
          // afterwards, so "out/book.chm" is expected and not "out".
          r = {BUILD_FINISHED, "out", "out/book.chm"};
          EXPECT_TRUE(session.JobRecord(r));
          break;
        case Ev::Stopped:
          r.Code = BUILD_STOPPED;
          EXPECT_TRUE(session.JobRecord(r));
          break;
        case Ev::Error:
          r.Code = BUILD_ERROR;
          EXPECT_TRUE(session.JobRecord(r));
          break;
        case Ev::Returned:
          // After an end record this changes nothing: the state stays Idle and the result to open
          // is kept. Without one it closes the job and leaves no result.
          session.JobReturned(0);
          break;
      }
      EXPECT_EQ(session.Job(), s.after) << static_cast<int>(s.ev);
    }
    EXPECT_EQ(stopTaken, c.stopTaken);
    // Only a finished job leaves something to open. Stopped, failed and silent jobs give an empty
    // text.
    EXPECT_EQ(session.ResultToOpen(), c.result);
  }

  // A job that leaves only a folder: 1020 opens the folder.
  CMakerSession session(program);
  session.StartJob(book::BuildJobKind::Jar, session.JobSettings("p.proj"));
  // The file's name is empty, so the folder has to stand in for it.
  BuildProgress folderOnly{BUILD_FINISHED, "out", ""};
  session.JobRecord(folderOnly);
  EXPECT_EQ(session.ResultToOpen(), "out");
}

TEST_F(MakerSessionTest, WhenAJobCommandGoesOn) {
  using JobStart = CMakerSession::JobStart;
  // The worker's state and the job's state are separate: the window passes the first as an
  // argument, the session knows the second. Either one holds back a new job. The last case is
  // tidy, read-only and has an open job, and expects Ignored, so an open job is considered before
  // the read-only state.
  struct Case {
    const char* name;
    book::BuildJobKind type;
    int chapters;
    bool readOnly, workerRunning, jobOpen;
    JobStart want;
  } cases[] = {
      {"a book", book::BuildJobKind::Jar, 2, false, false, false, JobStart::Go},
      {"a read-only book", book::BuildJobKind::Txt, 2, true, false, false, JobStart::Go},
      {"a book without chapters", book::BuildJobKind::Chm, 0, false, false, false, JobStart::Ignored},
      {"tidy without chapters", book::BuildJobKind::Tidy, 0, false, false, false, JobStart::Go},
      {"tidy read-only", book::BuildJobKind::Tidy, 2, true, false, false, JobStart::ReadOnlyTidy},
      {"the last worker runs", book::BuildJobKind::Jar, 2, false, true, false, JobStart::Ignored},
      {"the last job is open", book::BuildJobKind::Tidy, 2, true, false, true, JobStart::Ignored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProject(home.Join("book.proj"), c.chapters);
    CMakerSession session(program);
    ASSERT_EQ(session.Open(home.Join("book.proj"), c.readOnly), ProjectLoad::Loaded);
    // The job is started and left without an end record, which keeps the session busy when
    // CanStartJob is asked.
    if (c.jobOpen) session.StartJob(book::BuildJobKind::Txt, session.Project().Settings());
    EXPECT_EQ(session.CanStartJob(c.type, c.workerRunning), c.want);
  }
}

// A job works on a copy with the edits' texts; a tidy job's end reopens the project it
// rewrote, unless another one was opened meanwhile.
TEST_F(MakerSessionTest, JobSettingsAndTheTidiedProject) {
  WriteProject(home.Join("book.proj"), 1);
  CMakerSession session(program);
  ASSERT_EQ(session.Open(home.Join("book.proj"), false), ProjectLoad::Loaded);
  // These are the texts in the window's edits, typed but not saved. The job has to use them and
  // not the names stored in the project.
  session.BookTitle = "typed";
  session.FileName = "typed-file";
  for (const std::string& jarTitle : {std::string(), std::string("jar")}) {
    // An empty JAR title is filled with the typed title; one that is set stays, so the two passes
    // give "typed" and "jar".
    session.Project().Settings().JarBookTitle = jarTitle;
    const CBookSettings s = session.JobSettings(home.Join("other.proj"));
    EXPECT_EQ(s.ProjectPath, home.Join("other.proj"));
    EXPECT_EQ(s.BookTitle, "typed");
    EXPECT_EQ(s.BookFileName, "typed-file");
    EXPECT_EQ(s.JarBookTitle, jarTitle.empty() ? "typed" : jarTitle);
    EXPECT_EQ(session.Project().Settings().BookTitle, G(u8"茶园小记")) << "the project itself is left alone";
  }

  const struct {
    const char* name;
    book::BuildJobKind type;
    int code;
    bool otherOpened;
    bool reopens;
  } cases[] = {
      {"tidied", book::BuildJobKind::Tidy, BUILD_FINISHED, false, true},
      {"tidy stopped", book::BuildJobKind::Tidy, BUILD_STOPPED, false, true},
      {"tidy failed", book::BuildJobKind::Tidy, BUILD_ERROR, false, false},
      {"another project", book::BuildJobKind::Tidy, BUILD_FINISHED, true, false},
      {"a book", book::BuildJobKind::Txt, BUILD_FINISHED, false, false},
  };
  WriteProject(home.Join("other.proj"), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened again for each case, because the case "another project" leaves other.proj open.
    ASSERT_EQ(session.Open(home.Join("book.proj"), false), ProjectLoad::Loaded);
    session.StartJob(c.type, session.JobSettings(home.Join("book.proj")));
    // The other project has to be opened after the job starts. By the end of the job the open path
    // then differs from the job's, and reopening would throw out the project the user has gone on
    // to.
    if (c.otherOpened) {
      ASSERT_EQ(session.Open(home.Join("other.proj"), false), ProjectLoad::Loaded);
    }
    BuildProgress r;
    r.Code = c.code;
    // The record goes to the session first, as in a real run, so the question below is asked when
    // the job has ended. The job's kind and path must therefore outlast its end.
    session.JobRecord(r);
    // A stopped tidy job reopens the project as a finished one does, since it may have rewritten
    // part of it. After an error the open project is left as it is.
    EXPECT_EQ(session.ReopensTidiedProject(r), c.reopens);
    // The job's path stays the one it was started with, even when another project is open by now.
    EXPECT_EQ(session.JobProject(), home.Join("book.proj"));
  }
}

TEST_F(MakerSessionTest, ANewProjectStartsFromTheOpenOne) {
  WriteProject(home.Join("book.proj"), 2);
  CMakerSession session(program);
  // StartUp is not run in this test, so the program settings are loaded here; without them there
  // would be no scheme whose rules a new project could take.
  program.Load();
  ASSERT_EQ(session.Open(home.Join("book.proj"), false), ProjectLoad::Loaded);
  session.Project().Settings().Intro = "intro";
  session.Project().Settings().JarLength = 777;
  // The suggested settings are a copy of the open project's with the book's own texts emptied. The
  // JAR length 777 goes along, while the intro does not. The path is the untitled name in the open
  // project's folder, without an extension.
  CBookSettings s = session.NewProjectSettings();
  EXPECT_EQ(s.ProjectPath, home.Join(G(u8"未命名")));
  EXPECT_TRUE(s.BookTitle.empty() && s.BookFileName.empty() && s.Intro.empty());
  EXPECT_EQ(s.JarLength, 777);
  // Without rules of its own the new project takes the current scheme's.
  for (bool ownRules : {false, true}) {
    SCOPED_TRACE(ownRules);
    s.ProjectPath = home.Join("fresh.proj");
    s.BookTitle = "fresh";
    s.BookFileName = "fresh-file";
    s.Rules.clear();
    // One default rule is enough to count as having rules. The scheme is taken for an empty list
    // only, so it does not overwrite what the new project brings.
    if (ownRules) s.Rules.push_back(FixRule{});
    session.NewProject(s);
    // The open project had two chapters; the new one must begin with none of them.
    EXPECT_EQ(session.Project().Count(), 0);
    EXPECT_EQ(session.Project().Settings().Rules, ownRules ? s.Rules : SchemeRules());
    EXPECT_EQ(session.BookTitle, "fresh");
    EXPECT_EQ(session.FileName, "fresh-file");
  }
}

// The settings files are written once, when the window ends; those that fail are named.
TEST_F(MakerSessionTest, ProgramSettingsAreWrittenOnce) {
  CMakerSession session(program);
  // Only the state file is pointed at a missing folder, so one of the two files fails and the
  // other is written. The failure must not keep the configuration file from being written.
  store.StateIni = home.Join("gone/korrin.ini");
  const CMakerSession::NotWritten first = session.SaveProgramSettings();
  EXPECT_EQ(first.files, store.StateIni + "\n");
  EXPECT_FALSE(first.reasons.empty());
  EXPECT_TRUE(plat::fs::IsFile(store.ConfigIni));
  // The first call counts as the one write even though a file failed in it. The second call
  // therefore neither tries again nor names the file again.
  const CMakerSession::NotWritten second = session.SaveProgramSettings();
  EXPECT_TRUE(second.files.empty()) << "written once";

  // Program settings without a store have no files to write to. The call must cope with that and
  // report no failure.
  ProgramSettings withoutStore;
  CMakerSession none(withoutStore);
  EXPECT_TRUE(none.SaveProgramSettings().files.empty());
}

}  // namespace
