#include "terminal/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

namespace mero::terminal {
namespace {

// A frame larger than the pipe, into a non-blocking pipe: partial writes
// and EAGAIN, and still every byte arrives in order.
TEST(WriteAll, DeliversEverythingThroughAFullNonBlockingPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>('a' + i % 26);

  std::thread writer([&] {
    write_all(fds[1], bytes);
    close(fds[1]);
  });
  std::string received;
  char buffer[1000];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(n));
  }
  writer.join();
  close(fds[0]);
  EXPECT_EQ(received, bytes);
}

TEST(WriteAll, GivesUpQuietlyWhenNobodyReads) {
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  write_all(fds[1], "lost");  // EPIPE: returns
  close(fds[1]);
  write_all(fds[1], "lost");  // EBADF: returns
  std::signal(SIGPIPE, old_handler);
}

}  // namespace
}  // namespace mero::terminal
