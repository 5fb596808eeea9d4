// The file branches: the saved result file, and faults of the host met in
// the middle of a branch.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "failure/failure_numbers.h"
#include "files/file_session.h"
#include "os/posix_file_system.h"
#include "support/run_program.h"
#include "support/scratch_device.h"

namespace mero::files {
namespace {

using Call = MemoryFileSystem::Call;
using Outcome = FileSession::Outcome;

const Outcome kSaved = text_outcome("");

TEST(ResultFile, HoldsTheResultAndALineEnd) {
  const struct {
    std::string result;
    std::string file;
  } cases[] = {
      {"", "\r\n"},
      {"Xq=Z-", "Xq=Z-\r\n"},
      {std::string("a\x1a\r\n\0\xff ", 7), std::string("a\x1a\r\n\0\xff \r\n", 9)},
      {std::string(600, 'k'), std::string(600, 'k') + "\r\n"},
  };
  for (const auto& c : cases) {
    FileSession session("out.txt");
    EXPECT_EQ(session.save(c.result), kSaved);
    EXPECT_EQ(session.file_system.contents("/work/out.txt"), c.file);
    EXPECT_EQ(session.file_system.open_handles(), 0u);
  }
}

TEST(ResultFile, ReplacesALongerFile) {
  for (const std::string& result : {std::string(), std::string("new"), std::string(1500, 'n')}) {
    FileSession session("OLD.TXT");
    session.file_system.add_file("/work/old.txt", std::string(3000, 'o'));
    EXPECT_EQ(session.save(result), kSaved);
    EXPECT_EQ(session.file_system.contents("/work/old.txt"), result + "\r\n");
  }
}

TEST(ResultFile, NamesReachTheHostFile) {
  const struct {
    const char* typed;
    const char* existing;  // a file there before, or nothing
    const char* saved;     // where the line lands
  } cases[] = {
      {"Out.Txt", nullptr, "/work/out.txt"},
      {"longfilename", nullptr, "/work/longfile.nam"},
      {"notes.txt", "/work/Notes.TXT", "/work/Notes.TXT"},
      {"..\\up.txt", nullptr, "/up.txt"},
      {"c:\\work\\abs.txt", nullptr, "/work/abs.txt"},
      {" x ", nullptr, "/work/ x "},
      {"x.", nullptr, "/work/x"},
  };
  for (const auto& c : cases) {
    FileSession session(c.typed);
    if (c.existing) session.file_system.add_file(c.existing, "old");
    EXPECT_EQ(session.save("r"), kSaved) << c.typed;
    EXPECT_EQ(session.file_system.contents(c.saved), "r\r\n") << c.typed;
  }
}

TEST(ResultFile, AsksForTheNameThenClearsTheScreen) {
  FileSession session("out.txt");
  session.console.print_line("the result");
  session.save("r");
  EXPECT_EQ(session.display.transcript(), "the result\nEnter filename.\nout.txt\n");
  EXPECT_EQ(screen_row(session.console.screen(), 1), "");
  EXPECT_EQ(screen_row(session.console.screen(), 2), "");
}

// A missing file and a file of one link are written as a new file beside
// them, which takes the name at the close; a file with other links is
// written in place, as the other names must see the new bytes too.
TEST(ResultFile, ANewFileTakesTheNameUnlessTheOldHasOtherLinks) {
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> existing;
    bool replaced;
  } cases[] = {
      {"no file", [](auto&) {}, true},
      {"a file", [](auto& fs) { fs.add_file("/work/out.txt", "old"); }, true},
      {"a file with two links", [](auto& fs) { fs.add_linked_file("/work/out.txt", "old"); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSession session("out.txt");
    c.existing(session.file_system);
    EXPECT_EQ(session.save("r"), kSaved);
    EXPECT_EQ(session.file_system.contents("/work/out.txt"), "r\r\n");
    EXPECT_EQ(session.file_system.list_directory("/work"), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(session.file_system.calls(Call::CreateReplacement), c.replaced ? 1 : 0);
    EXPECT_EQ(session.file_system.calls(Call::Sync), c.replaced ? 1 : 0);
    EXPECT_EQ(session.file_system.calls(Call::Replace), c.replaced ? 1 : 0);
    EXPECT_EQ(session.file_system.calls(Call::SyncFolder), c.replaced ? 1 : 0);
    EXPECT_EQ(session.file_system.calls(Call::Cut), c.replaced ? 0 : 1);
  }
}

// A link that may be followed: the file it leads to is replaced in its own
// folder, and the link stays. One that may not refuses the save.
TEST(ResultFile, ThroughASymbolicLink) {
  const struct {
    const char* what;
    bool followable;
    bool dangling;
    Outcome outcome;
  } cases[] = {
      {"to a file", true, false, kSaved},
      {"to no file yet", true, true, kSaved},
      {"planted by another user", false, false, failure_outcome(failure::kPathFileAccessError)},
      {"planted, to no file", false, true, failure_outcome(failure::kPathFileAccessError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSession session("out.txt");
    session.file_system.add_link("/work/out.txt", "/data/real.txt", c.followable);
    session.file_system.add_directory("/data");
    if (!c.dangling) session.file_system.add_file("/data/real.txt", "old");
    EXPECT_EQ(session.save("r"), c.outcome);
    EXPECT_EQ(session.file_system.link_target("/work/out.txt"), "/data/real.txt");
    const bool saved = c.outcome == kSaved;
    EXPECT_EQ(session.file_system.contents("/data/real.txt"),
              saved      ? std::optional<std::string>("r\r\n")
              : c.dangling ? std::nullopt
                           : std::optional<std::string>("old"));
    EXPECT_EQ(session.file_system.list_directory("/data"),
              saved || !c.dangling ? std::vector<std::string>{"real.txt"}
                                   : std::vector<std::string>{});
  }
}

TEST(ResultFile, WrittenInBlocksOfFiveHundredTwelve) {
  FileSession session("big.txt");
  EXPECT_EQ(session.save(std::string(5000, 'b')), kSaved);
  const std::vector<std::size_t> blocks = {512, 512, 512, 512, 512, 512, 512, 512, 512, 394};
  EXPECT_EQ(session.file_system.write_sizes(), blocks);
  EXPECT_EQ(session.file_system.contents("/work/big.txt")->size(), 5002u);
}

TEST(ResultFile, DeviceTakesOneByteAtATimeWithoutTheMark) {
  FileSession session("/dev/lp0");
  session.file_system.add_device("/dev/lp0");
  EXPECT_EQ(session.save("a\x1a" "b"), kSaved);
  EXPECT_EQ(session.file_system.contents("/dev/lp0"), "ab\r\n");
  EXPECT_EQ(session.file_system.write_sizes(), std::vector<std::size_t>(4, 1));
  EXPECT_EQ(session.file_system.calls(Call::Cut), 0);
}

// A save that fails leaves the old file as it was and no new file beside
// it; a file written in place keeps what was written, as before.
TEST(ResultFile, AFailedSaveKeepsTheOldFile) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "in place" : "replaced");
    FileSession session("full.txt");
    if (linked) {
      session.file_system.add_linked_file("/work/full.txt", "old contents");
    } else {
      session.file_system.add_file("/work/full.txt", "old contents");
    }
    session.file_system.limit_writes(100);
    EXPECT_EQ(session.save(std::string(700, 'f')), failure_outcome(failure::kDiskFull));
    // In place, the first block went in part; the end of the run tries the
    // rest once more.
    EXPECT_EQ(session.file_system.contents("/work/full.txt"),
              linked ? std::string(200, 'f') : "old contents");
    EXPECT_EQ(session.file_system.list_directory("/work"), std::vector<std::string>{"full.txt"});
    EXPECT_EQ(session.file_system.open_handles(), 0u);
  }
}

enum class Target { File, Linked, Device };

TEST(ResultFile, RefusedTransfers) {
  const struct {
    Call call;
    Refusal refusal;
    Target target;
    int failure;
  } cases[] = {
      {Call::Write, Refusal::Locked, Target::File, failure::kPermissionDenied},
      {Call::Write, Refusal::AccessDenied, Target::File, failure::kPathFileAccessError},
      {Call::Write, Refusal::NoSpace, Target::File, failure::kDiskFull},
      {Call::Write, Refusal::QuotaExceeded, Target::File, failure::kDiskFull},
      {Call::Write, Refusal::DeviceError, Target::File, failure::kDeviceIoError},
      {Call::Write, Refusal::Other, Target::File, failure::kPathFileAccessError},
      {Call::Write, Refusal::NoSpace, Target::Linked, failure::kDiskFull},
      {Call::Write, Refusal::Locked, Target::Device, failure::kDeviceIoError},
      {Call::Write, Refusal::Other, Target::Device, failure::kDeviceIoError},
      {Call::Cut, Refusal::AccessDenied, Target::Linked, failure::kPathFileAccessError},
      {Call::Sync, Refusal::NoSpace, Target::File, failure::kDiskFull},
      {Call::Sync, Refusal::DeviceError, Target::File, failure::kDeviceIoError},
      {Call::Close, Refusal::Locked, Target::File, failure::kPermissionDenied},
      {Call::Close, Refusal::Other, Target::File, failure::kPathFileAccessError},
      {Call::Close, Refusal::Other, Target::Linked, failure::kPathFileAccessError},
      {Call::Close, Refusal::Other, Target::Device, failure::kDeviceIoError},
      {Call::Replace, Refusal::AccessDenied, Target::File, failure::kPathFileAccessError},
      {Call::Replace, Refusal::NoSpace, Target::File, failure::kDiskFull},
      {Call::Replace, Refusal::DeviceError, Target::File, failure::kDeviceIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "call " << int(c.call) << " refusal " << int(c.refusal)
                                    << " target " << int(c.target));
    FileSession session("/dev/x");
    switch (c.target) {
      case Target::File:
        session.file_system.add_file("/dev/x", "old");
        break;
      case Target::Linked:
        session.file_system.add_linked_file("/dev/x", "old");
        break;
      case Target::Device:
        session.file_system.add_device("/dev/x");
        break;
    }
    // A replaced file's first close gives back the old file, which was only
    // looked at.
    const int nth = c.call == Call::Close && c.target == Target::File ? 2 : 1;
    session.file_system.inject_at(c.call, nth, c.refusal);
    EXPECT_EQ(session.save("r"), failure_outcome(c.failure));
    EXPECT_EQ(session.file_system.open_handles(), 0u);
    if (c.target == Target::File) {
      EXPECT_EQ(session.file_system.contents("/dev/x"), "old");
      EXPECT_EQ(session.file_system.list_directory("/dev"), std::vector<std::string>{"x"});
    }
  }
}

// Once the new file has the name, the old one is gone: a folder that cannot
// be written through is reported, with the new file in place.
TEST(ResultFile, AFolderNotWrittenThroughIsReported) {
  FileSession session("out.txt");
  session.file_system.add_file("/work/out.txt", "old");
  session.file_system.inject(Call::SyncFolder, Refusal::DeviceError);
  EXPECT_EQ(session.save("r"), failure_outcome(failure::kDeviceIoError));
  EXPECT_EQ(session.file_system.contents("/work/out.txt"), "r\r\n");
  EXPECT_EQ(session.file_system.list_directory("/work"), std::vector<std::string>{"out.txt"});
}

TEST(ResultFile, ShortWriteOnADevice) {
  FileSession session("/dev/x");
  session.file_system.add_device("/dev/x");
  session.file_system.limit_writes(0);
  EXPECT_EQ(session.save("r"), failure_outcome(failure::kDeviceIoError));
}

// Faults of the host met in the middle of a file branch, as the file-system
// interface reports them (each from its errno value): the branch ends with
// the failure that the errno gives, or loses nothing where the fault is only
// a short count, and leaves no handle open. A save that fails leaves the old
// file byte for byte and nothing new beside it.
enum class Branch { Save, Encode, Decode };

// 150 lines of 10 bytes: three blocks to read.
std::string source_file() {
  std::string file;
  for (int line = 0; line < 150; ++line) file += "line " + std::to_string(1000 + line) + "\r\n";
  return file;
}
std::string source_text() {
  std::string text;
  for (int line = 0; line < 150; ++line) {
    text += (line ? ", line " : "line ") + std::to_string(1000 + line);
  }
  return text;
}

// A result of 1500 bytes: with its line end, three blocks to write.
std::string result() {
  std::string text;
  while (text.size() < 1500) text += "Xq=Z-" + std::to_string(text.size());
  text.resize(1500);
  return text;
}

template <typename Session>
Outcome run_branch(Session& session, Branch branch, std::string_view result) {
  switch (branch) {
    case Branch::Save:
      return session.save(result);
    case Branch::Encode:
      return session.encode();
    case Branch::Decode:
      return session.decode();
  }
  return {};
}

// Saved, the result's bytes would act on a terminal as its commands; read,
// the keyboard's own bytes would be the file and no key could end it.
TEST(TextFiles, ATerminalIsNeitherASaveTargetNorASource) {
  for (const Branch branch : {Branch::Save, Branch::Encode, Branch::Decode}) {
    SCOPED_TRACE(int(branch));
    FileSession session("/dev/tty");
    session.file_system.add_terminal("/dev/tty", "typed\r\n");
    EXPECT_EQ(run_branch(session, branch, "\x1b" "c\x1b]52;c;eA==\x07"),
              failure_outcome(failure::kDeviceUnavailable));
    EXPECT_EQ(session.file_system.contents("/dev/tty"), "");
    EXPECT_TRUE(session.file_system.write_sizes().empty());
    EXPECT_TRUE(session.file_system.read_sizes().empty());
    EXPECT_EQ(session.file_system.open_handles(), 0u);
  }
}

TEST(FileFaults, EachEndsWithItsFailureOrLosesNothing) {
  const auto at = [](Call call, int nth, int error) {
    return [=](MemoryFileSystem& fs) { fs.inject_at(call, nth, os::refusal_for_errno(error)); };
  };
  const struct {
    const char* what;
    Branch branch;
    std::function<void(MemoryFileSystem&)> inject;
    Outcome outcome;
    bool new_file_left = false;  // it could not be taken away
  } cases[] = {
      {"reads of one byte", Branch::Encode, [](auto& fs) { fs.limit_reads(1); },
       text_outcome(source_text())},
      {"reads of seven bytes", Branch::Encode, [](auto& fs) { fs.limit_reads(7); },
       text_outcome(source_text())},
      {"reads of one byte", Branch::Decode, [](auto& fs) { fs.limit_reads(1); },
       text_outcome("line 1000")},
      {"EIO on the second read", Branch::Encode, at(Call::Read, 2, EIO),
       failure_outcome(failure::kDeviceIoError)},
      {"EIO when closing after the read", Branch::Encode, at(Call::Close, 1, EIO),
       failure_outcome(failure::kDeviceIoError)},
      {"writes of 100 bytes", Branch::Save, [](auto& fs) { fs.limit_writes(100); },
       failure_outcome(failure::kDiskFull)},
      {"a short second write", Branch::Save, [](auto& fs) { fs.shorten_write_at(2, 100); },
       failure_outcome(failure::kDiskFull)},
      {"ENOSPC on the first write", Branch::Save, at(Call::Write, 1, ENOSPC),
       failure_outcome(failure::kDiskFull)},
      {"ENOSPC on the second write", Branch::Save, at(Call::Write, 2, ENOSPC),
       failure_outcome(failure::kDiskFull)},
      {"ENOSPC on the last write", Branch::Save, at(Call::Write, 3, ENOSPC),
       failure_outcome(failure::kDiskFull)},
      {"EFBIG on the second write", Branch::Save, at(Call::Write, 2, EFBIG),
       failure_outcome(failure::kDiskFull)},
      {"EDQUOT on the second write", Branch::Save, at(Call::Write, 2, EDQUOT),
       failure_outcome(failure::kDiskFull)},
      {"EIO on each write", Branch::Save, at(Call::Write, 1, EIO),
       failure_outcome(failure::kDeviceIoError)},
      {"EIO on the last write", Branch::Save, at(Call::Write, 3, EIO),
       failure_outcome(failure::kDeviceIoError)},
      {"ENOSPC making the new file", Branch::Save, at(Call::CreateReplacement, 1, ENOSPC),
       failure_outcome(failure::kTooManyFiles)},
      {"EDQUOT making the new file", Branch::Save, at(Call::CreateReplacement, 1, EDQUOT),
       failure_outcome(failure::kDiskFull)},
      {"EIO making the new file", Branch::Save, at(Call::CreateReplacement, 1, EIO),
       failure_outcome(failure::kDeviceIoError)},
      // A folder that takes no new file: its file is written in place.
      {"a read-only folder", Branch::Save, at(Call::CreateReplacement, 1, EACCES), kSaved},
      {"a read-only file system", Branch::Save, at(Call::CreateReplacement, 1, EROFS),
       failure_outcome(failure::kPermissionDenied)},
      // Some file systems report a full disk or a write error only when the
      // data goes to the medium, or at the close (the second: the first
      // gives back the old file, which was only looked at).
      {"ENOSPC at the sync", Branch::Save, at(Call::Sync, 1, ENOSPC),
       failure_outcome(failure::kDiskFull)},
      {"EIO at the sync", Branch::Save, at(Call::Sync, 1, EIO),
       failure_outcome(failure::kDeviceIoError)},
      {"ENOSPC at the close", Branch::Save, at(Call::Close, 2, ENOSPC),
       failure_outcome(failure::kDiskFull)},
      {"EDQUOT at the close", Branch::Save, at(Call::Close, 2, EDQUOT),
       failure_outcome(failure::kDiskFull)},
      {"EIO at the close", Branch::Save, at(Call::Close, 2, EIO),
       failure_outcome(failure::kDeviceIoError)},
      {"ENOSPC at the rename", Branch::Save, at(Call::Replace, 1, ENOSPC),
       failure_outcome(failure::kDiskFull)},
      {"EIO at the rename", Branch::Save, at(Call::Replace, 1, EIO),
       failure_outcome(failure::kDeviceIoError)},
      // A sticky folder of another user lets a new file in, but not over
      // that user's file.
      {"EPERM at the rename", Branch::Save, at(Call::Replace, 1, EPERM),
       failure_outcome(failure::kPathFileAccessError)},
      {"the new file cannot be taken away", Branch::Save,
       [](auto& fs) {
         fs.inject_at(Call::Write, 1, os::refusal_for_errno(ENOSPC));
         fs.inject_at(Call::Remove, 1, os::refusal_for_errno(EIO));
       },
       failure_outcome(failure::kDiskFull), true},
      {"no fault", Branch::Save, [](auto&) {}, kSaved},
  };
  const std::string old_file = std::string(841, 'o');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSession session;
    session.file_system.add_file("/work/file.txt",
                                 c.branch == Branch::Save ? old_file : source_file());
    c.inject(session.file_system);
    EXPECT_EQ(run_branch(session, c.branch, result()), c.outcome);
    EXPECT_EQ(session.file_system.open_handles(), 0u) << "a handle left open";
    if (c.branch != Branch::Save) continue;
    EXPECT_EQ(session.file_system.contents("/work/file.txt"),
              c.outcome == kSaved ? result() + "\r\n" : old_file);
    EXPECT_EQ(session.file_system.list_directory("/work").size(), c.new_file_left ? 2u : 1u);
  }
}

std::size_t open_descriptors() {
  const std::filesystem::directory_iterator entries("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// The name of `path`, typed with the drive letter and backslashes.
std::string typed_name_of(const std::string& path) {
  std::string typed = "C:" + path;
  std::replace(typed.begin(), typed.end(), '/', '\\');
  return typed;
}

// The same faults met for real on the host's files, each branch leaving no
// descriptor open behind it. A save goes to scratch nodes of the null and
// the full device, never to the machine's own.
TEST(FileFaults, OnTheHostNoDescriptorIsLeft) {
  const TempDir scratch;
  std::string no_device;
  const std::string null_device = scratch_null_device(scratch, no_device);
  const std::string full_device = scratch.file("full");
  const bool devices =
      !null_device.empty() && mknod(full_device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  const struct {
    std::string typed;
    Branch branch;
    Outcome outcome;
    bool on_a_device = false;
  } cases[] = {
      {typed_name_of(full_device), Branch::Save, failure_outcome(failure::kDeviceIoError),
       true},  // ENOSPC
      {"C:\\PROC\\SELF\\MEM", Branch::Encode, failure_outcome(failure::kDeviceIoError)},  // EIO
      {"C:\\PROC\\SELF", Branch::Decode, failure_outcome(failure::kPathFileAccessError)},
      {"C:\\NODIR\\X", Branch::Save, failure_outcome(failure::kPathNotFound)},
      {"C:\\DEV\\NULL", Branch::Decode, failure_outcome(failure::kInputPastEndOfFile)},
      {"C:\\DEV\\NULL", Branch::Encode, text_outcome("")},
      {typed_name_of(null_device), Branch::Save, text_outcome(""), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (c.on_a_device && !devices) continue;
    const std::size_t before = open_descriptors();
    BasicFileSession<os::PosixFileSystem> session(c.typed);
    EXPECT_EQ(run_branch(session, c.branch, "r"), c.outcome);
    EXPECT_EQ(open_descriptors(), before);
  }
  if (!devices) GTEST_SKIP() << "the saves to devices: " << no_device;
}

}  // namespace
}  // namespace mero::files
