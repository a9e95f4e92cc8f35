#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/fs/fd.h"

using plat::fs::ReadFull;
using plat::fs::UniqueFd;
using plat::fs::WriteAll;

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

std::atomic<int> g_signals{0};
void CountSignal(int) { g_signals.fetch_add(1); }

// SIGUSR1 handled without SA_RESTART while it lives: a blocked read or write it reaches
// ends with EINTR (or a short count).
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction sa {};
    sa.sa_handler = &CountSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ::sigaction(SIGUSR1, &sa, &old_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// Waits (bounded by seconds) until the pipe holds at least n bytes.
bool WaitForPipeBytes(int fd, int n) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int have = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::ioctl(fd, FIONREAD, &have) == 0 && have >= n) return true;
    std::this_thread::yield();
  }
  return false;
}

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return s;
}

}  // namespace

TEST(UniqueFdTest, ClosesWhatItHoldsExactlyOnce) {
  const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(first, 0);
  {
    UniqueFd a(first);
    UniqueFd b(std::move(a));
    EXPECT_EQ(a.get(), -1);
    EXPECT_EQ(b.get(), first);
    UniqueFd c;
    c = std::move(b);
    EXPECT_TRUE(IsOpen(first));
    c.reset();
    EXPECT_FALSE(IsOpen(first));
    // The number is free again: a new file gets it, and no owner above may close it.
    const int again = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(again, first);
  }
  EXPECT_TRUE(IsOpen(first)) << "a moved-from or reset owner closed a descriptor it no longer held";
  ::close(first);

  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  UniqueFd in(fds[0]), out(fds[1]);
  EXPECT_EQ(out.release(), fds[1]);
  EXPECT_TRUE(IsOpen(fds[1])) << "release closed the descriptor";
  ::close(fds[1]);
  errno = EPIPE;
  in.reset();
  EXPECT_EQ(errno, EPIPE) << "reset lost the caller's errno";
  EXPECT_FALSE(IsOpen(fds[0]));
  EXPECT_TRUE(in.close()) << "closing an empty owner";
}

// A write larger than the pipe holds goes out in several writes, and the reader is
// interrupted by signals while it waits: the pair still moves every byte in order.
TEST(FdIoTest, WholeBufferThroughAPipeDespiteShortCallsAndSignals) {
  InterruptingSignal signal;
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  UniqueFd in(fds[0]), out(fds[1]);
  const int capacity = ::fcntl(out.get(), F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string data = Pattern(static_cast<std::size_t>(capacity) * 16 + 123);

  std::atomic<bool> wrote{false};
  int writeErr = 0;
  const pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    wrote = WriteAll(out.get(), data);
    writeErr = errno;
  });
  // The writer now waits on a full pipe: it is interrupted there before anything is read.
  ASSERT_TRUE(WaitForPipeBytes(in.get(), capacity)) << "the pipe never filled";
  const int before = g_signals.load();
  ::pthread_kill(writer.native_handle(), SIGUSR1);
  // This thread reads, interrupted by signals while it waits for the writer.
  std::thread nagger([&] {
    for (int i = 0; i < 20 && !wrote.load(); ++i) {
      ::pthread_kill(reader, SIGUSR1);
      std::this_thread::yield();
    }
  });
  std::string got(data.size() + 10, '\0');
  const long long n = ReadFull(in.get(), got.data(), data.size());
  nagger.join();
  writer.join();
  EXPECT_TRUE(wrote.load()) << "WriteAll failed: " << writeErr;
  ASSERT_EQ(n, static_cast<long long>(data.size()));
  got.resize(static_cast<std::size_t>(n));
  EXPECT_TRUE(got == data) << "the bytes read differ from those written";
  EXPECT_GT(g_signals.load(), before) << "no signal was delivered";

  // At the end of the input ReadFull says how much there was; a closed reader fails the write.
  ASSERT_TRUE(WriteAll(out.get(), "tail"));
  out.reset();
  char rest[16];
  EXPECT_EQ(ReadFull(in.get(), rest, sizeof rest), 4);
  EXPECT_EQ(ReadFull(in.get(), rest, sizeof rest), 0);
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  UniqueFd orphan(fds[1]);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  EXPECT_FALSE(WriteAll(orphan.get(), "x"));
  EXPECT_EQ(errno, EPIPE);
  ::sigaction(SIGPIPE, &old, nullptr);
  EXPECT_EQ(ReadFull(-1, rest, 1), -1);
}
