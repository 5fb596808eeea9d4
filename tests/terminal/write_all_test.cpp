#include "terminal/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

#include "support/pipe.h"

namespace mero::terminal {
namespace {

// A frame larger than the pipe, into a non-blocking pipe: partial writes
// and EAGAIN, and still every byte arrives in order.
TEST(WriteAll, DeliversEverythingThroughAFullNonBlockingPipe) {
  Pipe pipe;
  fcntl(pipe.write_end(), F_SETPIPE_SZ, 4096);
  fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK);
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>('a' + i % 26);

  std::thread writer([&] {
    write_all(pipe.write_end(), bytes);
    pipe.close_write_end();
  });
  const std::string received = pipe.read_all();
  writer.join();
  EXPECT_EQ(received, bytes);
}

// Output nobody can take any more is no error of the run: nothing is raised,
// and the call returns instead of trying again.
TEST(WriteAll, GivesUpQuietlyWhenNobodyReads) {
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  pipe.close_read_end();
  EXPECT_NO_THROW(write_all(pipe.write_end(), "lost"));  // EPIPE
  const int closed = pipe.release_write_end();
  close(closed);
  EXPECT_NO_THROW(write_all(closed, "lost"));  // EBADF
  std::signal(SIGPIPE, old_handler);
}

}  // namespace
}  // namespace mero::terminal
