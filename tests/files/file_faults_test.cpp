// Faults of the host met in the middle of a file branch, as the file-system
// interface reports them (each from its errno value): the branch ends with
// the failure that the errno gives, or loses nothing where the fault is only
// a short count, and leaves no handle open.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "failure/failure_numbers.h"
#include "files/file_session.h"
#include "files/posix_file_system.h"

namespace mero::files {
namespace {

using Call = MemoryFileSystem::Call;
using Outcome = FileSession::Outcome;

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
