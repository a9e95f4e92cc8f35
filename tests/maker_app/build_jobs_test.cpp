// QuilloJar's build jobs from the window, on a 12-chapter project: the progress range and
// the status lines of the JAR, CHM, TXT and tidy jobs, stopping a job in a slow outside
// compiler, the jobs that end without an end record, the commands refused (a job running,
// a read-only project to tidy, a save that fails), and a window closed under a running job.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/settings/settings_store.h"
#include "framework/ids.h"
#include "framework/text.h"
#include "framework/ui_channel.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/elided_label.h"
#include "maker_app/new_project_dlg.h"
#include "maker_app/project_settings_dlg.h"
#include "maker_app/quillo_jar_dlg.h"
#include "maker_app/scheme_editor_dlg.h"
#include "platform/fs/fs.h"
#include "platform/zip/zip.h"
#include "resources/bin_resources.h"
#include "resources/maker/maker_resources.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/skin_button.h"
#include "tests/framework/support/ui_test.h"
#include "tests/maker_app/quillo_jar_dlg_peer.h"
#include "tests/maker_app/settings_home_fixture.h"
#include "tests/support/test_support.h"

using namespace maker;

using namespace book;
using namespace res;
using qt_test::G;
using qt_test::U;
using ui_test::Click;

namespace {

// The window after one record: the job status line and the progress bar.
struct Seen {
  std::string line;
  int upper = 0, pos = 0;
  bool operator==(const Seen&) const = default;
};

class BuildJobsTest : public SettingsHomeTest {
 protected:
  BuildJobsTest() {
    SetJarTemplateSource(&FindBinResource);
    project = WriteProject();
  }
  ~BuildJobsTest() override { SetJarTemplateSource({}); }

  // novel.proj with count text chapters in novel_files (web pages when html).
  std::string WriteProject(int count = 12, bool html = false) {
    CBookSettings s;
    s.BookTitle = G(u8"测试小说");
    s.BookFileName = "novel";
    s.FixText = 1;
    s.Htm2Txt = 1;
    ChapterList chapters;
    plat::fs::MakeDirs(home.Join("novel_files"));
    for (int i = 1; i <= count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, html ? "%03d.htm" : "%03d.txt", i);
      ChapterItem c;
      c.Title = G(u8"第") + std::to_string(i) + G(u8"章");
      c.FileName = std::string("novel_files\\") + name;
      if (html) c.FileType = FILETYPE_HTML;
      const std::string text = c.Title + "\r\n" + G(u8"　　这是正文的一段，讲一个小故事。") + "\r\n";
      qt_test::WriteAll(home.Join(std::string("novel_files/") + name), html ? "<p>" + text + "</p>" : text);
      chapters.push_back(c);
    }
    const std::string path = home.Join("novel.proj");
    EXPECT_EQ(CProjectFile().WriteProject(path, s, chapters), 1);
    return path;
  }

  // Runs script on the shown main window with the project open.
  void Run(const std::function<void(CQuilloJarDlg&)>& script) {
    CQuilloJarDlg dlg(program);
    dlg.SetCommandLineProject(project);
    ui.ExpectDialog([&](fw::CDialog&) { script(dlg); });
    dlg.DoModal();
    EXPECT_FALSE(dlg.IsWorkerRunning());
  }

  // The project settings dialog of a job command, confirmed.
  void ExpectSettingsOk() {
    ui.ExpectDialog([](fw::CDialog& settings) { settings.EndDialog(fw::IDOK); });
  }

  // Handles the worker's records one at a time until done holds, noting the window after
  // each record.
  static bool Pump(CQuilloJarDlg& d, std::vector<Seen>& seen, const std::function<bool()>& done,
                   std::chrono::seconds limit = std::chrono::seconds(60)) {
    CGradientProgressCtrl* bar = Peer(d).m_progress;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!Peer(d).m_buildHost.Run().channel->RunOne(std::chrono::milliseconds(20))) continue;
      Seen s{U(d.GetDlgItemText(IDC_JOB_STATUS)), bar->Upper, bar->Pos};
      if (seen.empty() || !(seen.back() == s)) seen.push_back(s);
    }
    return true;
  }

  // Runs a job command to its end; the window after each record.
  std::vector<Seen> RunJob(CQuilloJarDlg& d, int command) {
    ExpectSettingsOk();
    d.OnCommand(command);
    EXPECT_TRUE(ui.AllTaken());
    std::vector<Seen> seen;
    EXPECT_TRUE(Pump(d, seen, [&] { return !d.IsWorkerRunning(); }));
    QCoreApplication::processEvents();  // the update rules after the worker's end
    return seen;
  }

  // The folder in the first brackets of a line.
  static std::string Bracketed(const std::string& line) {
    const auto a = line.find('['), b = line.find(']');
    return a == std::string::npos || b == std::string::npos ? std::string() : line.substr(a + 1, b - a - 1);
  }

  std::string FakeCompiler(const std::string& body) {
    const std::string path = home.Join("fake-chm-compiler");
    qt_test::WriteAll(path, "#!/bin/sh\n" + body + "\n");
    EXPECT_EQ(::chmod(plat::fs::OsPath(path).c_str(), 0700), 0);
    return path;
  }

  // A compiler that marks its start, then waits (at most a minute) until release exists, and
  // fails; as the environment value.
  std::string SlowCompiler(const std::string& started, const std::string& release) {
    return plat::fs::OsPath(FakeCompiler(": > '" + started + "'\nn=0\nwhile [ ! -e '" + release +
                                         "' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\nexit 1"));
  }

  std::string project;
};

TEST_F(BuildJobsTest, TwelveChaptersShowRangeLinesAndEnd) {
  struct Case {
    int command;
    int steps;               // the progress range
    const char* outputExt;   // the output file of the end record ("" none)
  } cases[] = {{ID_BUILD_JAR, 12, ""}, {ID_BUILD_CHM, 13, ".chm"}, {ID_BUILD_TXT, 13, ".zip"},
               {ID_TIDY_PROJECT, 13, ""}};
  Run([&](CQuilloJarDlg& d) {
    auto p = Peer(d);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      const std::size_t sounds = ui.DesktopCalls().size();
      const std::vector<Seen> seen = RunJob(d, c.command);
      ASSERT_GE(seen.size(), 3u);
      // The first record's line: the file count and the output folder.
      std::size_t start = 0;
      while (start < seen.size() && seen[start].line.rfind("开始处理", 0) != 0) ++start;
      ASSERT_LT(start, seen.size());
      const std::string folder = Bracketed(seen[start].line);
      // Every path in the status lines is written with '/' (the chapters' stored names too).
      for (const Seen& s : seen) EXPECT_EQ(s.line.find('\\'), std::string::npos) << s.line;
      EXPECT_EQ(seen[start].line, "开始处理,共" + std::to_string(c.steps) + "个文件,保存目录[" + folder + "]");
      EXPECT_EQ(seen[start].upper, c.steps);
      EXPECT_EQ(seen[start].pos, 0);
      // One step per chapter (and the closing step), in order, each with its line.
      std::vector<int> positions;
      for (std::size_t i = start + 1; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].line.rfind("生成文件:", 0), 0u) << seen[i].line;
        positions.push_back(seen[i].pos);
      }
      std::vector<int> expected;
      for (int k = 1; k <= c.steps; ++k) expected.push_back(k);
      EXPECT_EQ(positions, expected);
      // The end record: folder, counts, the sound, the button back to "查看成果".
      const Seen& last = seen.back();
      EXPECT_EQ(last.line.rfind("完成!生成文件保存在:[", 0), 0u) << last.line;
      EXPECT_NE(last.line.find("加入12文本文件"), std::string::npos) << last.line;
      EXPECT_EQ(last.pos, c.steps);
      ASSERT_GT(ui.DesktopCalls().size(), sounds);
      EXPECT_EQ(ui.DesktopCalls().back(), "sound sound\\m_01.wav");
      EXPECT_EQ(U(d.GetDlgItemText(IDC_VIEW_RESULT)), "查看成果");
      EXPECT_TRUE(p.m_btnExit->isEnabled());
      EXPECT_NE(d.Session().Job(), JobState::Running);
      EXPECT_TRUE(d.IsCommandEnabled(ID_BUILD_JAR));
      EXPECT_TRUE(plat::fs::IsDir(d.Session().LastOutputDir())) << d.Session().LastOutputDir();
      if (*c.outputExt) {
        EXPECT_TRUE(plat::fs::IsFile(d.Session().LastOutputFile())) << d.Session().LastOutputFile();
        EXPECT_TRUE(d.Session().LastOutputFile().ends_with(c.outputExt)) << d.Session().LastOutputFile();
      } else {
        EXPECT_TRUE(d.Session().LastOutputFile().empty());
      }
      // Button 1020 opens the result: the file, or the folder when there is none.
      Click(p.m_btnResult);
      EXPECT_EQ(ui.DesktopCalls().back(),
                "file " + (d.Session().LastOutputFile().empty() ? d.Session().LastOutputDir() : d.Session().LastOutputFile()));
      if (c.command == ID_BUILD_JAR) ui_test::SaveArtefact(ui_test::Render(d), "quillojar_after_build");
    }
    // The tidy job's chapters are shown from the rewritten project: formatted and locked.
    ASSERT_EQ(d.Project().Count(), 12);
    for (int r = 0; r < 12; ++r) {
      ASSERT_NE(d.Project().Record(r), nullptr);
      EXPECT_EQ(d.Project().Record(r)->LockFlags, LOCK_EDIT | LOCK_DOWNLOAD);
      EXPECT_EQ(p.m_list->GetItemImage(r, 1), 6);
    }
    EXPECT_TRUE(plat::fs::IsFile(home.Join("novel_files/bak/novel.proj")));
    d.OnCommand(ID_FILE_EXIT);
  });
}

// The tidy job reopens the project it rewrote and shows its chapters; a change made while it
// ran (the book title typed) stays marked as unsaved.
TEST_F(BuildJobsTest, TidyReopenLeavesTheModifiedFlag) {
  Run([&](CQuilloJarDlg& d) {
    ExpectSettingsOk();
    d.OnCommand(ID_TIDY_PROJECT);
    EXPECT_FALSE(d.Project().IsModified()) << "saved before the job";
    ui_test::TypeText(d.Item<QLineEdit>(IDC_BOOK_TITLE), QStringLiteral("x"));
    ASSERT_TRUE(d.Project().IsModified());
    std::vector<Seen> seen;
    ASSERT_TRUE(Pump(d, seen, [&] { return !d.IsWorkerRunning(); })) << "the tidy job never ended";
    QCoreApplication::processEvents();
    ASSERT_NE(d.Project().Record(0), nullptr);
    EXPECT_EQ(d.Project().Record(0)->LockFlags, LOCK_EDIT | LOCK_DOWNLOAD) << "the tidied chapters are shown";
    EXPECT_TRUE(d.Project().IsModified());
    d.OnCommand(ID_FILE_EXIT);
  });
}

// A tidy job that could not write some chapters' new files (here: a folder stands where each
// would go) goes on, rewrites the project and sends its usual last record, but its result is
// a failure: the window then says that not every file was written, how many and why the first
// was not, not a plain success, and shows the rewritten project. The line fits the window.
TEST_F(BuildJobsTest, TidyThatCouldNotWriteEveryChapterSaysSo) {
  ASSERT_EQ(WriteProject(5, true), project);
  for (const char* blocked : {"novel_files/002.txt", "novel_files/004.txt"}) {
    plat::fs::RemoveFile(home.Join(blocked));  // the fixture's chapter of that name
    ASSERT_TRUE(plat::fs::MakeDirs(home.Join(blocked)));
  }

  Run([&](CQuilloJarDlg& d) {
    const std::vector<Seen> seen = RunJob(d, ID_TIDY_PROJECT);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2].line.rfind("完成!", 0), 0u) << "the job's own last record: " << seen[seen.size() - 2].line;
    EXPECT_EQ(seen.back().line, "未能全部完成! 错误码:17 有2个文件没有写入,第一个的原因: 已经有一个同名的目录。");
    EXPECT_EQ(d.Session().Job(), JobState::Idle);
    EXPECT_EQ(U(d.GetDlgItemText(IDC_VIEW_RESULT)), "查看成果");
    // The rewritten project is shown: the chapters written are locked text files.
    ASSERT_EQ(d.Project().Count(), 5);
    for (int r = 0; r < 5; ++r) {
      ASSERT_NE(d.Project().Record(r), nullptr);
      EXPECT_EQ(d.Project().Record(r)->LockFlags, r == 1 || r == 3 ? 0 : LOCK_EDIT | LOCK_DOWNLOAD) << r;
    }
    EXPECT_FALSE(d.Item<CElidedLabel>(IDC_JOB_STATUS)->IsElided()) << "the line is shown whole";
    ui_test::SaveArtefact(ui_test::Render(d), "quillojar_tidy_not_every_chapter");
    d.OnCommand(ID_FILE_EXIT);
  });
}

// The window's job states against the commands. A TXT job on a read-only text project (its
// rules come from the current scheme, and it is built from the file as it is) is "running"
// while its worker waits in its first send, which the test handles only at the end; one
// press of 1020 makes it "stopping". In both, Open and New work and leave 1020 the abort
// button; the project settings and the scheme editor open, and what they change reaches the
// next job, not the running one; the close box is refused with the warning, the exit button
// does nothing, and Ctrl+F4 closes at once with the job stopped and joined. Idle, every
// command behaves as it always has.
class JobStatesTest : public BuildJobsTest {
 protected:
  JobStatesTest() {
    std::string links;
    for (int i = 1; i <= 12; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "c%d::http://127.0.0.1/%d.htm::novel_files\\%03d.txt\r\n", i, i, i);
      links += line;
    }
    qt_test::WriteAll(textProject, "[HEADER_BEGIN]\r\nBOOK_NAME=text\r\n[HEADER_END]\r\n[HREFURL_BEGIN]\r\n" + links +
                                       "[HREFURL_END]\r\n");
  }

  // The settings file: one stored scheme, current, that removes every space.
  void WriteSettings() {
    qt_test::WriteAll(store.ConfigIni, "[FixLib]\nNum=1\nNo=1\nName1=Trim\n[1-1]\nID=101\n[1-2]\nID=0\n");
  }

  // Starts a TXT job from the settings dialog, confirmed.
  void StartTxt(CQuilloJarDlg& d) {
    ExpectSettingsOk();
    d.OnCommand(ID_BUILD_TXT);
    ASSERT_TRUE(d.IsWorkerRunning());
  }

  // Handles the job's records until its worker has ended; the TXT book it left (empty when
  // it left none).
  std::string FinishJob(CQuilloJarDlg& d) {
    std::vector<Seen> seen;
    EXPECT_TRUE(Pump(d, seen, [&] { return !d.IsWorkerRunning(); }));
    QCoreApplication::processEvents();
    return Book(d.Session().LastOutputFile());
  }

  // Every entry of a TXT book, one after another.
  static std::string Book(const std::string& zip) {
    plat::zip::ZipReader reader;
    std::string all, one;
    if (zip.empty() || !reader.Open(zip)) return all;
    for (std::size_t i = 0; i < reader.Entries().size(); ++i)
      if (reader.ExtractToMemory(i, one, 1 << 20)) all += one;
    return all;
  }
  static bool SpacesKept(const std::string& book) { return book.find(G(u8"　　这是正文")) != std::string::npos; }

  std::string textProject = home.Join("text.proj");
};

TEST_F(JobStatesTest, CommandsInEachJobState) {
  enum class State { Idle, Running, Stopping };
  enum class Act { Open, New, Config, Schemes, CloseBox, Exit, CtrlF4 };
  const State states[] = {State::Idle, State::Running, State::Stopping};
  const Act acts[] = {Act::Open, Act::New, Act::Config, Act::Schemes, Act::CloseBox, Act::Exit, Act::CtrlF4};
  for (State state : states) {
    for (Act act : acts) {
      SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(state) << ", command " << static_cast<int>(act));
      const bool busy = state != State::Idle;
      // Closed by the command: idle, the close box and the exit button too; busy, only Ctrl+F4.
      const bool closes = act == Act::CtrlF4 || (!busy && (act == Act::CloseBox || act == Act::Exit));
      std::stop_token flag;
      WriteSettings();
      CQuilloJarDlg dlg(program);
      dlg.SetCommandLineProject(textProject);
      ui.ExpectDialog([&](fw::CDialog&) {
        CQuilloJarDlg& d = dlg;
        auto p = Peer(d);
        d.Project().SetReadOnly(1);
        if (!busy) {
          StartTxt(d);  // a finished job: 1020 opens its result
          flag = p.m_buildHost.Run().stop;
          EXPECT_FALSE(SpacesKept(FinishJob(d)));
        } else {
          StartTxt(d);
          flag = p.m_buildHost.Run().stop;
          // Another start is refused at once: joining the worker, which waits in a send for
          // this thread, would never return.
          EXPECT_FALSE(Peer(d).m_jobs.Start(project, book::BuildJobKind::Txt));
          if (state == State::Stopping) {
            d.OnCommand(IDC_VIEW_RESULT);
            EXPECT_EQ(d.Session().Job(), JobState::Stopping);
            EXPECT_TRUE(p.m_btnResult->isChecked()) << "the button shows the stop was taken";
            EXPECT_EQ(U(d.GetDlgItemText(IDC_JOB_STATUS)), "正在中断,等待任务结束...");
          }
        }
        switch (act) {
          case Act::Open:
            ui.ExpectOpenFiles({project});
            d.OnCommand(ID_OPEN_PROJECT);
            EXPECT_EQ(d.Project().Settings().ProjectPath, project);
            break;
          case Act::New:
            ui.ExpectDialog([](fw::CDialog& n) {
              n.SetDlgItemText(IDC_NEW_FILE_NAME, "fresh");
              n.SetDlgItemText(IDC_NEW_TITLE, "fresh");
              n.OnCommand(fw::IDOK);
            });
            d.OnCommand(ID_NEW_PROJECT);
            EXPECT_EQ(d.Project().Settings().ProjectPath, home.Join("fresh.proj"));
            break;
          case Act::Config:
            // The book goes elsewhere from now on.
            ui.ExpectDialog([&](fw::CDialog& s) {
              auto& settings = dynamic_cast<CProjectSettingsDlg&>(s);
              settings.settings.SaveFlag = 3;
              settings.settings.SavePath = home.Join("elsewhere") + "/";
              s.EndDialog(fw::IDOK);
            });
            EXPECT_EQ(d.OnConfig(), fw::IDOK);
            break;
          case Act::Schemes:
            // OK with the built-in scheme, which has no steps, shown: it becomes current.
            ui.ExpectDialog([&](fw::CDialog& e) {
              auto& editor = dynamic_cast<CSchemeEditorDlg&>(e);
              editor.CurrentScheme = program.Schemes.Head();
              editor.OnCommand(fw::IDOK);
            });
            d.OnCommand(ID_EDIT_SCHEME_LIBRARY);
            EXPECT_EQ(program.Schemes.Current(), program.Schemes.Head());
            break;
          case Act::CloseBox:
            if (busy) {
              ui.ExpectMessage([](const fw::MessageRequest& r) {
                EXPECT_EQ(U(r.caption), "警告!现在不能关闭程序");
                return fw::IDOK;
              });
            }
            d.close();
            break;
          case Act::Exit:
            d.OnCommand(IDC_EXIT);  // what its click runs (the test handles no event meanwhile)
            break;
          case Act::CtrlF4:
            d.OnCommand(ID_FILE_EXIT);
            break;
        }
        EXPECT_TRUE(ui.AllTaken());
        EXPECT_EQ(d.IsEnded(), closes);
        if (closes) return;
        if (busy) {
          EXPECT_EQ(U(d.GetDlgItemText(IDC_VIEW_RESULT)), "中断(&C)");
          EXPECT_TRUE(p.m_btnResult->isEnabled());
          EXPECT_EQ(d.Session().Job() == JobState::Stopping, state == State::Stopping);
          // The running job keeps what it started with: the spaces go, the book stays in
          // the project's folder (a stopped job leaves no book).
          const std::string book = FinishJob(d);
          if (state == State::Running) {
            EXPECT_FALSE(SpacesKept(book));
            EXPECT_EQ(d.Session().LastOutputFile().rfind(home.Join("txt"), 0), 0u) << d.Session().LastOutputFile();
          }
          EXPECT_EQ(U(d.GetDlgItemText(IDC_VIEW_RESULT)), "查看成果");
          EXPECT_FALSE(p.m_btnResult->isChecked());
        } else if (act == Act::Open || act == Act::New) {
          EXPECT_FALSE(p.m_btnResult->isEnabled());
        }
        // The next job takes what was changed meanwhile.
        if ((act == Act::Config || act == Act::Schemes) && !d.IsEnded()) {
          StartTxt(d);
          const std::string next = FinishJob(d);
          EXPECT_EQ(SpacesKept(next), act == Act::Schemes);
          EXPECT_EQ(d.Session().LastOutputFile().rfind(home.Join(act == Act::Config ? "elsewhere" : "txt"), 0), 0u)
              << d.Session().LastOutputFile();
        }
        d.OnCommand(ID_FILE_EXIT);
      });
      dlg.DoModal();
      // Closed under a job: it was stopped and its worker has ended.
      EXPECT_TRUE(flag.stop_requested());
      EXPECT_FALSE(dlg.IsWorkerRunning());
      EXPECT_TRUE(ui.AllTaken());
    }
  }
}

// A CHM build whose compiler waits for the test: stopped while it compiles, it ends with
// "用户中断!"; the window stays until the end record, and 1020 opens nothing meanwhile.
TEST_F(BuildJobsTest, StopDuringSlowCompileEndsWithUserAbort) {
  const std::string started = home.Join("compiler-started"), release = home.Join("compiler-release");
  qt_test::ScopedEnv env("QUILLO_CHM_COMPILER", SlowCompiler(started, release));
  Run([&](CQuilloJarDlg& d) {
    auto p = Peer(d);
    ExpectSettingsOk();
    d.OnCommand(ID_BUILD_CHM);
    ASSERT_TRUE(d.IsWorkerRunning());
    EXPECT_EQ(U(d.GetDlgItemText(IDC_VIEW_RESULT)), "中断(&C)");
    EXPECT_FALSE(p.m_btnExit->isEnabled());
    EXPECT_FALSE(d.IsCommandEnabled(ID_BUILD_TXT));
    std::vector<Seen> seen;
    ASSERT_TRUE(Pump(d, seen, [&] { return plat::fs::Exists(started); }));
    EXPECT_EQ(seen.back().pos, 12) << "every chapter page is written before the compile";
    ui_test::SaveArtefact(ui_test::Render(d), "quillojar_during_build");

    Click(p.m_btnResult);  // stop
    EXPECT_NE(d.Session().Job(), JobState::Running);
    EXPECT_EQ(d.Session().Job(), JobState::Stopping);
    EXPECT_EQ(U(d.GetDlgItemText(IDC_VIEW_RESULT)), "中断(&C)");
    const std::size_t calls = ui.DesktopCalls().size();
    Click(p.m_btnResult);  // still stopping: nothing opens
    EXPECT_EQ(ui.DesktopCalls().size(), calls);
    EXPECT_EQ(d.Session().Job(), JobState::Stopping);
    // Neither the close request nor the exit button ends the window yet.
    ui.ExpectMessage([](const fw::MessageRequest& r) {
      EXPECT_EQ(U(r.caption), "警告!现在不能关闭程序");
      return fw::IDOK;
    });
    d.close();
    Click(p.m_btnExit);
    EXPECT_FALSE(d.IsEnded());
    EXPECT_TRUE(ui.AllTaken());
    // Another job cannot start while the worker runs, whatever calls the handler.
    d.OnBuildTxt();
    d.OnTidyProject();

    qt_test::WriteAll(release, "");
    ASSERT_TRUE(Pump(d, seen, [&] { return !d.IsWorkerRunning(); }));
    const std::string last = seen.back().line;
    EXPECT_EQ(last.rfind("用户中断!生成文件保存在:[", 0), 0u) << last;
    EXPECT_NE(last.find("已完成1个文件,加入12文本文件"), std::string::npos) << last;
    EXPECT_EQ(seen.back().pos, 13) << "the stop was looked at before the compile";
    EXPECT_EQ(U(d.GetDlgItemText(IDC_VIEW_RESULT)), "查看成果");
    EXPECT_NE(d.Session().Job(), JobState::Stopping);
    // No job finished since start-up: 1020 opens nothing, and says so.
    ui.ExpectMessage(fw::IDOK);
    Click(p.m_btnResult);
    EXPECT_TRUE(ui.AllTaken());
    EXPECT_EQ(ui.DesktopCalls().size(), calls);
    d.close();
    EXPECT_TRUE(d.IsEnded());
  });
}

TEST_F(BuildJobsTest, JobWithoutEndRecordStillEnds) {
  struct Case {
    int phoneType;
    const char* line;
  } cases[] = {{5, "错误! 所选手机类型没有JAR阅读程序,没有生成电子书"}, {17, "错误! 所选手机类型没有JAR阅读程序,没有生成电子书"}};
  Run([&](CQuilloJarDlg& d) {
    auto p = Peer(d);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.phoneType);
      d.Project().Settings().PhoneType = c.phoneType;
      const std::vector<Seen> seen = RunJob(d, ID_BUILD_JAR);
      EXPECT_EQ(seen.back().line, c.line);
      EXPECT_NE(d.Session().Job(), JobState::Running);
      EXPECT_EQ(U(d.GetDlgItemText(IDC_VIEW_RESULT)), "查看成果");
      EXPECT_TRUE(p.m_btnExit->isEnabled());
    }
    // The error texts of the engine's codes 17 and 18.
    d.Project().Settings().PhoneType = 0;
    SetJarTemplateSource([](int) { return std::string_view(); });
    const std::vector<Seen> seen = RunJob(d, ID_BUILD_JAR);
    EXPECT_EQ(seen.back().line.rfind("错误! 错误码:18 找不到阅读程序模板(资源29001)", 0), 0u) << seen.back().line;
    SetJarTemplateSource(&FindBinResource);
    // The output folder cannot be made: a file stands where it goes.
    d.Project().Settings().SaveFlag = 3;
    d.Project().Settings().SavePath = home.Join("blocked") + "/out";
    qt_test::WriteAll(home.Join("blocked"), "a file");
    const std::vector<Seen> blocked = RunJob(d, ID_BUILD_TXT);
    EXPECT_EQ(blocked.back().line.rfind("错误! 错误码:17 无法创建输出文件或目录[", 0), 0u) << blocked.back().line;
    EXPECT_EQ(blocked.back().line.substr(blocked.back().line.rfind(']') + 1), U(home.Join("blocked")) + " 是一个文件，不是目录。")
        << blocked.back().line;
    d.close();
    EXPECT_TRUE(d.IsEnded());
  });
}

// Jobs that fail end as failures, with why: a CHM build whose compiler fails gives its
// error code, the book's path and the compiler's reason; a tidy job whose backup folder is
// a planted link names the link. No sound, 1020 opens no result of theirs, and the tidy
// job's project is not reopened.
TEST_F(BuildJobsTest, FailedJobsShowWhy) {
  qt_test::ScopedEnv env("QUILLO_CHM_COMPILER",
                         plat::fs::OsPath(FakeCompiler("echo 'Writing CHM ../novel.chm'; echo 'Error: disk full' >&2; exit 2")));
  plat::fs::MakeDirs(home.Join("novel_files"));
  plat::fs::MakeDirs(home.Join("elsewhere"));
  ASSERT_EQ(::symlink(plat::fs::OsPath(home.Join("elsewhere")).c_str(), plat::fs::OsPath(home.Join("novel_files/bak")).c_str()), 0);
  Run([&](CQuilloJarDlg& d) {
    auto p = Peer(d);
    const std::size_t calls = ui.DesktopCalls().size();
    const std::vector<Seen> chm = RunJob(d, ID_BUILD_CHM);
    ASSERT_FALSE(chm.empty());
    EXPECT_EQ(chm.back().line, "错误! 错误码:19 CHM电子书编译失败[" + U(home.Join("chm/novel.chm")) + "]CHM编译器 " +
                                   U(home.Join("fake-chm-compiler")) +
                                   " 出错,退出码2。 输出: Writing CHM ../novel.chm / Error: disk full");
    EXPECT_EQ(ui.DesktopCalls().size(), calls) << "no sound";
    EXPECT_EQ(U(d.GetDlgItemText(IDC_VIEW_RESULT)), "查看成果");
    EXPECT_TRUE(p.m_btnExit->isEnabled());
    EXPECT_EQ(d.Session().Job(), JobState::Idle);
    EXPECT_TRUE(d.Session().LastOutputFile().empty());
    ui_test::SaveArtefact(ui_test::Render(d), "quillojar_chm_compile_failed");
    // No job has finished: the result button says so, and opens nothing.
    ui.ExpectMessage([](const fw::MessageRequest& r) {
      EXPECT_NE(U(r.text).find("没有可以查看的成果"), std::string::npos) << U(r.text);
      return fw::IDOK;
    });
    Click(p.m_btnResult);
    EXPECT_TRUE(ui.AllTaken());
    EXPECT_EQ(ui.DesktopCalls().size(), calls) << "no result to open";

    const std::vector<Seen> tidy = RunJob(d, ID_TIDY_PROJECT);
    ASSERT_FALSE(tidy.empty());
    EXPECT_EQ(tidy.back().line, "错误! 错误码:17 无法创建输出文件或目录[" + U(home.Join("novel_files")) + "]" +
                                    U(home.Join("novel_files/bak")) + " 是一个链接，不会写入");
    EXPECT_EQ(d.Project().Record(0)->LockFlags, 0) << "the project as it was";
    EXPECT_TRUE(plat::fs::ListDir(home.Join("elsewhere"))->empty());
    EXPECT_EQ(ui.DesktopCalls().size(), calls);
    d.close();
    EXPECT_TRUE(d.IsEnded());
  });
}

// The result button says why it opens nothing, naming the result: the desktop's opener
// failed (no file manager: xdg-open ends with status 3), or the result was removed since.
TEST_F(BuildJobsTest, TheResultButtonSaysWhyItOpensNothing) {
  const std::string bin = home.Join("bin");
  ASSERT_TRUE(plat::fs::MakeDirs(bin));
  qt_test::WriteAll(bin + "/xdg-open", "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
  ASSERT_EQ(::chmod(plat::fs::OsPath(bin + "/xdg-open").c_str(), 0700), 0);
  Run([&](CQuilloJarDlg& d) {
    auto p = Peer(d);
    RunJob(d, ID_BUILD_TXT);
    const std::string result = d.Session().ResultToOpen();
    ASSERT_TRUE(plat::fs::IsRegularFile(result)) << U(result);
    const std::size_t calls = ui.DesktopCalls().size();
    {
      // The real desktop, with the test's opener first on PATH.
      qt_test::ScopedEnv path("PATH", plat::fs::OsPath(bin) + ":" + std::getenv("PATH"));
      fw::IDesktop* scripted = fw::SetDesktop(nullptr);
      ui.ExpectMessage([&](const fw::MessageRequest& r) {
        EXPECT_NE(U(r.text).find("无法打开生成的成果:\n" + U(result) + "\n"), std::string::npos) << U(r.text);
        EXPECT_NE(U(r.text).find("退出码3"), std::string::npos) << U(r.text);
        return fw::IDOK;
      });
      Click(p.m_btnResult);
      EXPECT_TRUE(ui_test::WaitUntil([&] { return ui.AllTaken(); })) << "the opener's failure was never said";
      fw::SetDesktop(scripted);
    }
    ASSERT_TRUE(plat::fs::RemoveFile(result));
    ui.ExpectMessage([&](const fw::MessageRequest& r) {
      EXPECT_EQ(U(r.text), "找不到生成的成果:\n" + U(result) + "\n它已被移动或删除。");
      return fw::IDOK;
    });
    Click(p.m_btnResult);
    EXPECT_TRUE(ui.AllTaken());
    EXPECT_EQ(ui.DesktopCalls().size(), calls) << "nothing opened";
    d.close();
  });
}

TEST_F(BuildJobsTest, CommandsRefused) {
  Run([&](CQuilloJarDlg& d) {
    const std::string before = qt_test::ReadAll(project);
    // Tidying a read-only project would rewrite it and delete chapter files.
    d.Project().SetReadOnly(1);
    ui.ExpectMessage(fw::IDOK);
    d.OnTidyProject();
    EXPECT_TRUE(ui.AllTaken());
    EXPECT_FALSE(d.IsWorkerRunning());
    d.Project().SetReadOnly(0);
    // Cancelling the settings dialog starts nothing and saves nothing.
    ui.ExpectDialog([](fw::CDialog& settings) { settings.EndDialog(fw::IDCANCEL); });
    d.OnBuildJar();
    EXPECT_FALSE(d.IsWorkerRunning());
    // A save that fails stops the command with its reason: the old file is not built.
    d.Project().Settings().ProjectPath = home.Join("gone/novel.proj");
    ExpectSettingsOk();
    ui.ExpectMessage(fw::IDOK);
    d.OnBuildTxt();
    EXPECT_TRUE(ui.AllTaken());
    EXPECT_FALSE(d.IsWorkerRunning());
    EXPECT_TRUE(d.GetDlgItemText(IDC_JOB_STATUS).empty());
    EXPECT_EQ(qt_test::ReadAll(project), before);
    // The build commands need chapters.
    d.Project().Settings().ProjectPath = project;
    ClearChapterRows(d);
    d.OnBuildChm();
    EXPECT_FALSE(d.IsWorkerRunning());
    d.close();
  });
}

// Ctrl+F4 during a job in a compiler that would outlast the window's wait: the stop is
// requested, the compiler ended with the job, and the worker joined when the window goes.
TEST_F(BuildJobsTest, WindowClosedUnderARunningJob) {
  const std::string started = home.Join("compiler-started"), release = home.Join("compiler-release");
  qt_test::ScopedEnv env("QUILLO_CHM_COMPILER", SlowCompiler(started, release));
  std::stop_token flag;
  {
    CQuilloJarDlg dlg(program);
    dlg.SetCommandLineProject(project);
    ui.ExpectDialog([&](fw::CDialog&) {
      ExpectSettingsOk();
      dlg.OnCommand(ID_BUILD_CHM);
      flag = Peer(dlg).m_buildHost.Run().stop;
      std::vector<Seen> seen;
      ASSERT_TRUE(Pump(dlg, seen, [&] { return plat::fs::Exists(started); }));
      dlg.OnCommand(ID_FILE_EXIT);  // Ctrl+F4
      EXPECT_TRUE(dlg.IsEnded());
    });
    dlg.DoModal();
    EXPECT_TRUE(flag.stop_requested());
    EXPECT_FALSE(dlg.IsWorkerRunning()) << "the stop ends the compiler within the window's wait";
    EXPECT_FALSE(plat::fs::Exists(release));
  }  // the window joins the (ended) worker
}

}  // namespace

namespace {

// The window opens the text view on the selected row (the project is then modified) and
// the About box from its system menu and its help menu.
TEST_F(BuildJobsTest, TextViewAndAboutFromTheWindow) {
  Run([&](CQuilloJarDlg& d) {
    auto p = Peer(d);
    p.m_list->SelectRow(2, true);
    d.UpdateButtons();
    EXPECT_FALSE(d.Project().IsModified());
    ui.ExpectDialog([&](fw::CDialog& view) {
      EXPECT_EQ(U(view.GetWindowText()), "查看文本 - 第3章");
      EXPECT_NE(U(view.GetDlgItemText(1004)).find("第3章"), std::string::npos);
      view.EndDialog(fw::IDCANCEL);
    });
    Click(p.m_btnView);
    EXPECT_TRUE(ui.AllTaken());
    EXPECT_TRUE(d.Project().IsModified());
    for (int command : {IDM_ABOUTBOX, ID_APP_ABOUT}) {
      if (command == IDM_ABOUTBOX) ui.ExpectPopup([](QMenu&) { return IDM_ABOUTBOX; });
      ui.ExpectDialog([&](fw::CDialog& about) {
        EXPECT_EQ(U(about.GetWindowText()), "关于Quillo Jar V1.00");
        about.EndDialog(fw::IDOK);
      });
      if (command == IDM_ABOUTBOX)
        d.ShowSystemMenu(QPoint(0, 0));
      else
        d.OnCommand(command);
      EXPECT_TRUE(ui.AllTaken()) << command;
    }
    d.OnCommand(ID_FILE_EXIT);
  });
}

}  // namespace
