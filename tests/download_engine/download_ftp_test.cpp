// The FTP path against a scripted control-connection peer.
#include <gtest/gtest.h>

#include <stop_token>

#include "download_engine/download_engine.h"
#include "download_engine/ftp_path.h"
#include "tests/download_engine/engine_fixture.h"
#include "tests/download_engine/loopback_peer.h"
#include "tests/support/test_support.h"

namespace dl_test {
namespace {

using qt_test::G;

// Drives the engine's FTP branch against a loopback peer that plays a scripted control connection:
// a greeting, then one canned reply for each command line it reads. Run builds the URL around the
// peer's port, and the tests compare the result code, the command lines collected in sent, and the
// notifications recorded by sink_. A dialogue that gets as far as LIST still ends in
// kDownloadFailed, so the number and text of the commands show how far it went. The last test
// calls the URL decoder and the reply-code parser directly, without a peer.
class DownloadFtpTest : public EngineTest {
 protected:
  // Serves the greeting and then one reply per command; the commands land in sent.
  int Run(const std::string& path, const std::string& greeting, const std::vector<std::string>& replies,
          std::vector<std::string>& sent) {
    // The handler captures sent by reference; peer is local to Run, so it has been destroyed by
    // the time the caller reads the collected lines.
    LoopbackPeer peer([&](PeerConn& c, int) {
      c.Send(greeting);
      for (const auto& reply : replies) {
        std::string line = c.ReadLine();
        // An empty line is taken as the end of the dialogue, so a script with more replies than
        // the engine sends commands simply stops here.
        if (line.empty()) return;
        sent.push_back(line);
        c.Send(reply);
      }
    });
    return Fetch("ftp://" + path.substr(0, path.find('/')) + ":" + std::to_string(peer.Port()) +
                 path.substr(path.find('/')));
  }
};

TEST_F(DownloadFtpTest, AnonymousListing) {
  std::vector<std::string> sent;
  int r = Run("files.test/pub/my%20book.txt", "220-Welcome\r\n220-to the test\r\n220 ready\r\n",
              {"230 ok\r\n", "200 binary\r\n", "227 Entering (127,0,0,1,1,2)\r\n",
               "150 here it comes\r\n"},
              sent);
  // The listing is accepted, but no file is fetched: that is no success.
  EXPECT_EQ(r, dl::kDownloadFailed);
  EXPECT_FALSE(engine_.Error().empty());
  // A URL without a login sends USER with an empty name, and the %20 of the path reaches the
  // server as a plain space.
  EXPECT_EQ(sent, (std::vector<std::string>{"USER \r\n", "TYPE I\r\n", "PASV\r\n", "LIST /pub/my book.txt\r\n"}));
  EXPECT_FALSE(plat::fs::Exists(target_));
  EXPECT_FALSE(plat::fs::Exists(part_));
  auto replies = sink_.Of(dl::kNotifyFtpReply);
  // Five replies for four commands: the greeting counts as one, although it spans three lines.
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[0].Text1, "220-Welcome\r\n220-to the test\r\n220 ready");
  // Text2 names the command being answered, so it is empty for the greeting.
  EXPECT_EQ(replies[0].Text2, "");
  EXPECT_EQ(replies[1].Text2, "USER \r\n");
  EXPECT_EQ(sink_.Of(dl::kNotifyFtpCommand).size(), 4u);
}

TEST_F(DownloadFtpTest, PasswordIsSentWhenAsked) {
  std::vector<std::string> sent;
  int r = Run("reader:pw@files.test/x",
              "220 ready\r\n",
              {"331 password please\r\n", "230-ok\r\n230 logged in\r\n", "200 binary\r\n",
               "227 passive\r\n", "550 no such file\r\n"},
              sent);
  EXPECT_EQ(r, dl::kDownloadFailed);
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0], "USER reader\r\n");
  EXPECT_EQ(sent[1], "PASS pw\r\n");
  EXPECT_EQ(sent[4], "LIST /x\r\n");
  auto prompt = sink_.Of(dl::kNotifyFtpPassword);
  ASSERT_EQ(prompt.size(), 1u);
  EXPECT_EQ(prompt[0].Text1, G(u8"服务器要求验证密码。"));
}

TEST_F(DownloadFtpTest, DialogueRefusals) {
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    // Command lines expected before the engine gives up. Each script holds one reply more than
    // this, so an engine that carried on after the refusal would get an answer and be counted.
    std::size_t commands;
  } cases[] = {
      {"password rejected three times",
       {"331 pw\r\n", "530 no\r\n", "530 no\r\n", "530 no\r\n", "200 x\r\n"}, 4},
      {"binary type refused", {"230 ok\r\n", "504 no\r\n", "227 x\r\n"}, 2},
      {"passive mode refused", {"230 ok\r\n", "200 ok\r\n", "500 no\r\n", "150 x\r\n"}, 3},
      {"reply without a code", {"230 ok\r\n", "hello\r\n", "227 x\r\n"}, 2},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    std::vector<std::string> sent;
    EXPECT_EQ(Run("a:b@files.test/x", "220 ready\r\n", cs.replies, sent), dl::kDownloadFailed);
    EXPECT_EQ(sent.size(), cs.commands);
  }
}

TEST_F(DownloadFtpTest, SilentServerIsBounded) {
  LoopbackPeer peer([](PeerConn& c, int) { c.WaitClosed(); });
  // The peer accepts but sends not even a greeting, so only this shortened time-out ends the call.
  engine_.ReceiveTimeout = 200;
  EXPECT_EQ(Fetch("ftp://files.test:" + std::to_string(peer.Port()) + "/x"), dl::kDownloadFailed);
}

TEST_F(DownloadFtpTest, ConnectFailureIsHandedToCaller) {
  EXPECT_EQ(Fetch("ftp://files.test:" + std::to_string(ClosedPort()) + "/x"), dl::kDownloadFailed);
  EXPECT_FALSE(engine_.Error().empty());
  // The last record is the closing notification, which carries the result of the call in Value1
  // even when no connection was made.
  EXPECT_EQ(sink_.records.back().Code, 0xFFFF);
  EXPECT_EQ(sink_.records.back().Value1, dl::kDownloadFailed);
}

TEST_F(DownloadFtpTest, EscapedControlByteInPathIsRefused) {
  LoopbackPeer peer([](PeerConn& c, int) { c.WaitClosed(); });
  // Decoded, the first path would put a CR LF into the LIST line and start a second command, "DELE
  // y". The others cover single control bytes, including zero, tab and the two ends 1F and 7F.
  for (const char* path : {"/x%0D%0ADELE%20y", "/x%0Ay", "/x%00", "/x%01", "/x%09y", "/x%1F", "/x%7F"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Fetch("ftp://files.test:" + std::to_string(peer.Port()) + path), dl::kDownloadFailed);
  }
  // The result alone proves little here, since a silent peer also leads to kDownloadFailed. No
  // connection at all shows that the path was refused beforehand.
  EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(DownloadFtpTest, PasswordNeverShownInNotifications) {
  std::vector<std::string> sent;
  // The first password is answered with 530 and the second with 230, so PASS goes out twice and
  // both notifications have to be masked.
  Run("reader:s3cret@files.test/x", "220 ready\r\n",
      {"331 password please\r\n", "530 no\r\n", "230 ok\r\n", "200 binary\r\n", "227 passive\r\n",
       "550 no\r\n"},
      sent);
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[1], "PASS s3cret\r\n");  // the server gets it
  std::vector<std::string> shownPass;
  for (const auto& r : sink_.records) {
    EXPECT_EQ(r.Text1.find("s3cret"), std::string::npos) << r.Code;
    EXPECT_EQ(r.Text2.find("s3cret"), std::string::npos) << r.Code;
    if (r.Code == dl::kNotifyFtpCommand && r.Text1.rfind("PASS", 0) == 0) shownPass.push_back(r.Text1);
  }
  // Eight stars stand for a six-character password, so the mask does not give away its length
  // either.
  EXPECT_EQ(shownPass, (std::vector<std::string>{"PASS ********\r\n", "PASS ********\r\n"}));
}

TEST_F(DownloadFtpTest, CancelBetweenStepsStopsTheDialogue) {
  std::stop_source cancel;
  sink_.onNotify = [&](const dl::DownloadNotify& n) {
    // Requests the stop from inside the notification for the reply to TYPE, which falls exactly
    // between that step and PASV.
    if (n.Code == dl::kNotifyFtpReply && n.Text2.rfind("TYPE", 0) == 0) cancel.request_stop();
  };
  std::vector<std::string> sent;
  LoopbackPeer peer([&](PeerConn& c, int) {
    c.Send("220 ready\r\n");
    for (const char* reply : {"230 ok\r\n", "200 ok\r\n", "227 ok\r\n", "150 ok\r\n"}) {
      std::string line = c.ReadLine();
      if (line.empty()) return;
      sent.push_back(line);
      c.Send(reply);
    }
  });
  EXPECT_EQ(engine_.Download(Request("ftp://files.test:" + std::to_string(peer.Port()) + "/x", false, cancel.get_token())),
            dl::kDownloadCancelled);
  EXPECT_EQ(sink_.records.back().Value1, dl::kDownloadCancelled);
  for (const auto& r : sink_.Of(dl::kNotifyFtpCommand)) EXPECT_NE(r.Text1.rfind("PASV", 0), 0u);
}

TEST_F(DownloadFtpTest, RedirectToFtpTakesTheFtpPath) {
  std::vector<std::string> sent;
  // Declared before web because the web handler asks it for its port; locals are destroyed in
  // reverse order, so ftp outlives that handler.
  LoopbackPeer ftp([&](PeerConn& c, int) {
    c.Send("220 ready\r\n");
    for (const char* reply : {"230 ok\r\n", "200 ok\r\n", "227 ok\r\n", "150 ok\r\n"}) {
      sent.push_back(c.ReadLine());
      c.Send(reply);
    }
  });
  LoopbackPeer web([&](PeerConn& c, int) {
    c.ReadRequest();
    c.Send(HttpAnswer("302 Found", "Location: ftp://files.test:" + std::to_string(ftp.Port()) + "/d/f\r\n", ""));
  });
  EXPECT_EQ(Fetch(Url(web.Port(), "/a")), dl::kDownloadFailed);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3], "LIST /d/f\r\n");
}

TEST(FtpTextTest, DecodeUrl) {
  EXPECT_EQ(dl::DecodeUrl("/a%20b%2Fc"), "/a b/c");
  // A percent sign without two hexadecimal digits after it stays as it is, whether the text ends
  // too early or the digits are wrong.
  EXPECT_EQ(dl::DecodeUrl("/100%"), "/100%");
  EXPECT_EQ(dl::DecodeUrl("/x%4"), "/x%4");
  EXPECT_EQ(dl::DecodeUrl("/x%zz"), "/x%zz");
  EXPECT_EQ(dl::GetFtpReplyCode("230 ok"), "230");
  EXPECT_EQ(dl::GetFtpReplyCode("230-Welcome"), "230");
  // The code counts only at the very start of the reply.
  EXPECT_EQ(dl::GetFtpReplyCode("ok 230"), "");
}

}  // namespace
}  // namespace dl_test
