#include <gtest/gtest.h>

#include "platform/process/process.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stop_token>
#include <thread>
#include "tests/support/test_support.h"

TEST(ProcessRun, WorkingFolderOutputAndExitStatus) {
  qt_test::TestHome home;
  const std::string before = plat::fs::CurrentDir();
  plat::process::RunOptions options;
  options.workingDir = plat::fs::OsPath(home.Path());
  auto r = plat::process::Run({"/bin/sh", "-c", "pwd; echo to-stderr >&2; exit 7"}, options);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(r.output, options.workingDir + "\nto-stderr\n");
  EXPECT_EQ(plat::fs::CurrentDir(), before);  // the caller's folder never changes

  // Output beyond the bound is read and dropped; the child is not blocked by a full pipe.
  options.maxOutput = 10;
  r = plat::process::Run({"/bin/sh", "-c", "head -c 1000000 /dev/zero; exit 0"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output.size(), 10u);

  // A missing program or working folder: not started.
  EXPECT_FALSE(plat::process::Run({home.Join("none")}, {}).started);
  options.workingDir = plat::fs::OsPath(home.Join("none"));
  EXPECT_FALSE(plat::process::Run({"/bin/true"}, options).started);
  EXPECT_FALSE(plat::process::Run({}, {}).started);
}

// A stop or a time-out ends the program and everything it started (its own process group)
// within seconds, also a program that ignores SIGTERM; an unwatched run is waited for.
// The stop comes once the program has told its child's pid; a time-out that came before it
// did (a busy machine, a slow shell) proves nothing about the child and is tried again with a
// longer one.
TEST(ProcessRun, StopAndTimeOutEndTheWholeGroup) {
  using namespace std::chrono_literals;
  qt_test::TestHome home;
  const std::string pidFile = plat::fs::OsPath(home.Join("child.pid"));
  struct Case {
    const char* name;
    const char* script;  // $1: where the child's pid goes
    bool stop;           // by a requested stop (else by the time-out)
  } cases[] = {
      {"stopped", "sleep 60 & echo $! > \"$1\"; sleep 60", true},
      {"stopped, SIGTERM ignored", "trap '' TERM; sleep 60 & echo $! > \"$1\"; while :; do sleep 1; done", true},
      {"timed out", "sleep 60 & echo $! > \"$1\"; sleep 60", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::process::RunResult r;
    std::string pid;
    std::chrono::steady_clock::duration late{};
    std::chrono::milliseconds timeout = 300ms;
    for (;; timeout *= 4) {
      plat::fs::RemoveFile(pidFile);
      std::stop_source run;
      plat::process::RunOptions options;
      std::chrono::steady_clock::time_point endAsked;
      std::thread stopper;
      if (c.stop) {
        options.stop = run.get_token();
        stopper = std::thread([&] {
          qt_test::WaitFor([&] { return !qt_test::FirstLine(pidFile).empty(); });
          endAsked = std::chrono::steady_clock::now();
          run.request_stop();  // also when the pid never came: the run must end either way
        });
      } else {
        options.timeout = timeout;
        endAsked = std::chrono::steady_clock::now() + timeout;
      }
      r = plat::process::Run({"/bin/sh", "-c", c.script, "sh", pidFile}, options);
      const auto returned = std::chrono::steady_clock::now();
      if (stopper.joinable()) stopper.join();
      late = returned - endAsked;
      pid = qt_test::FirstLine(pidFile);
      if (c.stop || !pid.empty() || timeout > 10s) break;
    }
    ASSERT_FALSE(pid.empty()) << "the program never wrote its child's pid to " << pidFile
                              << (c.stop ? " within 30 s" : " before its time-out");
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.stopped, c.stop);
    EXPECT_EQ(r.timedOut, !c.stop);
    EXPECT_LT(late, 10s) << "the run returned long after the stop or the time-out";
    EXPECT_GE(r.exitCode, 128) << "ended by a signal";
    // The program's child is gone too (or a zombie its new parent has yet to reap).
    EXPECT_TRUE(qt_test::WaitFor([&] { return qt_test::ProcessEnded(pid); }))
        << "the program's child (pid " << pid << ") still runs 30 s after the run returned";
  }
  // Watched, a program that ends by itself gives its status and output as before.
  std::stop_source run;
  plat::process::RunOptions options;
  options.stop = run.get_token();
  options.timeout = std::chrono::seconds(30);
  auto r = plat::process::Run({"/bin/sh", "-c", "echo done; exit 3"}, options);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.output, "done\n");
  EXPECT_FALSE(r.stopped || r.timedOut);
}

// A program that cannot be started says why (the system's error number); a long output can
// be kept by its end, where programs say why they failed.
TEST(ProcessRunStart, StartErrorAndOutputEnd) {
  qt_test::TestHome home;
  const struct {
    const char* name;
    std::vector<std::string> argv;
    int error;
  } cases[] = {
      {"missing", {plat::fs::OsPath(home.Join("none"))}, ENOENT},
      {"not on PATH", {"quillo-no-such-program"}, ENOENT},
      {"not executable", {plat::fs::OsPath(home.Join("plain"))}, EACCES},
  };
  qt_test::WriteAll(home.Join("plain"), "#!/bin/sh\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = plat::process::Run(c.argv, {});
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.startError, c.error);
  }
  plat::process::RunOptions options;
  options.maxOutput = 10;
  options.keepLast = true;
  auto r = plat::process::Run({"/bin/sh", "-c", "seq 1 100000"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "99\n100000\n");
}

// A program that ends while a child it started still holds its output open (a program left
// running in the background) ends the run with its own status and all it wrote, watched or
// not: the run does not wait for the output to close. The child runs on.
TEST(ProcessRun, EndsWithTheProgramNotWithItsOutput) {
  qt_test::TestHome home;
  const std::string pidFile = plat::fs::OsPath(home.Join("child.pid"));
  for (bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "unwatched");
    plat::fs::RemoveFile(pidFile);
    std::stop_source run;
    plat::process::RunOptions options;
    if (watched) {
      options.stop = run.get_token();
      options.timeout = std::chrono::hours(1);
      options.keepLast = true;
    }
    plat::process::RunResult r;
    std::atomic<bool> returned{false};
    std::thread runner([&] {
      r = plat::process::Run(
          {"/bin/sh", "-c", "sleep 1000 & echo $! > \"$1\"; echo first; printf 'last'; exit 3", "sh", pidFile},
          options);
      returned = true;
    });
    const bool inTime = qt_test::WaitFor([&] { return returned.load(); });
    const std::string pid = qt_test::FirstLine(pidFile);
    const bool childRuns = !pid.empty() && !qt_test::ProcessEnded(pid);
    // The child is ours to end, by its pid (also so that a run that still waits returns).
    if (!pid.empty()) ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
    run.request_stop();
    runner.join();
    ASSERT_TRUE(inTime) << "the run never returned while the program's child held its output";
    ASSERT_FALSE(pid.empty()) << "the program never wrote its child's pid to " << pidFile;
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "first\nlast");
    EXPECT_FALSE(r.stopped || r.timedOut);
    EXPECT_TRUE(childRuns) << "what the program left running is not ended by the run";
  }
}
