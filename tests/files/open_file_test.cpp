/*
 * Checks what number a failed open or read reports, and how bytes come back from a file that did
 * open. The tests run against an in-memory file system that can be seeded with entries and told to
 * refuse a chosen call. A refusal has to be injected before the OpenFile call it should hit. The
 * tests of opening go through one helper that turns the thrown Failure into a plain number, so
 * expected results can sit in tables; the reading tests hold an OpenFile themselves.
 */
#include "files/open_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "support/memory_file_system.h"

namespace mero::files {
namespace {

using Call = MemoryFileSystem::Call;

// 0 when `path` opens in `mode`, else the failure number; the file is closed again.
int open_outcome(MemoryFileSystem& file_system, const std::string& path, Mode mode) {
  // The close stands inside the try, so a Failure thrown while closing is reported just like one
  // from opening.
  try {
    OpenFile file(file_system, path, mode);
    file.close();
    return 0;
  } catch (const Failure& failure) {
    return failure.number;
  }
}

TEST(OpenFile, HostsRefusalsToRead) {
  // Several refusals may share a number: TooManyOpen and Other both come out as kFileNotFound
  // here, while a refused OpenForWriting turns the same two into kTooManyFiles.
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
    // The file is really there, so even the FileMissing row gets its number from the injected
    // refusal.
    file_system.add_file("/work/in.txt", "x");
    file_system.inject(Call::OpenForReading, c.refusal);
    EXPECT_EQ(open_outcome(file_system, "/work/in.txt", Mode::Read), c.failure) << int(c.refusal);
  }
}

TEST(OpenFile, HostsRefusalsToWrite) {
  // `existing` says whether out.txt is there before the open, which can decide the result:
  // AccessDenied on CreateReplacement fails without the file but gives 0 with it. Rows with
  // Refusal::None inject nothing, so their `call` has no effect.
  const struct {
    Call call;
    Refusal refusal;
    bool existing;
    int failure;
  } cases[] = {
      {Call::LookAt, Refusal::AccessDenied, true, failure::kPathFileAccessError},
      {Call::LookAt, Refusal::PathMissing, false, failure::kPathNotFound},
      {Call::OpenForWriting, Refusal::PathMissing, true, failure::kPathNotFound},
      {Call::OpenForWriting, Refusal::AccessDenied, true, failure::kPathFileAccessError},
      {Call::OpenForWriting, Refusal::Locked, true, failure::kPermissionDenied},
      {Call::OpenForWriting, Refusal::TooManyOpen, true, failure::kTooManyFiles},
      {Call::OpenForWriting, Refusal::Other, true, failure::kTooManyFiles},
      {Call::OpenForWriting, Refusal::QuotaExceeded, true, failure::kDiskFull},
      {Call::CreateReplacement, Refusal::AccessDenied, false, failure::kPathFileAccessError},
      // A folder that takes no new file: its file is written in place.
      {Call::CreateReplacement, Refusal::AccessDenied, true, 0},
      {Call::CreateReplacement, Refusal::NoSpace, false, failure::kTooManyFiles},
      {Call::CreateReplacement, Refusal::NoSpace, true, failure::kTooManyFiles},
      {Call::CreateReplacement, Refusal::FileMissing, false, failure::kFileNotFound},
      {Call::CreateReplacement, Refusal::TooManyOpen, false, failure::kTooManyFiles},
      {Call::CreateReplacement, Refusal::Other, false, failure::kTooManyFiles},
      {Call::CreateReplacement, Refusal::Locked, true, failure::kPermissionDenied},
      {Call::CreateReplacement, Refusal::QuotaExceeded, true, failure::kDiskFull},
      {Call::OpenForWriting, Refusal::None, false, 0},
      {Call::OpenForWriting, Refusal::None, true, 0},
  };
  for (const auto& c : cases) {
    MemoryFileSystem file_system;
    if (c.existing) file_system.add_file("/work/out.txt", "old");
    if (c.refusal != Refusal::None) file_system.inject(c.call, c.refusal);
    EXPECT_EQ(open_outcome(file_system, "/work/out.txt", Mode::Write), c.failure)
        << int(c.call) << " " << int(c.refusal) << " existing " << c.existing;
    // This holds for failed opens too: a constructor that throws leaves no OpenFile to close, so a
    // handle taken before the refusal must already be released.
    EXPECT_EQ(file_system.open_handles(), 0u);
    if (c.failure != 0) {
      // A refused open leaves the folder as it was: no replacement file stays behind, no new
      // out.txt appears, and an old one keeps its bytes.
      EXPECT_EQ(file_system.list_directory("/work"),
                c.existing ? std::vector<std::string>{"out.txt"} : std::vector<std::string>{});
      EXPECT_EQ(file_system.contents("/work/out.txt"),
                c.existing ? std::optional<std::string>("old") : std::nullopt);
    }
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
  // A missing folder gives kPathNotFound in both modes; a missing file in a folder that exists
  // gives kFileNotFound when read.
  EXPECT_EQ(open_outcome(file_system, "/work/nodir/x.txt", Mode::Write), failure::kPathNotFound);
  EXPECT_EQ(open_outcome(file_system, "/work/nodir/x.txt", Mode::Read), failure::kPathNotFound);
  EXPECT_EQ(open_outcome(file_system, "/work/none.txt", Mode::Read), failure::kFileNotFound);
  // The refused write must not have emptied the file, nor the refused read have created one.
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
    // Only Read is refused, so the open succeeds and the failure first shows in next_byte. It
    // stands outside the try, so a refused open would not pass for a refused read.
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
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one:
  // unsplit, it would read as \x1ab.
  file_system.add_file("/work/in", "a\x1a" "b");
  OpenFile file(file_system, "/work/in", Mode::Read);
  EXPECT_EQ(file.next_byte(), 'a');
  EXPECT_EQ(file.next_byte(), std::nullopt);
  // Asked again, the file must still report its end and not go on to 'b'.
  EXPECT_EQ(file.next_byte(), std::nullopt);
  EXPECT_EQ(file_system.calls(Call::Read), 1);  // nothing is read past the mark
  file.close();
}

TEST(OpenFile, UnreadGivesTheSameByteAcrossBlocks) {
  MemoryFileSystem file_system;
  // With kBlockSize bytes of 'a' in front, 'b' is the first byte beyond one full block and 'c' the
  // next.
  std::string bytes(kBlockSize, 'a');
  bytes += "bc";
  file_system.add_file("/work/in", bytes);
  OpenFile file(file_system, "/work/in", Mode::Read);
  for (std::size_t i = 0; i < kBlockSize; ++i) file.next_byte();
  EXPECT_EQ(file.next_byte(), 'b');
  // Stepping back right after crossing the boundary must give 'b' again, then 'c', so exactly one
  // byte is repeated and none is lost.
  file.unread_byte();
  EXPECT_EQ(file.next_byte(), 'b');
  EXPECT_EQ(file.next_byte(), 'c');
  file.close();
}

}  // namespace
}  // namespace mero::files
