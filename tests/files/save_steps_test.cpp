// The steps of a save on the in-memory file system, as its record of calls
// shows them: a new file private until it is whole and given its bits, then
// written through, renamed and its folder written through; a file written in
// place only after its room is reserved; links and shared folders.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "failure/failure_numbers.h"
#include "files/file_session.h"

namespace mero::files {
namespace {

using Call = MemoryFileSystem::Call;
using Outcome = FileSession::Outcome;

const Outcome kSaved = text_outcome("");
const std::string kResult(1500, 'r');  // three blocks with its line end

// The calls of a save that matter to its safety, in order, each write once
// for a run of writes.
std::vector<Call> steps(const MemoryFileSystem& file_system) {
  static const Call kSteps[] = {Call::CreateReplacement, Call::OpenForWriting, Call::Reserve,
                                Call::Write,   Call::GiveAttributes, Call::Sync,
                                Call::Cut,     Call::Replace,        Call::SyncFolder,
                                Call::Remove};
  std::vector<Call> kept;
  for (const Call call : file_system.call_log()) {
    if (std::find(std::begin(kSteps), std::end(kSteps), call) == std::end(kSteps)) continue;
    if (call == Call::Write && !kept.empty() && kept.back() == Call::Write) continue;
    kept.push_back(call);
  }
  return kept;
}

// Every byte of the result went to a file that only the process user could
// read, whatever the bits the saved file ends with; then the bits.
TEST(SaveSteps, TheNewFileIsPrivateUntilItHoldsTheWholeResult) {
  const struct {
    const char* what;
    mode_t old_mode;  // 0: no file yet
    mode_t saved_mode;
  } cases[] = {
      {"no file yet", 0, 0644},
      {"a file readable by all", 0644, 0644},
      {"a file writable by all", 0666, 0666},
      {"set-user", 04755, 0755},
      {"set-group", 02664, 0664},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSession session("out.txt");
    if (c.old_mode != 0) {
      session.file_system.add_file("/work/out.txt", "old");
      session.file_system.set_mode("/work/out.txt", c.old_mode);
    }
    EXPECT_EQ(session.save(kResult), kSaved);
    EXPECT_EQ(session.file_system.contents("/work/out.txt"), kResult + "\r\n");
    EXPECT_EQ(session.file_system.facts("/work/out.txt")->mode, c.saved_mode);
    ASSERT_FALSE(session.file_system.written_entries().empty());
    for (const EntryFacts& written : session.file_system.written_entries()) {
      EXPECT_EQ(written.mode, 0600u);
      EXPECT_EQ(written.owner, MemoryFileSystem::kUser);
    }
    const std::vector<Call> expected =
        c.old_mode == 0
            ? std::vector<Call>{Call::CreateReplacement, Call::Write, Call::GiveAttributes,
                                Call::Sync, Call::Replace, Call::SyncFolder}
            : std::vector<Call>{Call::OpenForWriting, Call::CreateReplacement, Call::Write,
                                Call::GiveAttributes, Call::Sync, Call::Replace,
                                Call::SyncFolder};
    EXPECT_EQ(steps(session.file_system), expected);
    EXPECT_EQ(session.file_system.open_handles(), 0u);
  }
}

// Where a new file could not be the old one, the old one is written in
// place: its room reserved before the first byte, its old tail cut after the
// last; no new file is made, or it is given up before anything is in it.
TEST(SaveSteps, WrittenInPlaceWhereNoReplacementIsTheOldFile) {
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> setup;
    bool tried_to_create;
  } cases[] = {
      {"a file of two names",
       [](auto& fs) { fs.add_hard_link("/work/other.txt", "/work/out.txt"); }, false},
      {"a file mounted over its name", [](auto& fs) { fs.set_mount_point("/work/out.txt"); },
       false},
      {"another user's writable file",
       [](auto& fs) {
         fs.set_owner("/work/out.txt", MemoryFileSystem::kOtherUser, MemoryFileSystem::kOtherUser);
         fs.set_mode("/work/out.txt", 0666);
       },
       false},
      {"a folder the user may not write", [](auto& fs) { fs.set_mode("/work", 0555); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSession session("out.txt");
    session.file_system.add_file("/work/out.txt", std::string(3000, 'o'));
    c.setup(session.file_system);
    const std::vector<std::string> before = session.file_system.paths();
    EXPECT_EQ(session.save(kResult), kSaved);
    EXPECT_EQ(session.file_system.contents("/work/out.txt"), kResult + "\r\n");
    EXPECT_EQ(session.file_system.paths(), before);
    std::vector<Call> expected = {Call::OpenForWriting, Call::Reserve, Call::Write, Call::Cut};
    if (c.tried_to_create) expected.insert(expected.begin() + 1, Call::CreateReplacement);
    EXPECT_EQ(steps(session.file_system), expected);
  }
}

// A full disk is found when the room is reserved, before any old byte is
// written over.
TEST(SaveSteps, AFullDiskInPlaceLeavesTheOldFile) {
  for (const Refusal refusal : {Refusal::NoSpace, Refusal::QuotaExceeded}) {
    FileSession session("out.txt");
    session.file_system.add_linked_file("/work/out.txt", "old contents");
    session.file_system.inject(Call::Reserve, refusal);
    EXPECT_EQ(session.save(kResult), failure_outcome(failure::kDiskFull));
    EXPECT_EQ(session.file_system.contents("/work/out.txt"), "old contents");
    EXPECT_EQ(session.file_system.calls(Call::Write), 0);
    EXPECT_EQ(session.file_system.open_handles(), 0u);
  }
}

// A save that fails leaves nothing of the new file, and asks for no new
// file again after a refusal.
TEST(SaveSteps, ARefusedNewFileIsNotTriedAgain) {
  for (const Refusal refusal : {Refusal::NoSpace, Refusal::AccessDenied, Refusal::Other}) {
    FileSession session("out.txt");
    session.file_system.inject(Call::CreateReplacement, refusal);
    EXPECT_NE(session.save(kResult), kSaved);
    EXPECT_EQ(session.file_system.calls(Call::CreateReplacement), 1);
    EXPECT_EQ(session.file_system.list_directory("/work"), std::vector<std::string>{});
  }
}

// A link another user planted in a shared folder, as the last component or
// a folder's, leads nowhere; the files behind it and every other entry stay.
TEST(SaveSteps, APlantedLinkInAnyComponentIsRefused) {
  const struct {
    const char* typed;
    const char* link;
    const char* leads_to;
  } cases[] = {
      {"x.txt", "/work/x.txt", "/victim/x.txt"},
      {"x.txt", "/work/x.txt", "/victim/none.txt"},
      {"d\\x.txt", "/work/d", "/victim"},
      {"d\\x.txt", "/work/d", "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link + std::string(" -> ") + c.leads_to);
    FileSession session(c.typed);
    session.file_system.add_file("/victim/x.txt", "victim's");
    session.file_system.add_link(c.link, c.leads_to, /*followable=*/false);
    const std::vector<std::string> before = session.file_system.paths();
    EXPECT_EQ(session.save("r"), failure_outcome(failure::kPathFileAccessError));
    EXPECT_EQ(session.file_system.contents("/victim/x.txt"), "victim's");
    EXPECT_EQ(session.file_system.paths(), before);
    EXPECT_EQ(session.file_system.calls(Call::Write), 0);
  }
}

// The kernel follows at most 40 links in a name, and so does a save.
TEST(SaveSteps, FortyLinksAreFollowedAndNoMore) {
  for (const int links : {40, 41}) {
    SCOPED_TRACE(links);
    FileSession session("l" + std::to_string(links));
    session.file_system.add_file("/work/file", "old");
    for (int n = 1; n <= links; ++n) {
      session.file_system.add_link("/work/l" + std::to_string(n),
                                   n == 1 ? "file" : "l" + std::to_string(n - 1));
    }
    EXPECT_EQ(session.save("r"), links == 40 ? kSaved : failure_outcome(failure::kPathNotFound));
    EXPECT_EQ(session.file_system.contents("/work/file"), links == 40 ? "r\r\n" : "old");
  }
}

// A file left open by a branch that failed is closed before the next one
// opens: never two files open at once.
TEST(SaveSteps, ThePreviousFileIsClosedBeforeTheNextOpens) {
  FileSession session("in.txt");
  session.file_system.add_file("/work/in.txt", std::string(2000, 'i'));
  session.file_system.inject_at(Call::Read, 2, Refusal::DeviceError);
  EXPECT_THROW(session.files.read_source_file(session.console), Failure);
  EXPECT_EQ(session.file_system.open_handles(), 1u);  // still open after the failure
  session.keyboard.then(typed_keys("out.txt"));
  session.keyboard.then({kEnter});
  EXPECT_EQ(session.save("r"), kSaved);
  EXPECT_EQ(session.file_system.most_files_open(), 1u);
  EXPECT_EQ(session.file_system.open_handles(), 0u);
}

}  // namespace
}  // namespace mero::files
