// The engine against a scripted HTTP peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <stop_token>

#include "download_engine/download_engine.h"
#include "download_engine/http_text.h"
#include "download_engine/part_file.h"
#include "tests/download_engine/engine_fixture.h"
#include "tests/download_engine/loopback_peer.h"
#include "tests/support/test_support.h"

namespace dl_test {
namespace {

using qt_test::ReadAll;
using qt_test::WriteAll;

// Runs whole downloads against a loopback HTTP peer whose handler reads each request and sends a
// scripted answer, often chosen by the connection index or the Range field. The tests then compare
// the result code, the target and part files, the requests the peer saw and the notifications in
// sink_. Body bytes go to part_ first and the finished file takes the place of target_, so which
// of the two exists tells where a call ended. Resuming, reconnecting after a broken body, retrying
// after a server error and following redirects are separate mechanisms, each told apart by its
// number of connections.
constexpr const char* kLastModified = "Tue, 15 Jun 2004 10:20:30 GMT";
// The same moment as kLastModified in seconds since 1970 UTC; the two constants must be changed
// together.
constexpr std::time_t kLastModifiedTime = 1087294830;

std::string Field(const std::string& request, const char* name) { return dl::GetHeaderValue(request, name); }

class DownloadHttpTest : public EngineTest {};

TEST_F(DownloadHttpTest, FetchesBodyIntoTargetWithServerTimeAndNotifications) {
  std::string body(25000, 'x');
  // A repeating alphabet instead of one letter, so that blocks written in the wrong order would
  // normally change the text and not only the length.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  LoopbackPeer peer([&](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 25000\r\nLast-Modified: " + std::string(kLastModified) + "\r\n",
                      body));
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/book/1.htm")), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), body);
  EXPECT_FALSE(plat::fs::Exists(part_));
  // The finished file takes its modification time from Last-Modified; the up-to-date check of a
  // later download can then compare against it.
  EXPECT_EQ(plat::fs::ModTime(target_).value_or(0), kLastModifiedTime);

  auto req = peer.Requests().at(0);
  EXPECT_EQ(req.substr(0, req.find("\r\n")), "GET /book/1.htm HTTP/1.1");
  EXPECT_EQ(Field(req, "host"), "www.test");
  EXPECT_EQ(Field(req, "connection"), "Close");
  EXPECT_FALSE(dl::HasHeaderField(req, "range"));
  EXPECT_FALSE(dl::HasHeaderField(req, "authorization"));

  auto codes = sink_.Codes();
  // Only the first seven codes have a fixed order. What follows includes progress records, whose
  // number depends on the pieces in which the body arrives.
  std::vector<int> head(codes.begin(), codes.begin() + 7);
  EXPECT_EQ(head, (std::vector<int>{2, 4, 3, 5, 6, 20, 10}));
  EXPECT_EQ(codes.back(), 0xFFFF);
  EXPECT_EQ(sink_.records.back().Value1, 0);
  auto done = sink_.Of(12).at(0);
  // Both values equal the body length at the end, while the progress records before it may not
  // exceed it.
  EXPECT_EQ(done.Value1, 25000);
  EXPECT_EQ(done.Value2, 25000);
  for (const auto& p : sink_.Of(11)) EXPECT_LE(p.Value2, 25000);
  EXPECT_EQ(sink_.Of(2).at(0).Value1, peer.Port());
  EXPECT_EQ(sink_.Of(6).at(0).Text1.substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(DownloadHttpTest, ResumesPartFileWithRange) {
  // Six bytes on disk, so the request must ask for "bytes=6-"; any other range gets a 400 and the
  // download fails.
  PlantPartFile("hello ");
  LoopbackPeer peer([](PeerConn& c, int) {
    std::string req = c.ReadRequest();
    if (Field(req, "range") == "bytes=6-") {
      c.Send(HttpAnswer("206 Partial Content", "Content-Length: 5\r\nContent-Range: bytes 6-10/11\r\n", "world"));
    } else {
      c.Send(HttpAnswer("400 Bad", "", ""));
    }
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), "hello world");
  // Tells a real continuation from a fresh download that happens to give the same text.
  EXPECT_TRUE(engine_.Appended());
}

// What the engine does with the answer to a range request for the bytes after "hello ".
struct RangeCase {
  const char* name;
  std::string firstAnswer;     // answer to the range request
  // One if the first answer can be used as it is, two if the engine has to drop the planted bytes
  // and ask again.
  int expectedConnections;
  // Looked at only when there was a second request, so its value does not matter for a case with
  // one connection.
  bool secondHasRange;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeAnswerTest : public DownloadHttpTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeAnswerTest, FileEndsWhole) {
  const RangeCase& rc = GetParam();
  // Capitals mark the planted bytes: if they were kept when the whole file is sent again, the
  // target would read "HELLO world" and the comparison would fail.
  PlantPartFile("HELLO ");
  LoopbackPeer peer([&](PeerConn& c, int index) {
    c.ReadRequest();
    // The scripted answer is given once; every later connection gets the complete file.
    if (index == 0) c.Send(rc.firstAnswer);
    else c.Send(HttpAnswer("200 OK", "Content-Length: 11\r\n", "hello world"));
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), "hello world");
  EXPECT_EQ(peer.Connections(), rc.expectedConnections);
  auto reqs = peer.Requests();
  EXPECT_EQ(Field(reqs.at(0), "range"), "bytes=6-");
  if (reqs.size() > 1) {
    EXPECT_EQ(dl::HasHeaderField(reqs[1], "range"), rc.secondHasRange);
  }
}

// The usable answer to "bytes=6-" of an 11-byte file would be 6-10/11. The cases give the whole
// file, a part starting at 4, a part that stops at 8, a 206 without Content-Range, and a 416. Only
// the whole file can be used at once; the others must lead to a second request without a range,
// since appending them would spoil the file. The names become part of the test names, so they must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeAnswerTest,
    ::testing::Values(
        RangeCase{"Whole200", HttpAnswer("200 OK", "Content-Length: 11\r\n", "hello world"), 1, false},
        RangeCase{"RangeStartsElsewhere",
                  HttpAnswer("206 Partial", "Content-Length: 5\r\nContent-Range: bytes 4-8/11\r\n", "o wor"), 2, false},
        RangeCase{"RangeEndsEarly",
                  HttpAnswer("206 Partial", "Content-Length: 3\r\nContent-Range: bytes 6-8/11\r\n", "wor"), 2, false},
        RangeCase{"NoContentRange", HttpAnswer("206 Partial", "Content-Length: 5\r\n", "world"), 2, false},
        RangeCase{"NotSatisfiable", HttpAnswer("416 Range Not Satisfiable", "Content-Length: 0\r\n", ""), 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadHttpTest, RepeatedRefusalOfRangeIsFinal) {
  PlantPartFile("HELLO ");
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("416 Range Not Satisfiable", "", ""));
  });
  EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadFailed);
  // One request with the range and one without it. A second 416 ends the call, otherwise the
  // engine would go round for ever with this server.
  EXPECT_EQ(peer.Connections(), 2);
  EXPECT_FALSE(plat::fs::Exists(part_)) << "the refused bytes are gone, and an empty part file does not stay";
}

TEST_F(DownloadHttpTest, NoResumeSendsNoRangeAndRewritesPartFile) {
  // Longer than the new body on purpose: if the file were overwritten without being cut, the tail
  // of the old text would remain after "new".
  WriteAll(part_, "old old old old");
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 3\r\n", "new"));
  });
  // The second argument switches resuming off, so the existing part file must neither lead to a
  // Range field nor survive in the result.
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a"), 1), dl::kDownloadDone);
  EXPECT_FALSE(dl::HasHeaderField(peer.Requests().at(0), "range"));
  EXPECT_EQ(ReadAll(target_), "new");
}

TEST_F(DownloadHttpTest, TargetUpToDateIsLeftAlone) {
  WriteAll(target_, "0123456789");
  // The target has the length the server announces and is one second newer than Last-Modified, so
  // there is nothing to fetch.
  ASSERT_TRUE(plat::fs::SetModTime(target_, kLastModifiedTime + 1));
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 10\r\nLast-Modified: " + std::string(kLastModified) + "\r\n",
                      "abcdefghij"));
  });
  EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadUpToDate);
  // Old and new text have the same length but different bytes, so a rewrite would show here.
  EXPECT_EQ(ReadAll(target_), "0123456789");
  EXPECT_FALSE(plat::fs::Exists(part_));
  // Without the resume flag the same answer is written.
  EXPECT_EQ(Fetch(Url(peer.Port(), "/a"), 1), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), "abcdefghij");
}

TEST_F(DownloadHttpTest, ReplacesExistingTarget) {
  WriteAll(target_, "an older chapter text");
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 3\r\n", "new"));
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a"), 1), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), "new");
}

TEST_F(DownloadHttpTest, TargetThatCannotBeReplacedKeepsBothFiles) {
  // A directory that is not empty cannot be replaced by renaming a file over it, which makes the
  // last step fail after a complete download.
  ASSERT_TRUE(plat::fs::MakeDirs(target_ + "/inside"));
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 3\r\n", "new"));
  });
  EXPECT_EQ(Fetch(Url(peer.Port(), "/a"), 1), dl::kDownloadCannotRename);
  EXPECT_TRUE(plat::fs::IsDir(target_ + "/inside"));
  // The finished body stays in the part file, so a failed rename does not cost the user the data.
  EXPECT_EQ(ReadAll(part_), "new");
}

TEST_F(DownloadHttpTest, PartFileHeldByAnotherWriterIsNotTouched) {
  PlantPartFile("held");
  dl::PartFile other;
  // A second PartFile keeps the same path open during the download. The server's answer is a good
  // one, so the failure can only come from opening the file.
  ASSERT_TRUE(other.Open(part_));
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 3\r\n", "new"));
  });
  EXPECT_EQ(Fetch(Url(peer.Port(), "/a"), 1), dl::kDownloadCannotOpenFile);
  // Released first, so that the check below reads the file without a competing holder.
  other.Close();
  EXPECT_EQ(ReadAll(part_), "held");
  EXPECT_FALSE(plat::fs::Exists(target_));
}

TEST_F(DownloadHttpTest, ChunkedBodyIsDecoded) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    // The Content-Length of 999 contradicts the chunks and must be ignored, or the engine would
    // wait for more bytes. The chunk extension after the semicolon and the trailer line after the
    // last chunk must not end up in the file.
    c.Send(HttpAnswer("200 OK", "Transfer-Encoding: chunked\r\nContent-Length: 999\r\n",
                      "5\r\nhello\r\n1;ext=1\r\n \r\n5\r\nworld\r\n0\r\nX-Trailer: 1\r\n\r\n"));
    // Keeps the connection open, so the end of the body has to be recognised from the zero-size
    // chunk and not from a close.
    c.WaitClosed();
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), "hello world");
}

// A broken chunk is a read error: the engine reconnects and resumes after what it wrote.
TEST_F(DownloadHttpTest, BrokenChunkLeadsToResume) {
  // Every case delivers the three bytes "abc" before it breaks, which is why the second request
  // must start at byte 3. The oversized number is 2 to the power 64: cut to 64 bits it would
  // become 0, look like the last chunk and pass off "abc" as the whole file.
  const char* broken[] = {
      "3\r\nabcXYZ",                               // data not followed by CR LF
      "3\r\nabc\r\nzz\r\n",                        // size that is not hexadecimal
      "3\r\nabc\r\n10000000000000000\r\n",         // size beyond 64 bits
      "3\r\nabc\r\n",                              // connection closes before the last chunk
  };
  for (const char* b : broken) {
    SCOPED_TRACE(b);
    // engine_ and the paths are shared by all rounds, so files left by the previous round would
    // change what the next one asks for.
    plat::fs::RemoveFile(part_);
    plat::fs::RemoveFile(target_);
    LoopbackPeer peer([&](PeerConn& c, int index) {
      std::string req = c.ReadRequest();
      if (index == 0) {
        c.Send(HttpAnswer("200 OK", "Transfer-Encoding: chunked\r\n", b));
      } else if (Field(req, "range") == "bytes=3-") {
        c.Send(HttpAnswer("206 Partial", "Content-Range: bytes 3-5/6\r\nContent-Length: 3\r\n", "def"));
      }
    });
    ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
    EXPECT_EQ(ReadAll(target_), "abcdef");
    EXPECT_EQ(peer.Connections(), 2);
  }
}

TEST_F(DownloadHttpTest, WritesNoMoreThanContentLength) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    // Sixteen bytes follow a header that announces five; the surplus must be cut off and must not
    // count as an error.
    c.Send(HttpAnswer("200 OK", "Content-Length: 5\r\n", "12345EXTRA BYTES"));
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), "12345");
}

TEST_F(DownloadHttpTest, BodyWithoutLengthEndsWhenServerCloses) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    // With neither a length nor chunks, the close of the connection is the only mark of the end,
    // and so it counts as success.
    c.Send(HttpAnswer("200 OK", "", "until the end"));
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), "until the end");
}

// A body without a length that stalls counts as broken: the engine reconnects and asks
// for the rest. (The fixture's receive time-out of seconds: the second answer must come
// within it even when a busy machine keeps the peer's thread waiting.)
TEST_F(DownloadHttpTest, StalledBodyWithoutLengthResumes) {
  LoopbackPeer peer([](PeerConn& c, int index) {
    std::string req = c.ReadRequest();
    if (index == 0) {
      c.Send(HttpAnswer("200 OK", "", "first "));
      // The difference from the previous test: the connection stays open and silent, so the
      // time-out ends the read and the body counts as incomplete.
      c.WaitClosed();
    } else if (Field(req, "range") == "bytes=6-") {
      // No Content-Length here, so the size has to come from Content-Range: 6-9 means four bytes,
      // "half", and "EXTRA" must be dropped.
      c.Send(HttpAnswer("206 Partial", "Content-Range: bytes 6-9/10\r\n", "halfEXTRA"));
    }
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), "first half");
  EXPECT_EQ(engine_.ReconnectsUsed(), 1);
}

TEST_F(DownloadHttpTest, StoppedBodyReconnectsSixTimesThenGivesUp) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    // Announces ten bytes and sends three on every connection, so no attempt can complete the
    // body.
    c.Send(HttpAnswer("200 OK", "Content-Length: 10\r\n", "abc"));
  });
  EXPECT_EQ(Fetch(Url(peer.Port(), "/a"), 1), dl::kDownloadBodyStopped);
  // The first connection plus six reconnects.
  EXPECT_EQ(peer.Connections(), 7);
  // Each new 200 answer starts the file again from the beginning; if the attempts were appended,
  // the part file would hold "abc" several times over.
  EXPECT_EQ(ReadAll(part_), "abc");
  EXPECT_FALSE(plat::fs::Exists(target_));
}

struct RetryCase {
  int mode;
  int maxRetries;
  int expectedConnections;
};

TEST_F(DownloadHttpTest, ServerErrorsAreRetriedByPolicy) {
  // Mode 1 retries one time more than MaxRetries, so 3 gives 1 + 4 = 5 connections and 0 still
  // gives 2. With modes 0 and 7 the first 503 is final, whatever MaxRetries says.
  for (RetryCase rc : {RetryCase{1, 3, 5}, RetryCase{0, 3, 1}, RetryCase{1, 0, 2}, RetryCase{7, 3, 1}}) {
    SCOPED_TRACE(rc.mode * 10 + rc.maxRetries);
    LoopbackPeer peer([](PeerConn& c, int) {
      c.ReadRequest();
      c.Send(HttpAnswer("503 Busy", "Content-Length: 0\r\n", ""));
    });
    engine_.RetryMode = rc.mode;
    engine_.MaxRetries = rc.maxRetries;
    EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadNetworkFailed);
    EXPECT_EQ(peer.Connections(), rc.expectedConnections);
    // The first connection is not a retry, hence minus one. The same engine serves all rounds, so
    // the expected drop from 4 to 0 also checks that the count starts afresh with each download.
    EXPECT_EQ(engine_.RetriesUsed(), rc.expectedConnections - 1);
  }
}

TEST_F(DownloadHttpTest, SilentServerTimesOut) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.WaitClosed();
  });
  engine_.ReceiveTimeout = 200;
  // Without this the time-out would be retried and the connection count below would not be one.
  engine_.RetryMode = 0;
  EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadNetworkFailed);
  EXPECT_EQ(peer.Connections(), 1);
}

TEST_F(DownloadHttpTest, NothingListeningIsNetworkFailure) {
  engine_.RetryMode = 0;
  EXPECT_EQ(Fetch(Url(ClosedPort(), "/a")), dl::kDownloadNetworkFailed);
}

TEST_F(DownloadHttpTest, StatusLineIsChecked) {
  // Covers status codes that do not have exactly three digits or carry a sign, a misspelt or
  // missing protocol part, a missing space or dot, an empty header, and two lengths that cannot be
  // used: one with letters after the digits and one too large for 64 bits.
  const char* answers[] = {
      "HTTP/1.1 20 OK\r\n\r\n",        "HTTP/1.1 2000 OK\r\n\r\n", "HTP/1.1 200 OK\r\n\r\n",
      "HTTP/1.1 200OK\r\n\r\n",         "HTTP/11 200 OK\r\n\r\n",   "200 OK\r\n\r\n",
      "HTTP/1.1 -200 OK\r\n\r\n",       "\r\n",                     "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
  };
  for (const char* a : answers) {
    SCOPED_TRACE(a);
    LoopbackPeer peer([&](PeerConn& c, int) {
      c.ReadRequest();
      c.Send(a);
    });
    EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadFailed);
    // A malformed answer is final: the engine must not connect again in the hope of a better one.
    EXPECT_EQ(peer.Connections(), 1);
    EXPECT_FALSE(plat::fs::Exists(target_));
  }
}

TEST_F(DownloadHttpTest, InterimAnswersAreSkipped) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    // Both interim headers go out in one send, so the engine has to separate them at their blank
    // lines and keep the bytes that follow for the next header.
    c.Send("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n");
    c.Send(HttpAnswer("200 OK", "Content-Length: 2\r\n", "ok"));
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  EXPECT_EQ(ReadAll(target_), "ok");
  // The first header notification is already the 200: the interim answers are not reported.
  EXPECT_EQ(sink_.Of(6).at(0).Text1.substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(DownloadHttpTest, OversizedHeaderFails) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    std::string fields;
    // Each line is 104 to 106 bytes long, which makes a little over 74,000 bytes of header in all,
    // beyond what the engine accepts.
    for (int i = 0; i < 700; ++i) fields += "X-Filler-" + std::to_string(i) + ": " + std::string(90, 'f') + "\r\n";
    c.Send(HttpAnswer("200 OK", fields, ""));
  });
  EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadFailed);
  EXPECT_EQ(peer.Connections(), 1);
}

TEST_F(DownloadHttpTest, LongHeaderLineArrivesWhole) {
  std::string value(3000, 'v');
  value[1022] = '\r';  // a CR where the first piece ends is data, not a line end
  LoopbackPeer peer([&](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "X-Long: " + value + "\r\nContent-Length: 2\r\n", "ok"));
  });
  ASSERT_EQ(Fetch(Url(peer.Port(), "/a")), dl::kDownloadDone);
  std::string header = sink_.Of(6).at(0).Text1;
  // Eight characters of name and separator plus 1014 of the value: the first 1022 characters of
  // the line must have arrived in one run.
  EXPECT_NE(header.find("X-Long: " + std::string(1014, 'v')), std::string::npos);
  // The field after the long line must still be found; a CR inside the value that was taken for a
  // line end could have put the parser out of step.
  EXPECT_EQ(dl::GetHeaderValue(header, "content-length"), "2");
}

TEST_F(DownloadHttpTest, RedirectsAreFollowedWithReferer) {
  LoopbackPeer peer([](PeerConn& c, int index) {
    c.ReadRequest();
    if (index == 0) {
      // Content-Location comes first and must not be mistaken for Location. The relative address
      // is resolved against the first URL: /a/b/x.htm without its last part is /a/b/, ".." leads
      // to /a/, and the result is /a/c/d.htm.
      c.Send(HttpAnswer("302 Found", "Content-Location: /wrong\r\nLocation: ../c/d.htm\r\n", ""));
    } else {
      c.Send(HttpAnswer("200 OK", "Content-Length: 4\r\n", "done"));
    }
  });
  std::string first = Url(peer.Port(), "/a/b/x.htm");
  ASSERT_EQ(Fetch(first), dl::kDownloadDone);
  auto reqs = peer.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].substr(0, reqs[1].find("\r\n")), "GET /a/c/d.htm HTTP/1.1");
  EXPECT_EQ(Field(reqs[1], "referer"), first);
  auto connected = sink_.Of(3);
  ASSERT_EQ(connected.size(), 2u);
  EXPECT_EQ(connected[0].Value1, 0);
  // Value1 of this notification counts the redirects followed so far, so it is 0 for the first
  // connection and 1 for the second.
  EXPECT_EQ(connected[1].Value1, 1);
  // Sent once for the whole call, whereas code 3 comes again with each connection.
  EXPECT_EQ(sink_.Of(2).size(), 1u);
}

TEST_F(DownloadHttpTest, RedirectLoopStops) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("301 Moved", "Location: /loop\r\n", ""));
  });
  EXPECT_EQ(Fetch(Url(peer.Port(), "/loop")), dl::kDownloadFailed);
  // The original request plus kMaxRedirects followed ones; the redirect in the last answer is not
  // followed any more.
  EXPECT_EQ(peer.Connections(), dl::CDownloadEngine::kMaxRedirects + 1);
}

TEST_F(DownloadHttpTest, RedirectAnswersThatEndTheCall) {
  // None of these answers leads to a second connection. An address with a scheme the engine does
  // not handle gives kDownloadBadUrl, while a missing Location and a plain 404 are ordinary
  // failures.
  struct Case {
    const char* answer;
    int result;
  } cases[] = {
      {"HTTP/1.1 302 Found\r\nContent-Location: /x\r\n\r\n", dl::kDownloadFailed},  // no Location
      {"HTTP/1.1 302 Found\r\nLocation: gopher://b.test/x\r\n\r\n", dl::kDownloadBadUrl},
      {"HTTP/1.1 404 Not Found\r\n\r\n", dl::kDownloadFailed},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.answer);
    LoopbackPeer peer([&](PeerConn& c, int) {
      c.ReadRequest();
      c.Send(cs.answer);
    });
    EXPECT_EQ(Fetch(Url(peer.Port(), "/a")), cs.result);
    EXPECT_EQ(peer.Connections(), 1);
  }
}

TEST_F(DownloadHttpTest, NoAuthorizationAfterRedirectToPlainAddress) {
  LoopbackPeer peer([](PeerConn& c, int index) {
    std::string req = c.ReadRequest();
    // The new address carries no login of its own, although it points to the same host.
    if (index == 0) c.Send(HttpAnswer("302 Found", "Location: /b\r\n", ""));
    else c.Send(HttpAnswer("200 OK", "Content-Length: 1\r\n", "b"));
  });
  ASSERT_EQ(Fetch("http://reader:pw@www.test:" + std::to_string(peer.Port()) + "/a"), dl::kDownloadDone);
  auto reqs = peer.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(Field(reqs[0], "authorization"), "Basic " + dl::EncodeBase64("reader:pw"));
  // The login belongs to the URL it was written in; it must not be carried over to the address of
  // the redirect.
  EXPECT_FALSE(dl::HasHeaderField(reqs[1], "authorization"));
}

TEST_F(DownloadHttpTest, CancelStopsAndKeepsPartFile) {
  std::stop_source cancel;
  sink_.onNotify = [&](const dl::DownloadNotify& n) {
    // Code 11 reports body progress, so the stop arrives after some bytes have been written and
    // before the body is complete.
    if (n.Code == 11) cancel.request_stop();
  };
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 30000\r\n", std::string(30000, 'z')));
  });
  EXPECT_EQ(engine_.Download(Request(Url(peer.Port(), "/a"), false, cancel.get_token())), dl::kDownloadCancelled);
  EXPECT_FALSE(plat::fs::Exists(target_));
  auto size = plat::fs::FileSize(part_);
  // The size is optional, so it must be known to exist before the lines below dereference it.
  ASSERT_TRUE(size.has_value());
  EXPECT_GT(*size, 0u);
  // Strictly between nothing and everything: the bytes received before the stop are kept for a
  // later resume.
  EXPECT_LT(*size, 30000u);
  EXPECT_EQ(sink_.records.back().Value1, dl::kDownloadCancelled);
}

TEST_F(DownloadHttpTest, ArgumentsCheckedBeforeNetwork) {
  dl::DownloadRequest noTarget = Request("http://www.test/a");
  // An empty local path is refused with a result code of its own, although the URL is valid.
  noTarget.LocalPath.clear();
  EXPECT_EQ(engine_.Download(noTarget), dl::kDownloadNoLocalPath);
  EXPECT_EQ(Fetch("gopher://www.test/a"), dl::kDownloadBadUrl);
  // 99999 does not fit a 16-bit port; cut down it would silently become another port, so the URL
  // is refused.
  EXPECT_EQ(Fetch("http://www.test:99999/a"), dl::kDownloadBadUrl);
  // One record for each of the three calls, the closing one. Any record from a lookup or a
  // connection would raise the count.
  ASSERT_EQ(sink_.records.size(), 3u);
  for (const auto& r : sink_.records) EXPECT_EQ(r.Code, 0xFFFF);
}

TEST_F(DownloadHttpTest, UrlWithoutSchemeIsHttp) {
  LoopbackPeer peer([](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("200 OK", "Content-Length: 2\r\n", "ok"));
  });
  ASSERT_EQ(Fetch("www.test:" + std::to_string(peer.Port()) + "\\dir\\page.htm"), dl::kDownloadDone);
  auto req = peer.Requests().at(0);
  EXPECT_EQ(req.substr(0, req.find("\r\n")), "GET /dir/page.htm HTTP/1.1");
}

}  // namespace
}  // namespace dl_test
