/*
 * Checks that a raised failure carries the place of the call that raised it, by catching two
 * failures and comparing their locations.
 */
#include "failure/failure.h"

#include <gtest/gtest.h>

#include "failure/failure_numbers.h"
#include "failure/source_files.h"

namespace mero {
namespace {

Failure caught(void (*raise)()) {
  try {
    raise();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "nothing was raised";
  return Failure{0, {}};
}

// Keep these two on adjacent lines: the test expects their line numbers to differ by exactly one.
void raise_here() { raise_failure(failure::kDiskFull); }
void raise_there() { raise_failure(failure::kDiskFull); }

TEST(FailureLocation, TwoRaiseSitesGiveTwoLocations) {
  const Failure here = caught(raise_here);
  const Failure there = caught(raise_there);
  EXPECT_EQ(here.where.file, source_file_number(__FILE__));
  EXPECT_EQ(there.where.file, here.where.file);
  EXPECT_EQ(there.where.line, here.where.line + 1);
}

}  // namespace
}  // namespace mero
