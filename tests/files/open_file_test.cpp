#include "files/open_file.h"

#include <gtest/gtest.h>

#include <string>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "support/memory_file_system.h"

namespace mero::files {
namespace {

using Call = MemoryFileSystem::Call;

// 0 when `path` opens in `mode`, else the failure number; the file is closed again.
int open_outcome(MemoryFileSystem& file_system, const std::string& path, Mode mode) {
  try {
    OpenFile file(file_system, path, mode);
    file.close();
    return 0;
  } catch (const Failure& failure) {
    return failure.number;
  }
}

TEST(OpenFile, HostsRefusalsToRead) {
  const struct {
    Refusal refusal;
    int failure;
  } cases[] = {
      {Refusal::PathMissing, failure::kPathNotFound},
      {Refusal::FileMissing, failure::kFileNotFound},
      {Refusal::AccessDenied, failure::kPathFileAccessError},
      {Refusal::Locked, failure::kPermissionDenied},
      {Refusal::TooManyOpen, failure::kFileNotFound},
      {Refusal::NoDevice, failure::kDeviceUnavailable},
      {Refusal::DeviceError, failure::kDeviceIoError},
      {Refusal::Other, failure::kFileNotFound},
  };
  for (const auto& c : cases) {
    MemoryFileSystem file_system;
    file_system.add_file("/work/in.txt", "x");
    file_system.inject(Call::OpenForReading, c.refusal);
    EXPECT_EQ(open_outcome(file_system, "/work/in.txt", Mode::Read), c.failure) << int(c.refusal);
  }
}

TEST(OpenFile, HostsRefusalsToWrite) {
  const struct {
    Refusal first_open;
    Refusal create;
    Refusal second_open;
    int failure;
  } cases[] = {
      {Refusal::PathMissing, Refusal::None, Refusal::None, failure::kPathNotFound},
      {Refusal::AccessDenied, Refusal::None, Refusal::None, failure::kPathFileAccessError},
      {Refusal::Locked, Refusal::None, Refusal::None, failure::kPermissionDenied},
      {Refusal::TooManyOpen, Refusal::None, Refusal::None, failure::kTooManyFiles},
      {Refusal::Other, Refusal::None, Refusal::None, failure::kTooManyFiles},
      {Refusal::QuotaExceeded, Refusal::None, Refusal::None, failure::kDiskFull},
      {Refusal::FileMissing, Refusal::AccessDenied, Refusal::None, failure::kPathFileAccessError},
      {Refusal::FileMissing, Refusal::NoSpace, Refusal::None, failure::kTooManyFiles},
      {Refusal::FileMissing, Refusal::FileMissing, Refusal::None, failure::kFileNotFound},
      {Refusal::FileMissing, Refusal::TooManyOpen, Refusal::None, failure::kTooManyFiles},
      {Refusal::FileMissing, Refusal::Other, Refusal::None, failure::kTooManyFiles},
      {Refusal::FileMissing, Refusal::Locked, Refusal::None, failure::kPermissionDenied},
      {Refusal::FileMissing, Refusal::None, Refusal::FileMissing, failure::kFileNotFound},
      {Refusal::FileMissing, Refusal::None, Refusal::AccessDenied, failure::kPathFileAccessError},
      {Refusal::FileMissing, Refusal::None, Refusal::TooManyOpen, failure::kTooManyFiles},
      {Refusal::FileMissing, Refusal::None, Refusal::None, 0},
  };
  for (const auto& c : cases) {
    MemoryFileSystem file_system;
    file_system.inject(Call::OpenForWriting, c.first_open);
    if (c.create != Refusal::None) file_system.inject(Call::CreateEmpty, c.create);
    if (c.second_open != Refusal::None) file_system.inject(Call::OpenForWriting, c.second_open);
    EXPECT_EQ(open_outcome(file_system, "/work/out.txt", Mode::Write), c.failure)
        << int(c.first_open) << " " << int(c.create) << " " << int(c.second_open);
    EXPECT_EQ(file_system.open_handles(), 0u);
  }
}

TEST(OpenFile, RefusedByWhatIsThere) {
  MemoryFileSystem file_system;
  file_system.add_file("/work/locked.txt", "x", /*writable=*/false);
  file_system.add_directory("/work/sub");
  EXPECT_EQ(open_outcome(file_system, "/work/locked.txt", Mode::Write), failure::kPathFileAccessError);
  EXPECT_EQ(open_outcome(file_system, "/work/locked.txt", Mode::Read), 0);
  EXPECT_EQ(open_outcome(file_system, "/work/sub", Mode::Write), failure::kPathFileAccessError);
  EXPECT_EQ(open_outcome(file_system, "/work/sub", Mode::Read), failure::kPathFileAccessError);
  EXPECT_EQ(open_outcome(file_system, "/work/nodir/x.txt", Mode::Write), failure::kPathNotFound);
  EXPECT_EQ(open_outcome(file_system, "/work/nodir/x.txt", Mode::Read), failure::kPathNotFound);
  EXPECT_EQ(open_outcome(file_system, "/work/none.txt", Mode::Read), failure::kFileNotFound);
  EXPECT_EQ(file_system.contents("/work/locked.txt"), "x");
  EXPECT_FALSE(file_system.contents("/work/none.txt"));
}

TEST(OpenFile, ARefusedReadOfADeviceIsAnIoError) {
  for (const bool device : {false, true}) {
    MemoryFileSystem file_system;
    if (device) {
      file_system.add_device("/work/in");
    } else {
      file_system.add_file("/work/in", "x");
    }
    file_system.inject(Call::Read, Refusal::AccessDenied);
    OpenFile file(file_system, "/work/in", Mode::Read);
    try {
      file.next_byte();
      ADD_FAILURE() << "read not refused";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number,
                device ? failure::kDeviceIoError : failure::kPathFileAccessError);
    }
  }
}

TEST(OpenFile, EndOfFileMarkStaysTheEnd) {
  MemoryFileSystem file_system;
  file_system.add_file("/work/in", "a\x1a" "b");
  OpenFile file(file_system, "/work/in", Mode::Read);
  EXPECT_EQ(file.next_byte(), 'a');
  EXPECT_EQ(file.next_byte(), std::nullopt);
  EXPECT_EQ(file.next_byte(), std::nullopt);
  EXPECT_EQ(file_system.calls(Call::Read), 1);  // nothing is read past the mark
  file.close();
}

TEST(OpenFile, UnreadGivesTheSameByteAcrossBlocks) {
  MemoryFileSystem file_system;
  std::string bytes(kBlockSize, 'a');
  bytes += "bc";
  file_system.add_file("/work/in", bytes);
  OpenFile file(file_system, "/work/in", Mode::Read);
  for (std::size_t i = 0; i < kBlockSize; ++i) file.next_byte();
  EXPECT_EQ(file.next_byte(), 'b');
  file.unread_byte();
  EXPECT_EQ(file.next_byte(), 'b');
  EXPECT_EQ(file.next_byte(), 'c');
  file.close();
}

}  // namespace
}  // namespace mero::files
