/*
 * Maps a host refusal to a failure number by table lookup, with one row for a refusal and one
 * column for an operation. Refused reads and writes on a character device are answered before the
 * table is consulted. Nothing here keeps state.
 */
#include "files/refusals.h"

#include <array>

#include "failure/failure_numbers.h"

namespace mero::files {
namespace {

using namespace mero::failure;

struct Row {
  Refusal refusal;
  // A new Operation needs a new column in every row: an entry left out would be filled with 0
  // without any complaint.
  std::array<int, 5> by_operation;  // in the order of Operation
};

// Columns: open to read, open to write, create, read, write or close.
constexpr std::array<Row, 13> kFailures = {{
    {Refusal::PathMissing, {kPathNotFound, kPathNotFound, kPathNotFound, kPathFileAccessError,
                            kPathFileAccessError}},
    {Refusal::FileMissing, {kFileNotFound, kFileNotFound, kFileNotFound, kPathFileAccessError,
                            kPathFileAccessError}},
    {Refusal::AccessDenied, {kPathFileAccessError, kPathFileAccessError, kPathFileAccessError,
                             kPathFileAccessError, kPathFileAccessError}},
    {Refusal::Locked, {kPermissionDenied, kPermissionDenied, kPermissionDenied,
                       kPermissionDenied, kPermissionDenied}},
    {Refusal::TooManyOpen, {kFileNotFound, kTooManyFiles, kTooManyFiles, kPathFileAccessError,
                            kPathFileAccessError}},
    {Refusal::NoSpace, {kFileNotFound, kTooManyFiles, kTooManyFiles, kPathFileAccessError,
                        kDiskFull}},
    {Refusal::QuotaExceeded, {kDiskFull, kDiskFull, kDiskFull, kDiskFull, kDiskFull}},
    {Refusal::NoDevice, {kDeviceUnavailable, kDeviceUnavailable, kDeviceUnavailable,
                         kDeviceUnavailable, kDeviceUnavailable}},
    {Refusal::NotReady, {kDiskNotReady, kDiskNotReady, kDiskNotReady, kDiskNotReady,
                         kDiskNotReady}},
    {Refusal::UnknownMedium, {kDiskMediaError, kDiskMediaError, kDiskMediaError,
                              kDiskMediaError, kDiskMediaError}},
    {Refusal::DeviceError, {kDeviceIoError, kDeviceIoError, kDeviceIoError, kDeviceIoError,
                            kDeviceIoError}},
    // A name that the host cannot take is a bad name, whatever the step.
    {Refusal::NameTooLong, {kBadFileName, kBadFileName, kBadFileName, kBadFileName,
                            kBadFileName}},
    {Refusal::Other, {kFileNotFound, kTooManyFiles, kTooManyFiles, kPathFileAccessError,
                      kPathFileAccessError}},
}};

}  // namespace

int failure_for(Operation operation, Refusal refusal, bool is_device) {
  const bool transfer = operation == Operation::Read || operation == Operation::Write;
  // Only transfers take this way out; a refused open or create on a device still goes through the
  // table.
  if (is_device && transfer) return kDeviceIoError;
  for (const Row& row : kFailures) {
    // The enumerator's value is the column index: NoSpace during Write (4) gives kDiskFull, but
    // during Create (2) it gives kTooManyFiles.
    if (row.refusal == refusal) return row.by_operation[static_cast<std::size_t>(operation)];
  }
  // A refusal without a row is treated as Other. That row must stay in the table, or this call
  // would repeat without end.
  return failure_for(operation, Refusal::Other);
}

}  // namespace mero::files
