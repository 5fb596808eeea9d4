// The file branches: the saved result file, and faults of the host met in
// the middle of a branch.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "failure/failure_numbers.h"
#include "files/file_session.h"
#include "files/posix_file_system.h"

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

TEST(ResultFile, MadeWhenMissingThenOpenedAgain) {
  FileSession session("new.txt");
  EXPECT_EQ(session.save("r"), kSaved);
  EXPECT_EQ(session.file_system.calls(Call::OpenForWriting), 2);
  EXPECT_EQ(session.file_system.calls(Call::CreateEmpty), 1);
  FileSession existing("new.txt");
  existing.file_system.add_file("/work/new.txt", "");
  EXPECT_EQ(existing.save("r"), kSaved);
  EXPECT_EQ(existing.file_system.calls(Call::OpenForWriting), 1);
  EXPECT_EQ(existing.file_system.calls(Call::CreateEmpty), 0);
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

// The result's bytes would act on a terminal as its commands.
TEST(ResultFile, ATerminalIsNeverASaveTarget) {
  FileSession session("/dev/tty");
  session.file_system.add_terminal("/dev/tty");
  EXPECT_EQ(session.save("\x1b" "c\x1b]52;c;eA==\x07"),
            failure_outcome(failure::kDeviceUnavailable));
  EXPECT_EQ(session.file_system.contents("/dev/tty"), "");
  EXPECT_TRUE(session.file_system.write_sizes().empty());
  EXPECT_EQ(session.file_system.open_handles(), 0u);
}

TEST(ResultFile, FailedWritesKeepWhatWasWritten) {
  FileSession session("full.txt");
  session.file_system.add_file("/work/full.txt", "old contents");
  session.file_system.limit_writes(100);
  EXPECT_EQ(session.save(std::string(700, 'f')), failure_outcome(failure::kDiskFull));
  // The first block went in part; the end of the run tries the rest once more.
  EXPECT_EQ(session.file_system.contents("/work/full.txt"), std::string(200, 'f'));
  EXPECT_EQ(session.file_system.open_handles(), 0u);
}

TEST(ResultFile, RefusedTransfers) {
  const struct {
    Call call;
    Refusal refusal;
    bool device;
    int failure;
  } cases[] = {
      {Call::Write, Refusal::Locked, false, failure::kPermissionDenied},
      {Call::Write, Refusal::AccessDenied, false, failure::kPathFileAccessError},
      {Call::Write, Refusal::NoSpace, false, failure::kDiskFull},
      {Call::Write, Refusal::QuotaExceeded, false, failure::kDiskFull},
      {Call::Write, Refusal::DeviceError, false, failure::kDeviceIoError},
      {Call::Write, Refusal::Other, false, failure::kPathFileAccessError},
      {Call::Write, Refusal::Locked, true, failure::kDeviceIoError},
      {Call::Write, Refusal::Other, true, failure::kDeviceIoError},
      {Call::Cut, Refusal::AccessDenied, false, failure::kPathFileAccessError},
      {Call::Close, Refusal::Locked, false, failure::kPermissionDenied},
      {Call::Close, Refusal::Other, false, failure::kPathFileAccessError},
      {Call::Close, Refusal::Other, true, failure::kDeviceIoError},
  };
  for (const auto& c : cases) {
    FileSession session("/dev/x");
    if (c.device) {
      session.file_system.add_device("/dev/x");
    } else {
      session.file_system.add_file("/dev/x", "");
    }
    session.file_system.inject(c.call, c.refusal);
    EXPECT_EQ(session.save("r"), failure_outcome(c.failure))
        << "call " << int(c.call) << " refusal " << int(c.refusal) << " device " << c.device;
    EXPECT_EQ(session.file_system.open_handles(), 0u);
  }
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
// a short count, and leaves no handle open.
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

TEST(FileFaults, EachEndsWithItsFailureOrLosesNothing) {
  const struct {
    const char* what;
    Branch branch;
    std::function<void(MemoryFileSystem&)> inject;
    Outcome outcome;
    std::size_t saved_at_least = 0;  // saves: bytes of the line that reached the file
  } cases[] = {
      {"reads of one byte", Branch::Encode, [](auto& fs) { fs.limit_reads(1); },
       text_outcome(source_text())},
      {"reads of seven bytes", Branch::Encode, [](auto& fs) { fs.limit_reads(7); },
       text_outcome(source_text())},
      {"reads of one byte", Branch::Decode, [](auto& fs) { fs.limit_reads(1); },
       text_outcome("line 1000")},
      {"EIO on the second read", Branch::Encode,
       [](auto& fs) { fs.inject_at(Call::Read, 2, refusal_for_errno(EIO)); },
       failure_outcome(failure::kDeviceIoError)},
      {"EIO when closing after the read", Branch::Encode,
       [](auto& fs) { fs.inject_at(Call::Close, 1, refusal_for_errno(EIO)); },
       failure_outcome(failure::kDeviceIoError)},
      {"a short second write", Branch::Save, [](auto& fs) { fs.shorten_write_at(2, 100); },
       failure_outcome(failure::kDiskFull), 612},
      {"ENOSPC on the second write", Branch::Save,
       [](auto& fs) { fs.inject_at(Call::Write, 2, refusal_for_errno(ENOSPC)); },
       failure_outcome(failure::kDiskFull), 512},
      {"EFBIG on the second write", Branch::Save,
       [](auto& fs) { fs.inject_at(Call::Write, 2, refusal_for_errno(EFBIG)); },
       failure_outcome(failure::kDiskFull), 512},
      {"EDQUOT on the second write", Branch::Save,
       [](auto& fs) { fs.inject_at(Call::Write, 2, refusal_for_errno(EDQUOT)); },
       failure_outcome(failure::kDiskFull), 512},
      {"EIO on the second write", Branch::Save,
       [](auto& fs) { fs.inject_at(Call::Write, 2, refusal_for_errno(EIO)); },
       failure_outcome(failure::kDeviceIoError), 512},
      {"EIO on the cut", Branch::Save,
       [](auto& fs) { fs.inject_at(Call::Cut, 1, refusal_for_errno(EIO)); },
       failure_outcome(failure::kDeviceIoError)},
      // Some file systems report a full disk or a write error only at the close.
      {"ENOSPC at the close", Branch::Save,
       [](auto& fs) { fs.inject_at(Call::Close, 1, refusal_for_errno(ENOSPC)); },
       failure_outcome(failure::kDiskFull), 1502},
      {"EDQUOT at the close", Branch::Save,
       [](auto& fs) { fs.inject_at(Call::Close, 1, refusal_for_errno(EDQUOT)); },
       failure_outcome(failure::kDiskFull), 1502},
      {"EIO at the close", Branch::Save,
       [](auto& fs) { fs.inject_at(Call::Close, 1, refusal_for_errno(EIO)); },
       failure_outcome(failure::kDeviceIoError), 1502},
  };
  const std::string line = result() + "\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSession session;
    session.file_system.add_file("/work/file.txt", c.branch == Branch::Save ? "" : source_file());
    c.inject(session.file_system);
    EXPECT_EQ(run_branch(session, c.branch, result()), c.outcome);
    EXPECT_EQ(session.file_system.open_handles(), 0u) << "a handle left open";
    if (c.branch == Branch::Save) {
      // What the file holds is the line's beginning: no byte lost or doubled.
      const std::string saved = *session.file_system.contents("/work/file.txt");
      EXPECT_GE(saved.size(), c.saved_at_least);
      EXPECT_EQ(saved, line.substr(0, saved.size()));
    }
  }
}

std::size_t open_descriptors() {
  const std::filesystem::directory_iterator entries("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// The same faults met for real on the host's files, each branch leaving no
// descriptor open behind it.
TEST(FileFaults, OnTheHostNoDescriptorIsLeft) {
  const struct {
    const char* typed;
    Branch branch;
    Outcome outcome;
  } cases[] = {
      {"C:\\DEV\\FULL", Branch::Save, failure_outcome(failure::kDeviceIoError)},  // ENOSPC
      {"C:\\PROC\\SELF\\MEM", Branch::Encode, failure_outcome(failure::kDeviceIoError)},  // EIO
      {"C:\\PROC\\SELF", Branch::Decode, failure_outcome(failure::kPathFileAccessError)},
      {"C:\\NODIR\\X", Branch::Save, failure_outcome(failure::kPathNotFound)},
      {"C:\\DEV\\NULL", Branch::Decode, failure_outcome(failure::kInputPastEndOfFile)},
      {"C:\\DEV\\NULL", Branch::Encode, text_outcome("")},
      {"C:\\DEV\\NULL", Branch::Save, text_outcome("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::size_t before = open_descriptors();
    BasicFileSession<PosixFileSystem> session(c.typed);
    EXPECT_EQ(run_branch(session, c.branch, "r"), c.outcome);
    EXPECT_EQ(open_descriptors(), before);
  }
}

}  // namespace
}  // namespace mero::files
