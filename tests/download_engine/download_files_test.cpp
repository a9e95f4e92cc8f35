// What the engine does with the files beside its target: a link (symbolic or hard) or a
// non-regular file planted as the part file, its meta file or the target is never written
// through; a full disk is a failed write; a resumed part file continues only the version it
// started with, and one whose record is lost starts again; a size bound stops an endless
// answer; lengths that disagree and a broken first chunk leave nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"
#include "tests/download_engine/engine_fixture.h"
#include "tests/download_engine/loopback_peer.h"
#include "tests/support/test_support.h"

namespace dl_test {
namespace {

using qt_test::ReadAll;
using qt_test::WriteAll;

std::string Body(std::size_t n, char seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  return s;
}

std::string Answer(const std::string& body, const std::string& extra = "") {
  return HttpAnswer("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n" + extra, body);
}

class PlantedFileTest : public EngineTest {};

// Links and special files planted where the engine writes: the victim keeps its bytes, the
// call fails with a clear result or replaces the link itself, and never reports a file it
// did not write.
TEST_F(PlantedFileTest, LinksAreNeverWrittenThrough) {
  const std::string body = Body(3000, 1);
  LoopbackPeer peer([&](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(Answer(body));
  });
  const std::string victim = dir_.Join("victim.txt");
  struct Case {
    const char* name;
    std::function<void()> plant;
    int result;
  } cases[] = {
      {"part file is a link", [&] { ASSERT_EQ(::symlink(victim.c_str(), part_.c_str()), 0); },
       dl::kDownloadCannotOpenFile},
      {"part file is a dangling link", [&] { ASSERT_EQ(::symlink(dir_.Join("none").c_str(), part_.c_str()), 0); },
       dl::kDownloadCannotOpenFile},
      {"part file is a pipe", [&] { ASSERT_EQ(::mkfifo(part_.c_str(), 0600), 0); }, dl::kDownloadCannotOpenFile},
      {"meta file is a link", [&] { ASSERT_EQ(::symlink(victim.c_str(), (part_ + ".meta").c_str()), 0); },
       dl::kDownloadCannotOpenFile},
      {"target is a link", [&] { ASSERT_EQ(::symlink(victim.c_str(), target_.c_str()), 0); }, dl::kDownloadDone},
      // Hard links: the no-follow open cannot tell them from the file they name.
      {"part file is a hard link", [&] { ASSERT_EQ(::link(victim.c_str(), part_.c_str()), 0); },
       dl::kDownloadCannotOpenFile},
      {"part file is a hard link, with its record",
       [&] {
         ASSERT_EQ(::link(victim.c_str(), part_.c_str()), 0);
         WriteAll(part_ + ".meta", "-1\n\n");
       },
       dl::kDownloadCannotOpenFile},
      {"meta file is a hard link", [&] { ASSERT_EQ(::link(victim.c_str(), (part_ + ".meta").c_str()), 0); },
       dl::kDownloadCannotOpenFile},
      // The finished part file takes the name: the other name keeps the old bytes.
      {"target is a hard link", [&] { ASSERT_EQ(::link(victim.c_str(), target_.c_str()), 0); }, dl::kDownloadDone},
  };
  const std::string own = "the user's own file";
  for (const auto& c : cases) {
    WriteAll(victim, own);
    c.plant();
    sink_.records.clear();
    EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), c.result) << c.name;
    EXPECT_EQ(ReadAll(victim), own) << c.name;
    if (c.result == dl::kDownloadDone) {
      EXPECT_FALSE(plat::fs::IsLink(target_)) << c.name;
      EXPECT_TRUE(ReadAll(target_) == body) << c.name;
      EXPECT_FALSE(plat::fs::Exists(part_)) << c.name;
      EXPECT_FALSE(plat::fs::Exists(part_ + ".meta")) << c.name;
    } else {
      // No target, or the planted one as it was.
      EXPECT_TRUE(!plat::fs::Exists(target_) || ReadAll(target_) == own) << c.name;
      EXPECT_FALSE(engine_.Error().empty()) << c.name;
    }
    for (const std::string& p : {target_, part_, part_ + ".meta"}) ::unlink(p.c_str());
  }
}

// A disk that takes no more, whether it stops the record of the answer or the body: the
// file cannot be written (204), which is not the refusal of a planted link (203). The old
// target keeps its bytes, and a part file stays only with what reached it.
TEST_F(PlantedFileTest, AFullDiskIsAWriteFailure) {
  const std::string body = Body(30000, 7);
  LoopbackPeer peer([&](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(Answer(body, "ETag: \"a-validator-the-record-keeps\"\r\n"));
  });
  const struct {
    const char* name;
    unsigned long long limit;
  } cases[] = {
      {"the record cannot be written", 0},
      {"the body cannot be written", 1000},  // the record fits
  };
  const std::string old = "the chapter as it was";
  WriteAll(target_, old);
  for (const auto& c : cases) {
    int result = -1;
    {
      qt_test::ScopedFileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.Set()) << c.name;
      result = Fetch(Url(peer.Port(), "/a"), 1);
    }
    EXPECT_EQ(result, dl::kDownloadCannotWriteFile) << c.name << ": " << engine_.Error();
    EXPECT_EQ(ReadAll(target_), old) << c.name;
    if (plat::fs::Exists(part_)) {
      const std::string part = ReadAll(part_);
      EXPECT_FALSE(part.empty()) << c.name << ": an empty part file stays";
      EXPECT_EQ(part, body.substr(0, part.size())) << c.name;
    }
  }
}

// A folder kept with hard-linked snapshots ("cp -al"): every chapter there has a second
// name. A revised chapter replaces the folder's file; the snapshot keeps the old text and
// its time, and nothing is left beside the new file.
TEST_F(PlantedFileTest, ARevisedChapterWithASnapshotNameReplacesOnlyItsOwnName) {
  const std::string snapshot = dir_.Join("snapshot");
  ASSERT_TRUE(plat::fs::MakeDir(snapshot));
  const std::string old = "the chapter as it was", kept = snapshot + "/chapter.htm";
  WriteAll(target_, old);
  ASSERT_TRUE(plat::fs::SetModTime(target_, 1000000000));
  ASSERT_EQ(::link(target_.c_str(), kept.c_str()), 0);
  const std::string revised = Body(5000, 6);
  LoopbackPeer peer([&](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(Answer(revised, "Last-Modified: Tue, 15 Jun 2004 10:20:30 GMT\r\n"));
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone) << engine_.Error();
  EXPECT_TRUE(ReadAll(target_) == revised);
  EXPECT_EQ(plat::fs::ModTime(target_).value_or(0), 1087294830);
  EXPECT_EQ(ReadAll(kept), old);
  EXPECT_EQ(plat::fs::ModTime(kept).value_or(0), 1000000000);
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u) << "the snapshot's file is no longer shared with the folder";
  EXPECT_FALSE(plat::fs::Exists(part_));
  EXPECT_FALSE(plat::fs::Exists(part_ + ".meta"));
}

// The first run's answer is recorded beside the part file; the second run sends its
// validator as If-Range and keeps the part file only for the same version. A part file
// whose record is lost between the runs cannot be checked: it is fetched again from 0.
TEST_F(PlantedFileTest, AResumeContinuesOnlyTheSameVersion) {
  const std::string v1 = Body(100, 1), v2 = Body(100, 2);
  struct Case {
    const char* name;
    std::string second;   // the answer to the range request
    std::string want;     // the target afterwards
    bool loseRecord = false;
  } cases[] = {
      {"same version: its rest", 
       HttpAnswer("206 Partial Content", "ETag: \"v1\"\r\nContent-Range: bytes 50-99/100\r\nContent-Length: 50\r\n",
                  v1.substr(50)),
       v1},
      {"another version, whole: from 0", Answer(v2, "ETag: \"v2\"\r\n"), v2},
      // A server that ignores If-Range and answers with another version's rest (another
      // total or another tag): the file is fetched again from 0.
      {"another total",
       HttpAnswer("206 Partial Content", "ETag: \"v1\"\r\nContent-Range: bytes 50-79/80\r\nContent-Length: 30\r\n",
                  v2.substr(50, 30)),
       v2},
      {"another tag",
       HttpAnswer("206 Partial Content", "ETag: \"v2\"\r\nContent-Range: bytes 50-99/100\r\nContent-Length: 50\r\n",
                  v2.substr(50)),
       v2},
      {"record lost: from 0, whatever the range answer",
       HttpAnswer("206 Partial Content", "ETag: \"v1\"\r\nContent-Range: bytes 50-79/80\r\nContent-Length: 30\r\n",
                  v2.substr(50, 30)),
       v2, true},
  };
  for (const auto& c : cases) {
    // The first run breaks off after 50 bytes and leaves the part file with its record.
    LoopbackPeer first([&](PeerConn& conn, int) {
      conn.ReadRequest();
      conn.Send(HttpAnswer("200 OK", "ETag: \"v1\"\r\nContent-Length: 100\r\n", v1.substr(0, 50)));
    });
    engine_.RetryMode = 0;
    EXPECT_EQ(Fetch(Url(first.Port(), "/a")), dl::kDownloadBodyStopped) << c.name;
    ASSERT_EQ(ReadAll(part_), v1.substr(0, 50)) << c.name;
    ASSERT_TRUE(plat::fs::IsRegularFile(part_ + ".meta")) << c.name;
    if (c.loseRecord) {
      ASSERT_TRUE(plat::fs::RemoveFile(part_ + ".meta"));
    }

    // A new engine, as a later run would have.
    dl::CDownloadEngine later;
    Prepare(later);
    LoopbackPeer second([&](PeerConn& conn, int) {
      const std::string request = conn.ReadRequest();
      conn.Send(dl::HasHeaderField(request, "range") ? c.second : Answer(v2, "ETag: \"v2\"\r\n"));
    });
    EXPECT_EQ(later.Download(Request(Url(second.Port(), "/a"))), dl::kDownloadDone) << c.name;
    EXPECT_EQ(ReadAll(target_), c.want) << c.name;
    const auto requests = second.Requests();
    ASSERT_FALSE(requests.empty());
    if (c.loseRecord) {
      EXPECT_FALSE(dl::HasHeaderField(requests[0], "range")) << c.name;
    } else {
      EXPECT_EQ(dl::GetHeaderValue(requests[0], "range"), "bytes=50-") << c.name;
      EXPECT_EQ(dl::GetHeaderValue(requests[0], "if-range"), "\"v1\"") << c.name;
    }
    EXPECT_FALSE(plat::fs::Exists(part_)) << c.name;
    EXPECT_FALSE(plat::fs::Exists(part_ + ".meta")) << c.name << ": removed with the part file";
    ::unlink(target_.c_str());
  }
}

// A bound on the file: a promised length beyond it is refused before any byte is written;
// an endless answer stops at it. Neither leaves a part file.
TEST_F(PlantedFileTest, ASizeBoundStopsTheDownloadWithItsOwnResult) {
  const std::string big = Body(20000, 3);
  for (const bool sized : {true, false}) {
    LoopbackPeer peer([&](PeerConn& c, int) {
      c.ReadRequest();
      if (sized) c.Send(Answer(big));
      else c.Send("HTTP/1.1 200 OK\r\n\r\n" + big);  // until the connection closes
    });
    maxBytes_ = 10000;
    EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadTooLarge) << sized;
    EXPECT_FALSE(plat::fs::Exists(target_));
    EXPECT_FALSE(plat::fs::Exists(part_));
    EXPECT_FALSE(plat::fs::Exists(part_ + ".meta"));
    EXPECT_EQ(peer.Connections(), 1) << "no retry of a file that is too large";
  }
  LoopbackPeer small([&](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(Answer(big.substr(0, 10000)));
  });
  EXPECT_EQ(Fetch(Url(small.Port(), "/a")), dl::kDownloadDone) << "a file of exactly the bound is taken";
}

// Answers whose body cannot be trusted fail, and an empty part file does not stay.
TEST_F(PlantedFileTest, MalformedAnswersLeaveNoPartFile) {
  struct Case {
    const char* name;
    std::string answer;
  } cases[] = {
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 100\r\n\r\n" + Body(100, 4)},
      {"a list of two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5, 100\r\n\r\n" + Body(100, 4)},
      {"a bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"},
  };
  for (const auto& c : cases) {
    LoopbackPeer peer([&](PeerConn& conn, int) {
      conn.ReadRequest();
      conn.Send(c.answer);
    });
    engine_.RetryMode = 0;
    EXPECT_NE(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone) << c.name;
    EXPECT_FALSE(plat::fs::Exists(target_)) << c.name;
    EXPECT_FALSE(plat::fs::Exists(part_)) << c.name;
    EXPECT_FALSE(plat::fs::Exists(part_ + ".meta")) << c.name;
  }
  // The same length twice is one length.
  const std::string body = Body(100, 5);
  LoopbackPeer same([&](PeerConn& conn, int) {
    conn.ReadRequest();
    conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nContent-Length: 100\r\n\r\n" + body);
  });
  EXPECT_EQ(Fetch(Url(same.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), body);
}

}  // namespace
}  // namespace dl_test
