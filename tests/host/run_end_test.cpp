#include "host/run_end.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <new>
#include <stdexcept>

#include "failure/source_files.h"

namespace mero::host {
namespace {

// Every way the dialogue can stop, and the end each one gives. The numbers
// are written out: they are what the report shows the user.
TEST(RunToEnd, EachWayOfStoppingGivesItsEnd) {
  const struct {
    const char* name;
    std::function<void()> dialogue;
    RunEnd::Kind kind;
    int number;
    int signal;
    int error = 0;
  } cases[] = {
      {"returns", [] {}, RunEnd::Kind::Normal, 0, 0},
      {"raises", [] { throw Failure{53, {12, 34}}; }, RunEnd::Kind::Failed, 53, 0},
      {"breaks", [] { throw Break{}; }, RunEnd::Kind::Broken, 0, 0},
      {"is terminated", [] { throw Terminated{SIGHUP}; }, RunEnd::Kind::Signalled, 0, SIGHUP},
      {"runs out of memory", [] { throw std::bad_alloc{}; }, RunEnd::Kind::Failed, 14, 0},
      {"faults", [] { throw std::logic_error("a fault"); }, RunEnd::Kind::Failed, 51, 0},
      {"fails", [] { throw std::runtime_error("a fault"); }, RunEnd::Kind::Failed, 51, 0},
      {"loses its output", [] { throw OutputFailed{ENOSPC}; }, RunEnd::Kind::OutputFailed, 0, 0,
       ENOSPC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunEnd end = run_to_end(c.dialogue);
    EXPECT_EQ(end.kind, c.kind);
    EXPECT_EQ(end.failure.number, c.number);
    EXPECT_EQ(end.signal, c.signal);
    EXPECT_EQ(end.error, c.error);
  }
}

// A raised failure keeps the place it was raised at; one made of an
// exception gets a place of its own, stable across builds.
TEST(RunToEnd, FailuresKeepOrGetTheirLocation) {
  const RunEnd raised = run_to_end([] { throw Failure{53, {12, 34}}; });
  EXPECT_EQ(raised.failure.where.file, 12);
  EXPECT_EQ(raised.failure.where.line, 34);

  const RunEnd fault = run_to_end([] { throw std::runtime_error("a fault"); });
  EXPECT_EQ(fault.failure.where.file, source_file_number("src/host/run_end.cpp"));
  EXPECT_GT(fault.failure.where.line, 0);
}

}  // namespace
}  // namespace mero::host
