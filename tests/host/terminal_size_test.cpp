#include "host/terminal_size.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "support/pty.h"

namespace mero::host {
namespace {

using namespace std::chrono_literals;
using Time = ResizeWatch::Time;

const Time kStart = Time{} + 1h;

// A terminal whose resizes come at given moments after the start, each
// with the size it then reports (0x0: none), on a clock that a wait moves on.
class ScriptedResizes final : public ResizeWatch {
 public:
  struct Resize {
    std::chrono::milliseconds at;
    std::optional<TerminalSize> size;
  };
  explicit ScriptedResizes(std::vector<Resize> resizes) : resizes_(std::move(resizes)) {}

  Time now() override { return now_; }
  std::optional<TerminalSize> size() override { return size_; }
  // A resize exactly on the deadline still counts: with a deadline 500 ms after the start, one at
  // 500 ms is delivered, while one at 600 ms stays in the list and the clock stops at 500 ms.
  bool wait_for_resize(Time deadline) override {
    if (next_ < resizes_.size() && kStart + resizes_[next_].at <= deadline) {
      // The max keeps the clock from running back when a resize was due before the present moment.
      now_ = std::max(now_, kStart + resizes_[next_].at);
      size_ = resizes_[next_++].size;
      return true;
    }
    now_ = std::max(now_, deadline);
    return false;
  }

 private:
  std::vector<Resize> resizes_;
  std::size_t next_ = 0;
  Time now_ = kStart;
  std::optional<TerminalSize> size_;
};

TEST(LateSize, TheFirstSizeWithinHalfASecondIsTaken) {
  const TerminalSize k58x17{58, 17};
  const struct {
    const char* name;
    std::vector<ScriptedResizes::Resize> resizes;
    std::optional<TerminalSize> size;
    std::chrono::milliseconds waited;
  } cases[] = {
      {"a size after 100 ms", {{100ms, k58x17}}, k58x17, 100ms},
      {"a resize still of 0x0, then the size", {{100ms, {}}, {300ms, k58x17}}, k58x17, 300ms},
      {"the size at the last moment", {{500ms, k58x17}}, k58x17, 500ms},
      {"no resize", {}, std::nullopt, 500ms},
      {"a size that comes too late", {{600ms, k58x17}}, std::nullopt, 500ms},
      {"resizes that never give a size", {{0ms, {}}, {0ms, {}}, {200ms, {}}, {500ms, {}}},
       std::nullopt, 500ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedResizes terminal(c.resizes);
    const auto size = late_size(terminal);
    // This has to be an ASSERT: going on after a mismatch could read c.size while it is empty.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(size->width, c.size->width);
      EXPECT_EQ(size->height, c.size->height);
    }
    EXPECT_EQ(terminal.now() - kStart, c.waited);
  }
}

TEST(LateSize, ASizeThereAtOnceNeedsNoWait) {
  // The size set between the first look and the watch: found at once.
  class AlreadySized final : public ResizeWatch {
   public:
    Time now() override { return kStart; }
    std::optional<TerminalSize> size() override { return TerminalSize{58, 17}; }
    bool wait_for_resize(Time) override {
      // ADD_FAILURE does not end the test, so the method still has to return an answer.
      ADD_FAILURE() << "waited for a size that was there";
      return false;
    }
  } sized;
  const auto size = late_size(sized);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, 58);
}

// The size a terminal reports is taken only with both dimensions; one of
// them 0 is no size (the console then gets its own), and only 0x0 is the
// size a terminal emulator sets a moment later.
TEST(TerminalSize, BothDimensionsOrNone) {
  const struct {
    int rows;
    int columns;
    std::optional<TerminalSize> size;
    bool none_yet;
  } cases[] = {
      {25, 80, TerminalSize{80, 25}, false},
      {24, 0, std::nullopt, false},
      {0, 80, std::nullopt, false},
      {0, 0, std::nullopt, true},
      {2000, 3000, TerminalSize{1024, 1024}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    Pty pty(c.rows, c.columns);
    const auto size = terminal_size(pty.slave());
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(size->width, c.size->width);
      EXPECT_EQ(size->height, c.size->height);
    }
    EXPECT_EQ(reports_no_size(pty.slave()), c.none_yet);
  }
}

// A terminal that announces a resize every 300 ms, never with a size, and a
// watch that reports each one even once the deadline has passed: the start
// still goes on at the deadline.
TEST(LateSize, EndlessResizesStopAtTheDeadline) {
  class Restless final : public ResizeWatch {
   public:
    Time now() override { return now_; }
    std::optional<TerminalSize> size() override { return std::nullopt; }
    bool wait_for_resize(Time) override {
      now_ += 300ms;
      if (++waits_ < 100) return true;
      ADD_FAILURE() << "still waiting " << (now_ - kStart) / 1ms << " ms after the start";
      return false;
    }
    int waits_ = 0;

   private:
    Time now_ = kStart;
  } terminal;
  EXPECT_FALSE(late_size(terminal).has_value());
  EXPECT_EQ(terminal.waits_, 2);
}

// A signal that interrupts the wait for the size (as a continue after a stop
// does) is no answer that the size will not come: it is read again.
TEST(LateSize, AnInterruptedWaitLooksAgain) {
  struct sigaction noted {};
  noted.sa_handler = [](int) {};
  struct sigaction found {};
  ASSERT_EQ(sigaction(SIGUSR2, &noted, &found), 0);
  SignalResizeWatch watch(-1);
  std::atomic<bool> done{false};
  const pthread_t waiting = pthread_self();
  // Sent until the wait has ended: one of them comes while it waits.
  std::thread interrupter([&] {
    while (!done) {
      pthread_kill(waiting, SIGUSR2);
      sched_yield();
    }
  });
  const bool resized = watch.wait_for_resize(watch.now() + 60s);
  done = true;
  interrupter.join();
  sigaction(SIGUSR2, &found, nullptr);
  EXPECT_TRUE(resized);
}

}  // namespace
}  // namespace mero::host
