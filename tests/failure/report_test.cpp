/*
 * Pins the exact text made from a failure: the message for its number, the hexadecimal form of its
 * location, and the report that joins the two. Each test walks a list of cases with checks that do
 * not stop it, so one wrong row does not hide the others.
 */
#include "failure/report.h"

#include <gtest/gtest.h>

#include "failure/failure_numbers.h"

namespace mero {
namespace {

TEST(FailureMessage, RowsByNumber) {
  const struct {
    int number;
    const char* message;
  } cases[] = {
      {failure::kIllegalFunctionCall, "Illegal function call"},
      {failure::kOutOfMemory, "Out of memory"},
      {failure::kOutOfStringSpace, "Out of string space"},
      {failure::kDeviceTimeout, "Device timeout"},
      {failure::kDeviceFault, "Device fault"},
      {failure::kOutOfPaper, "Out of paper"},
      {failure::kBadFileNameOrNumber, "Bad file name or number"},
      {failure::kFileNotFound, "File not found"},
      {failure::kDeviceIoError, "Device I/O error"},
      {failure::kDiskFull, "Disk full"},
      {failure::kInputPastEndOfFile, "Input past end of file"},
      {failure::kBadFileName, "Bad file name"},
      {failure::kTooManyFiles, "Too many files"},
      {failure::kDeviceUnavailable, "Device unavailable"},
      {failure::kPermissionDenied, "Permission denied"},
      {failure::kDiskNotReady, "Disk not ready"},
      {failure::kDiskMediaError, "Disk-media error"},
      {failure::kPathFileAccessError, "Path/File access error"},
      {failure::kPathNotFound, "Path not found"},
      // Rows that no operation raises still read as they always have.
      {2, "Syntax error"},
      {3, "RETURN without GOSUB"},
      {16, "String formula too complex"},
      {56, "FIELD statement active"},
      {69, "Communication-buffer overflow"},
      {74, "Rename across disks"},
      {255, "Unprintable error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_message(c.number), c.message) << "failure " << c.number;
  }
}

// Numbers below 2, gaps between rows and numbers past 255 must all still yield a text. Row 255 has
// the same wording, so the message alone does not tell it from a missing row.
TEST(FailureMessage, NumbersWithoutRowReadAsUnprintable) {
  for (int number : {-1, 0, 1, 8, 12, 60, 65, 77, 254, 256, 1000}) {
    EXPECT_EQ(failure_message(number), "Unprintable error") << "failure " << number;
  }
}

// Each half is padded with zeros on its own: {16, 255} gives 0010 and 00FF. 0xFFFF is the largest
// value four digits can hold.
TEST(FormatLocation, FourUpperCaseHexDigitsEachSide) {
  const struct {
    Location where;
    const char* text;
  } cases[] = {
      {{0, 0}, "0000:0000"},
      {{1, 9}, "0001:0009"},
      {{16, 255}, "0010:00FF"},
      {{0x1A2B, 0xC3D}, "1A2B:0C3D"},
      {{0xFFFF, 0xFFFF}, "FFFF:FFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_location(c.where), c.text);
  }
}

// The line ends on both sides and the five spaces after MERO count too. Number 77 has no row, yet
// its report still gives the location.
TEST(FailureReport, ExactBytes) {
  const struct {
    Failure failure;
    const char* bytes;
  } cases[] = {
      {{failure::kFileNotFound, {4, 0x2A}},
       "\r\nFile not found in module MERO     at address 0004:002A\r\n"},
      {{failure::kInputPastEndOfFile, {7, 0x1F0}},
       "\r\nInput past end of file in module MERO     at address 0007:01F0\r\n"},
      {{77, {16, 3}}, "\r\nUnprintable error in module MERO     at address 0010:0003\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_report(c.failure), c.bytes);
  }
}

}  // namespace
}  // namespace mero
