#include "terminal/write_all.h"

#include "host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/wait_until.h"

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

// Once a terminating signal has come, a full output is not waited for (the
// run must end), but an output with room still gets the bytes.
TEST(WriteAll, OnceTheRunEndsAFullOutputIsNotWaitedFor) {
  Pipe pipe;
  ASSERT_EQ(fcntl(pipe.write_end(), F_SETPIPE_SZ, 4096), 4096);
  fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK);
  const std::string page(4096, 'x');
  ASSERT_EQ(write(pipe.write_end(), page.data(), page.size()), 4096);
  fcntl(pipe.write_end(), F_SETFL, 0);  // blocking, as standard output usually is

  host::Signals signals;
  signals.install();
  raise(SIGTERM);
  write_all(pipe.write_end(), "lost");  // returns although nothing can be written

  char buffer[4096];
  ASSERT_EQ(read(pipe.read_end(), buffer, sizeof buffer), 4096);
  write_all(pipe.write_end(), "kept");
  fcntl(pipe.read_end(), F_SETFL, O_NONBLOCK);
  const ssize_t n = read(pipe.read_end(), buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "kept");
}

// Once the run ends, a long frame to a blocking output with a little room
// goes in pieces that fit: a single write of it would take what fits and
// then block until a reader that never reads makes room.
TEST(WriteAll, OnceTheRunEndsOnlyWhatFitsIsWritten) {
  Pipe pipe;
  ASSERT_EQ(fcntl(pipe.write_end(), F_SETPIPE_SZ, 8192), 8192);
  const std::string page(4096, 'x');
  ASSERT_EQ(write(pipe.write_end(), page.data(), page.size()), 4096);  // room for one page

  host::Signals signals;
  signals.install();
  raise(SIGTERM);
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    write_all(pipe.write_end(), std::string(100000, 'y'));
    returned = true;
  });
  const bool ended = wait_until([&] { return returned.load(); });
  // A writer still blocked is let go, so that the test can end.
  fcntl(pipe.read_end(), F_SETFL, O_NONBLOCK);
  char buffer[4096];
  std::size_t taken = 0;
  while (!returned) {
    const ssize_t n = read(pipe.read_end(), buffer, sizeof buffer);
    if (n > 0) taken += static_cast<std::size_t>(n);
  }
  writer.join();
  EXPECT_TRUE(ended) << "the write blocked with the run ending";
  while (true) {
    const ssize_t n = read(pipe.read_end(), buffer, sizeof buffer);
    if (n <= 0) break;
    taken += static_cast<std::size_t>(n);
  }
  EXPECT_GT(taken, 4096u) << "the room there was took nothing";
}

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void note_interrupt(int) { g_interrupted = 1; }

// A signal whose handler does not restart the call interrupts a write to an
// output that has no room (the first signal), then the wait for room that
// follows it (the second): each is tried again once there is room, and
// every byte arrives.
TEST(WriteAll, AnInterruptedWriteIsTriedAgain) {
  for (const int signals : {1, 2}) {
    SCOPED_TRACE(std::to_string(signals) + " signals");
    Pipe pipe;
    ASSERT_EQ(fcntl(pipe.write_end(), F_SETPIPE_SZ, 4096), 4096);
    const std::string page(4096, 'x');
    ASSERT_EQ(write(pipe.write_end(), page.data(), page.size()), 4096);
    struct sigaction action = {};
    action.sa_handler = note_interrupt;  // no SA_RESTART
    sigemptyset(&action.sa_mask);
    struct sigaction found = {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &found), 0);

    std::atomic<pid_t> writer_id{0};
    int refused = -1;
    std::thread writer([&] {
      writer_id = static_cast<pid_t>(syscall(SYS_gettid));
      refused = write_all(pipe.write_end(), "more");
    });
    bool interrupted = true;
    for (int sent = 0; sent < signals && interrupted; ++sent) {
      g_interrupted = 0;
      // Asleep: in the write, or after a signal in the wait for room, as the
      // pipe has no room.
      interrupted = wait_until([&] { return writer_id != 0 && process_state(writer_id) == 'S'; });
      pthread_kill(writer.native_handle(), SIGUSR1);
      interrupted = wait_until([&] { return g_interrupted != 0; }) && interrupted;
    }
    char buffer[4096];
    ASSERT_EQ(read(pipe.read_end(), buffer, sizeof buffer), 4096);  // room again
    writer.join();
    sigaction(SIGUSR1, &found, nullptr);
    ASSERT_TRUE(interrupted) << "the write never blocked, or no signal came";
    EXPECT_EQ(refused, 0) << std::strerror(refused);
    fcntl(pipe.read_end(), F_SETFL, O_NONBLOCK);
    const ssize_t n = read(pipe.read_end(), buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "more");
  }
}

}  // namespace
}  // namespace mero::terminal
