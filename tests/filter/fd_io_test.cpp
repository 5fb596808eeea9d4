// The filter's reads and writes on descriptors: a signal whose handler does
// not restart the call, interrupting one while it waits, is no error.

#include "filter/fd_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/wait_until.h"

namespace mero::filter {
namespace {

// The end of the pipe that the signal's handler feeds or drains, so that the
// transfer it interrupted can be done once it is tried again.
int g_other_end = -1;

void feed(int) { (void)!::write(g_other_end, "x", 1); }

void drain(int) {
  char bytes[1 << 16];
  (void)!::read(g_other_end, bytes, sizeof bytes);
}

// Runs `transfer` and, once this thread sleeps inside it, sends it one
// SIGUSR2 whose handler is `handler`, without SA_RESTART: the blocked call
// fails with EINTR. Returns what `transfer` says, or its error.
std::string interrupted_once(void (*handler)(int), const std::function<std::string()>& transfer) {
  struct sigaction action {};
  action.sa_handler = handler;
  struct sigaction found {};
  sigaction(SIGUSR2, &action, &found);
  const pid_t waiter = gettid();
  const pthread_t self = pthread_self();
  std::thread interrupter([&] {
    EXPECT_TRUE(wait_until([&] { return own_thread_state(waiter) == 'S'; }));
    pthread_kill(self, SIGUSR2);
  });
  std::string result;
  try {
    result = transfer();
  } catch (const InputError& error) {
    result = "input error " + std::to_string(error.error);
  } catch (const OutputError& error) {
    result = "output error " + std::to_string(error.error);
  }
  interrupter.join();
  sigaction(SIGUSR2, &found, nullptr);
  return result;
}

// Fills the pipe until it takes no byte more.
void fill(const Pipe& pipe) {
  const int flags = fcntl(pipe.write_end(), F_GETFL);
  fcntl(pipe.write_end(), F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'f');
  while (::write(pipe.write_end(), block.data(), block.size()) > 0) {
  }
  while (::write(pipe.write_end(), "f", 1) > 0) {
  }
  fcntl(pipe.write_end(), F_SETFL, flags);
}

TEST(FdIo, AnInterruptedReadOrWriteIsTriedAgain) {
  {
    SCOPED_TRACE("a read with nothing yet to read");
    Pipe pipe;
    g_other_end = pipe.write_end();
    FdSource source(pipe.read_end());
    EXPECT_EQ(interrupted_once(feed, [&] {
                char byte = 0;
                const std::size_t got = source.read(&byte, 1);
                return std::string(&byte, got);
              }),
              "x");
  }
  {
    SCOPED_TRACE("a write to a full pipe");
    Pipe pipe;
    fill(pipe);
    g_other_end = pipe.read_end();
    FdSink sink(pipe.write_end());
    EXPECT_EQ(interrupted_once(drain, [&] {
                sink.write("y");
                return std::string("written");
              }),
              "written");
  }
}

}  // namespace
}  // namespace mero::filter
