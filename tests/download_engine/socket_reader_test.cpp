// The ring-buffered reader over one end of a socket pair.
#include "download_engine/socket_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

class SocketReaderTest : public ::testing::Test {
 protected:
  // Both ends are non-blocking, so a read on an empty socket returns at once and any waiting is up
  // to the reader's time-outs.
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds_), 0); }
  void TearDown() override {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  void Peer(const std::string& data) { ASSERT_EQ(write(fds_[1], data.data(), data.size()), (ssize_t)data.size()); }
  void ClosePeer() {
    close(fds_[1]);
    // Keeps TearDown from closing the same number twice, which could by then belong to another
    // descriptor.
    fds_[1] = -1;
  }
  // n counts the terminating zero, so a buffer of 1024 returns at most 1023 characters.
  std::string Line(dl::SocketReader& r, int n, int& state) {
    std::string buf(static_cast<std::size_t>(n), '\0');
    dl::ReaderGetLine(r, buf.data(), n, state, 1000);
    return buf.c_str();
  }
  int fds_[2] = {-1, -1};
};

TEST_F(SocketReaderTest, LinesAndPieces) {
  auto r = dl::CreateSocketReader(fds_[0], 64);
  ASSERT_TRUE(r);
  Peer("HTTP/1.1 200 OK\r\n\n" + std::string(2000, 'x') + "\r\n");
  // A start value that no check expects, so the 0 below must come from the call.
  int state = -2;
  EXPECT_EQ(Line(*r, 1024, state), "HTTP/1.1 200 OK");
  EXPECT_EQ(state, 0);
  EXPECT_EQ(Line(*r, 1024, state), "");
  EXPECT_EQ(state, 0);
  // The 2000 characters do not fit: the first piece has 1023 and state 1, the second the remaining
  // 977 and state 0.
  EXPECT_EQ(Line(*r, 1024, state).size(), 1023u);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(Line(*r, 1024, state).size(), 977u);
  EXPECT_EQ(state, 0);
}

TEST_F(SocketReaderTest, ReadAcrossTheWrapKeepsOrder) {
  auto r = dl::CreateSocketReader(fds_[0], 8);
  ASSERT_TRUE(r);
  std::string sent, got;
  for (int i = 0; i < 40; ++i) sent += static_cast<char>('a' + i % 26);
  Peer(sent);
  // Reads of up to 5 bytes do not divide the ring of 8 evenly, so the 40 bytes cross its end at
  // shifting places.
  char buf[5];
  while (got.size() < sent.size()) {
    std::size_t n = dl::ReaderRead(*r, buf, sizeof buf, 1000);
    ASSERT_GT(n, 0u);
    got.append(buf, n);
    EXPECT_LE(r->Count, r->Size);
  }
  EXPECT_EQ(got, sent);
}

TEST_F(SocketReaderTest, ClosedPeerAndSilence) {
  auto r = dl::CreateSocketReader(fds_[0], 16);
  ASSERT_TRUE(r);
  char buf[4];
  int state = 0;
  // A silent peer: every wait ends after its time-out.
  EXPECT_EQ(dl::ReaderGetChar(*r, 50), dl::kReaderEnd);
  Peer("ab");
  ClosePeer();
  EXPECT_EQ(dl::ReaderGetChar(*r, 1000), 'a');
  // Only "b" is left and no line end follows: the call gives -1, yet uses up the "b", as the next
  // read shows.
  EXPECT_EQ(dl::ReaderGetLine(*r, buf, sizeof buf, state, 1000), -1);
  EXPECT_EQ(state, -1);
  EXPECT_EQ(dl::ReaderGetChar(*r, 1000), dl::kReaderEnd);
  EXPECT_EQ(dl::ReaderRead(*r, buf, sizeof buf, 1000), 0u);
  EXPECT_EQ(dl::FillSocketReader(*r, 1000), 0);
}

TEST(SocketReaderCreateTest, RefusesInvalidSocket) {
  EXPECT_FALSE(dl::CreateSocketReader(dl::kInvalidSocket, 16));
  // 0 is a valid descriptor number, so this case is about the zero size.
  EXPECT_FALSE(dl::CreateSocketReader(0, 0));
}

}  // namespace
