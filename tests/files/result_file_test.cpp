/*
 * Checks what saving a result leaves behind in an in-memory file system: the bytes and where they
 * land, the sizes of the writes, the outcome given back and the handles still open. A session is
 * built with the name to be typed at the prompt, then the file system is given its files, devices
 * or faults, and only then does save run. That order matters, since save looks the name up and
 * meets the faults as it goes. Counters and limits belong to one session, so table cases build a
 * fresh one each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/failure_numbers.h"
#include "files/file_session.h"

namespace mero::files {
namespace {

using Call = MemoryFileSystem::Call;
using Outcome = FileSession::Outcome;

// A save that succeeds has no text to show, so its outcome equals an empty text outcome; failures
// compare unequal to it.
const Outcome kSaved = text_outcome("");

// The result goes out byte for byte, even 0x1A, NUL and a line end inside it, and CR LF follows.
// An empty result still gives a file of two bytes. The explicit lengths 7 and 9 keep the NUL from
// ending the literals early.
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

// The new contents come to 2, 5 and 1502 bytes, all shorter than the 3000 there before, so any old
// tail left uncut would show up as trailing 'o' bytes.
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
  // The transcript keeps everything ever shown, so it proves the prompt appeared, while the blank
  // rows below prove that the screen was cleared afterwards.
  EXPECT_EQ(session.display.transcript(), "the result\nEnter filename.\nout.txt\n");
  EXPECT_EQ(screen_row(session.console.screen(), 1), "");
  EXPECT_EQ(screen_row(session.console.screen(), 2), "");
}

// For a missing file the first open fails, an empty file is created and the open is repeated,
// which makes two opens and one create. A file already there, even an empty one, needs one open
// and no create.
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
  // The line end is buffered with the text: 5000 + 2 = 5002 bytes, which is nine blocks of 512
  // (4608) and a last one of 394.
  const std::vector<std::size_t> blocks = {512, 512, 512, 512, 512, 512, 512, 512, 512, 394};
  EXPECT_EQ(session.file_system.write_sizes(), blocks);
  EXPECT_EQ(session.file_system.contents("/work/big.txt")->size(), 5002u);
}

TEST(ResultFile, DeviceTakesOneByteAtATimeWithoutTheMark) {
  FileSession session("/dev/lp0");
  session.file_system.add_device("/dev/lp0");
  // The literal is split because "\x1ab" would be read as a single hex escape. A device does not
  // get the 0x1A byte, so "a", "b", CR and LF make four writes of one byte.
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

// The file is written in place, so a failure does not bring the old contents back. With at most
// 100 bytes taken by a write, two attempts leave 200 of the 702 bytes.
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
  // The failure depends on the call, the refusal and the kind of target: a locked write is
  // kPermissionDenied on a file but kDeviceIoError on a device.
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
    // Files and devices share one path, so only the kind of target can change the outcome.
    FileSession session("/dev/x");
    if (c.device) {
      session.file_system.add_device("/dev/x");
    } else {
      session.file_system.add_file("/dev/x", "");
    }
    session.file_system.inject(c.call, c.refusal);
    EXPECT_EQ(session.save("r"), failure_outcome(c.failure))
        << "call " << int(c.call) << " refusal " << int(c.refusal) << " device " << c.device;
    // Holds for a refused close too: the handle must not count as open afterwards.
    EXPECT_EQ(session.file_system.open_handles(), 0u);
  }
}

// No refusal is injected here; a write that takes zero bytes is enough to fail. On a device that
// is an I/O error, whereas a short write to a disk file reports a full disk.
TEST(ResultFile, ShortWriteOnADevice) {
  FileSession session("/dev/x");
  session.file_system.add_device("/dev/x");
  session.file_system.limit_writes(0);
  EXPECT_EQ(session.save("r"), failure_outcome(failure::kDeviceIoError));
}

}  // namespace
}  // namespace mero::files
