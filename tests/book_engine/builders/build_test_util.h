// Shared pieces of the build job tests: a recording receiver, a project on disk, a job run
// under a file-size limit, and a ZIP archive read back by Python's zipfile.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "book_engine/builders/build_job.h"
#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/builders/jobs/build_jobs.h"
#include "book_engine/project_files/project_file.h"
#include "platform/process/process.h"
#include "tests/support/test_support.h"

namespace build_test {
using namespace book;

// Keeps every record; onRecord (when set) runs after each one, e.g. to request the stop.
class RecordingSink : public IBuildProgressSink {
 public:
  void OnBuildProgress(const BuildProgress& r) override {
    records.push_back(r);
    if (onRecord) onRecord(r);
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<int> Codes() const {
    std::vector<int> out;
    for (const auto& r : records) out.push_back(r.Code);
    return out;
  }
  std::vector<BuildProgress> records;
  std::vector<std::string> messages;
  std::function<void(const BuildProgress&)> onRecord;
};

// Runs the job of that kind on a copy of s through the job runner, as the window and the
// command line do (the final message included).
inline int RunJob(BuildJobKind kind, const CBookSettings& s, IBuildProgressSink* sink, std::stop_source stop = {},
                  unsigned threads = 0) {
  BuildParams params;
  params.Sink = sink;
  params.Settings = s;
  params.Stop = std::move(stop);
  params.Threads = threads;
  return RunBuildJob(kind, params);
}

// Builds a JAR book with this module (and the template source the test gave it) alone,
// without the runner: what it throws comes out.
inline int BuildJar(CJarBuilder& module, CBookSettings& s, IBuildProgressSink* sink, std::stop_source stop = {}) {
  BuildReporter rep(sink, std::move(stop));
  return module.BuildJarBook(s, rep);
}

inline ChapterItem Chapter(const std::string& title, const std::string& file, int type = 0, int lock = 0) {
  ChapterItem c;
  c.Title = title;
  c.FileName = file;
  c.FileType = static_cast<std::uint8_t>(type);
  c.LockFlags = static_cast<std::uint8_t>(lock);
  return c;
}

// Writes the binary project file; its ProjectPath is set to path.
inline CBookSettings WriteProject(const std::string& path, CBookSettings s, const ChapterList& chapters) {
  s.ProjectPath = path;
  EXPECT_EQ(CProjectFile().WriteProject(path, s, chapters), 1);
  return s;
}

// What a job did in a process of its own: its result and its records.
struct LimitedRun {
  int result = -1;
  std::vector<BuildProgress> records;
};

// Runs job in a child process whose files may not grow past limit bytes (RLIMIT_FSIZE, with
// SIGXFSZ ignored as the programs ignore it): a full disk's stand-in that the test's own
// process never meets. The job reports to the sink it is given; its result and records come
// back through a pipe. Fails the test when the child dies.
inline LimitedRun RunUnderFileSizeLimit(rlim_t limit, const std::function<int(IBuildProgressSink&)>& job) {
  LimitedRun run;
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &limited);
    RecordingSink sink;
    const int result = job(sink);
    // Each record as a line of its numbers and text lengths, then the texts' bytes.
    std::string report = std::to_string(result) + "\n";
    for (const BuildProgress& r : sink.records) {
      char head[96];
      std::snprintf(head, sizeof head, "%d %d %d %zu %zu\n", r.Code, r.Value1, r.Value2, r.Text1.size(), r.Text2.size());
      report += head + r.Text1 + r.Text2;
    }
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the limited job died (status " << status << ")";
    return run;
  }
  std::size_t at = report.find('\n');
  if (at == std::string::npos) return run;
  run.result = std::stoi(report.substr(0, at));
  for (++at; at < report.size();) {
    const std::size_t end = report.find('\n', at);
    if (end == std::string::npos) break;
    BuildProgress r;
    std::size_t text1 = 0, text2 = 0;
    if (std::sscanf(report.c_str() + at, "%d %d %d %zu %zu", &r.Code, &r.Value1, &r.Value2, &text1, &text2) != 5 ||
        end + 1 + text1 + text2 > report.size())
      break;
    r.Text1 = report.substr(end + 1, text1);
    r.Text2 = report.substr(end + 1 + text1, text2);
    run.records.push_back(r);
    at = end + 1 + text1 + text2;
  }
  return run;
}

struct ZipItem {
  std::string rawName;      // the stored name bytes (GBK)
  std::string unicodePath;  // the UTF-8 name of the Unicode Path extra field, or empty
  std::string data;
};

// Reads the archive with Python's zipfile (run with an argv, no shell).
inline std::vector<ZipItem> ReadZipWithPython(const std::string& path) {
  static const char* script = R"(import sys, zipfile, struct
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        raw = i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
        up = b''
        e = i.extra
        while len(e) >= 4:
            tag, n = struct.unpack('<HH', e[:4])
            if tag == 0x7075: up = e[9:4 + n]
            e = e[4 + n:]
        print(raw.hex(), up.hex(), z.read(i).hex(), sep='\t')
)";
  // Debian's python3 (the one the project's packages install) when it is there.
  const std::string python = plat::fs::IsFile("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  auto r = plat::process::Run({python, "-c", script, plat::fs::OsPath(path)}, {"", 64u << 20});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::vector<ZipItem> items;
  auto unhex = [](const std::string& h) {
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
  };
  std::size_t p = 0;
  while (p < r.output.size()) {
    std::size_t e = r.output.find('\n', p);
    if (e == std::string::npos) e = r.output.size();
    std::string line = r.output.substr(p, e - p);
    p = e + 1;
    std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    items.push_back({unhex(line.substr(0, t1)), unhex(line.substr(t1 + 1, t2 - t1 - 1)), unhex(line.substr(t2 + 1))});
  }
  return items;
}

// Reads a blob back the way DataInputStream.readUTF does: two length bytes, then the bytes;
// a length that runs past the blob's end fails the test.
inline std::vector<std::string> ReadUtfStrings(const std::string& blob) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < blob.size()) {
    if (p + 2 > blob.size()) {
      ADD_FAILURE() << "a string's length is cut short at byte " << p << " of " << blob.size();
      break;
    }
    std::size_t n = (static_cast<unsigned char>(blob[p]) << 8) | static_cast<unsigned char>(blob[p + 1]);
    if (p + 2 + n > blob.size()) {
      ADD_FAILURE() << "the string at byte " << p << " (" << n << " bytes) runs past the blob's " << blob.size();
      break;
    }
    out.push_back(blob.substr(p + 2, n));
    p += 2 + n;
  }
  return out;
}

}  // namespace build_test
