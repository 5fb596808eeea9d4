// Saving the result to a file and reading the text from one, with the built
// program in a scratch directory: the bytes on disk, the round trip through a
// second run, and the exact report for every refused name.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/folder_entries.h"
#include "support/report_location.h"
#include "support/run_program.h"

namespace mero {
namespace {

// Typed text encoded with passphrase "secret" and passkey "1", saved as `name`.
std::string save_input(std::string_view text, std::string_view name) {
  return "1\nn\n" + std::string(text) + "\nsecret\n1\ny\n" + std::string(name) + "\n";
}

// The text of file `name` encoded and saved as `saved`.
std::string encode_file_input(std::string_view name, std::string_view saved) {
  return "1\ny\n" + std::string(name) + "\nsecret\n1\ny\n" + std::string(saved) + "\n";
}

// File `name` decoded with the same passphrase and passkey; no save.
std::string decode_file_input(std::string_view name) {
  return "2\ny\n" + std::string(name) + "\nsecret\n1\nn\nx";
}

RunResult run_in(const TempDir& directory, std::string_view input) {
  RunOptions options;
  options.directory = &directory;
  return run_program(input, options);
}

TEST(FilesRun, SavedResultDecodesInALaterRun) {
  TempDir directory;
  const std::string text = "Meet me at noon, by the old mill!";
  const RunResult saved = run_in(directory, save_input(text, "Secret.txt"));
  ASSERT_EQ(saved.status, ExitStatus::exited(0)) << visible(saved.output);
  EXPECT_TRUE(saved.output.ends_with("Save to file? Y/N\n? y\nEnter filename.\nSecret.txt\n"))
      << visible(saved.output);
  EXPECT_EQ(directory.read("secret.txt"), "A1AJrQUGz64@NNSpS/b9-11SwKw9F3gee\r\n");

  const RunResult decoded = run_in(directory, decode_file_input("SECRET.TXT"));
  ASSERT_EQ(decoded.status, ExitStatus::exited(0)) << visible(decoded.output);
  EXPECT_EQ(decoded.output,
            "Do you want to encode(1) or decode(2)?\n"
            "? 2\n"
            "Read from file? Y/N\n"
            "? y\n"
            "Enter filename.\n"
            "SECRET.TXT\n"
            "Enter the passphrase.\n"
            "******\n"
            "Enter the passkey.\n"
            "*\n" +
                text +
                "\n"
                "\n"
                "Save to file? Y/N\n"
                "? n\n"
                "Press any key to continue...\n");
}

// A file written on Linux has LF line ends: each line is an item.
TEST(FilesRun, LinuxLinesEncodeAsItemsAndDecodeBack) {
  TempDir directory;
  directory.write("lines.txt", "one\ntwo\nthree\n");
  const RunResult saved = run_in(directory, encode_file_input("lines.txt", "coded.txt"));
  ASSERT_EQ(saved.status, ExitStatus::exited(0)) << visible(saved.output);
  const RunResult decoded = run_in(directory, decode_file_input("coded.txt"));
  ASSERT_EQ(decoded.status, ExitStatus::exited(0)) << visible(decoded.output);
  EXPECT_NE(decoded.output.find("Enter the passkey.\n*\none, two, three\n\nSave to file? Y/N\n"),
            std::string::npos)
      << visible(decoded.output);
}

// Folders and files with long names are reached by the names they have.
TEST(FilesRun, HostNamesLongerThanEightPlusThree) {
  TempDir directory;
  ASSERT_EQ(::mkdir(directory.file("Documents").c_str(), 0755), 0);
  const RunResult saved = run_in(directory, save_input("hi", "Documents/n.txt"));
  ASSERT_EQ(saved.status, ExitStatus::exited(0)) << visible(saved.output);
  EXPECT_EQ(directory.read("Documents/n.txt"), "13\r\n");

  directory.write("notes.markdown", "one\ntwo\nthree\n");
  const RunResult encoded =
      run_in(directory, encode_file_input("notes.markdown", "documents\\notes.txt"));
  ASSERT_EQ(encoded.status, ExitStatus::exited(0)) << visible(encoded.output);
  const RunResult decoded = run_in(directory, decode_file_input("Documents\\Notes.txt"));
  EXPECT_NE(decoded.output.find("\none, two, three\n"), std::string::npos)
      << visible(decoded.output);
  EXPECT_FALSE(directory.exists("document.s"));
}

// An existing file is reached by the name it has, also where the name is no
// eight-plus-three name: read as the source, then saved over, with nothing
// new beside it.
TEST(FilesRun, LongHostNamesAreReadAndSavedOver) {
  for (const char* name : {"with space.txt", "a.b.c", "Documents/my notes/secret-message.txt",
                           "secret-message.txt", ".hidden"}) {
    SCOPED_TRACE(name);
    TempDir directory;
    std::filesystem::create_directories(directory.file("Documents/my notes"));
    directory.write(name, "one\ntwo\n");
    const std::vector<std::string> before = folder_entries(directory.path());
    const RunResult encoded = run_in(directory, encode_file_input(name, name));
    ASSERT_EQ(encoded.status, ExitStatus::exited(0)) << visible(encoded.output);
    EXPECT_NE(directory.read(name), "one\ntwo\n");
    EXPECT_TRUE(directory.read(name).ends_with("\r\n"));
    EXPECT_EQ(folder_entries(directory.path()), before);
    EXPECT_EQ(folder_entries(directory.file("Documents/my notes")).size(),
              std::string_view(name).starts_with("Documents") ? 1u : 0u);
    const RunResult decoded = run_in(directory, decode_file_input(name));
    EXPECT_NE(decoded.output.find("\none, two\n"), std::string::npos) << visible(decoded.output);
  }
}

// A file that only looks the same in eight-plus-three shape is read, but a
// save never writes it: it makes the file of the name typed.
TEST(FilesRun, ASaveNeverWritesAFileThatOnlyLooksTheSame) {
  const struct {
    const char* existing;
    const char* typed;
    const char* saved;
  } cases[] = {
      {"index.html", "index.htm", "index.htm"},
      {"diary.txt~", "diary.txt", "diary.txt"},
      {"notes.markdown", "NOTES.MAR", "notes.mar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDir directory;
    directory.write(c.existing, "hi\n");
    const RunResult run = run_in(directory, encode_file_input(c.typed, c.typed));
    ASSERT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output);
    EXPECT_EQ(directory.read(c.existing), "hi\n");
    EXPECT_EQ(directory.read(c.saved), "13\r\n");
    EXPECT_EQ(folder_entries(directory.path()).size(), 2u);
  }
}

// The working directory's own path never makes a name too long.
TEST(FilesRun, DeepWorkingDirectories) {
  for (const std::size_t length : {200, 4000}) {
    SCOPED_TRACE(length);
    TempDir directory;
    // Folders of 60 characters below the scratch directory.
    std::string subdirectory;
    while (subdirectory.size() < length) subdirectory += std::string(59, 'd') + "/";
    subdirectory.resize(length - directory.path().size() - 1);
    if (subdirectory.ends_with('/')) subdirectory.back() = 'd';
    ASSERT_EQ(directory.path().size() + 1 + subdirectory.size(), length);
    std::filesystem::create_directories(directory.file(subdirectory));
    RunOptions options;
    options.directory = &directory;
    options.subdirectory = subdirectory;
    for (const char* name : {"x.txt", "..\\up.txt"}) {
      const RunResult run = run_program(save_input("hi", name), options);
      EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output);
    }
    EXPECT_EQ(directory.read(subdirectory + "/x.txt"), "13\r\n");
    EXPECT_EQ(directory.read(subdirectory.substr(0, subdirectory.rfind('/')) + "/up.txt"), "13\r\n");
  }
}

TEST(FilesRun, EmptyResultIsALineEnd) {
  TempDir directory;
  const RunResult run = run_in(directory, save_input("", "empty.txt"));
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output);
  EXPECT_EQ(directory.read("empty.txt"), "\r\n");
}

TEST(FilesRun, LongSourceFileThroughToALongResult) {
  TempDir directory;
  std::string source;
  std::string joined;
  for (int line = 0; line < 60; ++line) {
    const std::string item = "line number " + std::to_string(line);
    source += item + "\r\n";
    joined += (line ? ", " : "") + item;
  }
  directory.write("source.txt", source);
  directory.write("result.txt", std::string(5000, 'o'));  // replaced, not kept
  const RunResult run = run_in(directory, encode_file_input("source.txt", "result.txt"));
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output);
  ASSERT_GT(joined.size(), 512u);
  EXPECT_EQ(directory.read("result.txt"),
            "x3VDrL:FVA5rScGKvm19LydLDD9.Lrg;@U9Sj2/1J9zpSe3LUG@'UVUJGHe4K1LBrV8dsUlrFOrm1S1SmjQs"
            "BDSNp9mu@A4@:Q91W4ic9x3VDrL:FVA5rDcGKvm19LydLDD9=Lrg;@U9Sj2/1J9qpSe3LUG@'UVUJG4rOrm1"
            "S1SmjQsBDSP4c9x3VDrL:FVA5r.KLrg;@U9Sj2/1J9:He4K1LBrV8dsUlrETp9mu@A4@:Q91W44zcGKvm19L"
            "ydLDD9.VpSe3LUG@'UVUJG4XOrm1S1SmjQsBDSP>c9x3VDrL:FVA5r.0Lrg;@U9Sj2/1J9zOe4K1LBrV8dsU"
            "lrwPp9mu@A4@:Q91W48KcGKvm19LydLDD9KjpSe3LUG@'UVUJG8FOrm1S1SmjQsBDSihc9x3VDrL:FVA5rKe"
            "Lrg;@U9Sj2/1J9z;e4K1LBrV8dsUlrw3p9mu@A4@:Q91W480cGKvm19LydLDD94CpSe3LUG@'UVUJGHEOrm1"
            "S1SmjQsBDSL8c9x3VDrL:FVA5r44Lrg;@U9Sj2/1J9j5e4K1LBrV8dsUlrxNp9mu@A4@:Q91W4HecGKvm19L"
            "ydLDD942pSe3LUG@'UVUJGH0Orm1S1SmjQsBDSLJc9x3VDrL:FVA5raSLrg;@U9Sj2/1J9!4e4K1LBrV8dsU"
            "lrFip9mu@A4@:Q91W454cGKvm19LydLDD9a!pSe3LUG@'UVUJG5MOrm1S1SmjQsBDSTic9x3VDrL:FVA5raD"
            "Lrg;@U9Sj2/1J9!>e4K1LBrV8dsUlrFap9mu@A4@:Q91W4hScGKvm19LydLDD9z:pSe3LUG@'UVUJGhwOrm1"
            "S1SmjQsBDSNHc9x3VDrL:FVA5rzaLrg;@U9Sj2/1J9ehe4K1LBrV8dsUlrM7p9mu@A4@:Q91W4hDcGKvm19L"
      "ydLDD9zYpSe3LUG@'UVUJGh>\r\n");
}

// The longest text a file can give, two lines joined to 32767 characters,
// encodes and decodes back whole.
TEST(FilesRun, TheLongestFileTextEncodesAndDecodes) {
  TempDir directory;
  std::string words;
  while (words.size() < 16383) words += "meet me at noon by the old mill ";
  // Each line ends in a letter: blanks at an item's end are no part of it.
  const std::string first = words.substr(0, 16381) + "x";
  const std::string second = words.substr(1, 16382) + "y";
  const std::string joined = first + ", " + second;
  ASSERT_EQ(joined.size(), 32767u);
  directory.write("long.txt", first + "\n" + second + "\n");
  const RunResult encoded = run_in(directory, encode_file_input("long.txt", "coded.txt"));
  ASSERT_EQ(encoded.status, ExitStatus::exited(0)) << visible(encoded.output.substr(0, 400));
  const std::string coded = directory.read("coded.txt");
  EXPECT_EQ(coded.size(), joined.size() + 2);
  EXPECT_NE(coded.substr(0, 100), joined.substr(0, 100));
  const RunResult decoded =
      run_in(directory, "2\ny\ncoded.txt\nsecret\n1\ny\nplain.txt\n");
  ASSERT_EQ(decoded.status, ExitStatus::exited(0)) << visible(decoded.output.substr(0, 400));
  EXPECT_TRUE(directory.read("plain.txt") == joined + "\r\n") << "the decoded text differs";
}

// Started in a folder "v1." next to a folder "v1", a relative name stays in
// the folder the program was started in.
TEST(FilesRun, ARelativeNameStaysInTheWorkingDirectoryWhateverItsName) {
  TempDir directory;
  ASSERT_EQ(mkdir(directory.file("v1.").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(directory.file("v1").c_str(), 0777), 0);
  RunOptions options;
  options.directory = &directory;
  options.subdirectory = "v1.";
  const RunResult run = run_program(save_input("hi", "x.txt"), options);
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output);
  EXPECT_EQ(directory.read("v1./x.txt"), "13\r\n");
  EXPECT_FALSE(directory.exists("v1/x.txt"));
}

TEST(FilesRun, LongNameIsCutToEightPlusThree) {
  TempDir directory;
  const RunResult run = run_in(directory, save_input("hi", "longfilename"));
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output);
  EXPECT_EQ(directory.read("longfile.nam"), "13\r\n");
  EXPECT_FALSE(directory.exists("longfilename"));
}

TEST(FilesRun, RefusedNamesEndWithTheirReport) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"", "Bad file name or number"},
      {"lpt1:", "Device unavailable"},
      {"SCRN:out", "Device unavailable"},
      {"a:x.txt", "Device unavailable"},
      {"a:\\x.txt", "Path not found"},
      {"a*.txt", "Bad file name"},
      {"a;b", "Bad file name"},
      {"x.y.z", "Bad file name"},
      {"longfilename.txt", "Bad file name"},
      {"nodir/x.txt", "Path not found"},
      {"sub", "Path/File access error"},
      {"readonly.txt", "Path/File access error"},
      {"tofolder", "Path/File access error"},  // a link to a folder
      {"loop", "Path not found"},              // a link to itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir directory;
    ASSERT_EQ(::mkdir(directory.file("sub").c_str(), 0755), 0);
    directory.write("readonly.txt", "keep");
    ASSERT_EQ(::chmod(directory.file("readonly.txt").c_str(), 0444), 0);
    ASSERT_EQ(::symlink("sub", directory.file("tofolder").c_str()), 0);
    ASSERT_EQ(::symlink("loop", directory.file("loop").c_str()), 0);
    const std::vector<std::string> before = folder_entries(directory.path());
    const RunResult run = run_in(directory, save_input("hi", c.name));
    EXPECT_EQ(run.status, ExitStatus::exited(1));
    EXPECT_NE(report_location(run.output, c.message), "") << visible(run.output);
    EXPECT_TRUE(run.output.find("Enter filename.\n" + std::string(c.name) + "\n\r\n") !=
                std::string::npos)
        << visible(run.output);
    EXPECT_EQ(directory.read("readonly.txt"), "keep");
    // Nothing new is left behind, in the folder or in the one linked to.
    EXPECT_EQ(folder_entries(directory.path()), before);
    EXPECT_TRUE(folder_entries(directory.file("sub")).empty());
  }
}

// A file that fails in the middle of its transfer ends the run like any
// refused name, and the terminal gets its modes back.
TEST(FilesRun, AFailedFileAtATerminalKeepsItsModes) {
  const struct {
    const char* what;
    const char* typed;
    const char* message;
    // A program that is not dumpable may open its own /proc/self/mem only as root.
    bool needs_root;
  } cases[] = {
      {"a refused name", "1\rn\rhi\rsecret\r1\ry\ra;b\r", "Bad file name", false},
      {"ENOSPC while saving", "1\rn\rhi\rsecret\r1\ry\rC:\\DEV\\FULL\r", "Device I/O error",
       false},
      {"EIO while reading", "1\ry\rC:\\PROC\\SELF\\MEM\r", "Device I/O error", true},
  };
  const char* skipped = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) {
      skipped = c.what;
      continue;
    }
    TempDir directory;
    RunOptions options;
    options.directory = &directory;
    const RunResult run = run_program_on_tty_input(c.typed, options);
    EXPECT_EQ(run.status, ExitStatus::exited(1));
    EXPECT_NE(report_location(run.output, c.message), "") << visible(run.output);
    EXPECT_TRUE(run.terminal_modes_kept);
  }
  if (skipped != nullptr) {
    GTEST_SKIP() << skipped
                 << ": only root may open /proc/self/mem of a program that is not dumpable";
  }
}

// A result saved to the terminal itself would reach it raw and act as its
// commands. The source file holds an OSC (a title request) made only of
// bytes that the transform passes through, so it would survive encoding.
// Read as the source file, the terminal would give the keyboard's own
// bytes, and no key could end the read.
TEST(FilesRun, TheTerminalItselfIsNeitherASaveTargetNorASource) {
  const std::vector<std::string> to_save = {"1\r", "y\r", "osc.txt\r", "secret\r", "1\r", "y\r"};
  const std::vector<std::string> to_read = {"1\r", "y\r"};
  const struct {
    const char* name;
    const std::vector<std::string>& answers;
  } cases[] = {
      {"C:\\DEV\\TTY", to_save},
      {"C:\\PROC\\SELF\\FD\\1", to_save},
      {"C:\\DEV\\STDIN", to_read},
      {"C:\\PROC\\SELF\\FD\\0", to_read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir directory;
    directory.write("osc.txt", "\x1b]0;\x1b\\");
    PtySession session(25, 80, &directory);
    for (const std::string& typed : c.answers) {
      ASSERT_TRUE(session.wait_until_idle()) << session.screen().dump();
      session.send(typed);
    }
    ASSERT_TRUE(session.wait_until_idle());
    session.send(std::string(c.name) + "\r");
    EXPECT_TRUE(session.wait_until_idle()) << "no key wait after the report";
    const VtermScreen& screen = session.screen();
    EXPECT_EQ(screen.row_trimmed(1), "Enter filename.") << screen.dump();
    EXPECT_EQ(screen.row_trimmed(2), c.name);
    EXPECT_TRUE(screen.row_trimmed(4).starts_with("Device unavailable" + std::string(kInModule)))
        << screen.dump();
    EXPECT_EQ(screen.row_trimmed(6), "Hit any key to return to system");
    session.send("x");
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
    EXPECT_EQ(session.output().find("\x1b]"), std::string::npos) << visible(session.output());
    EXPECT_EQ(session.other_replies(), "");
    EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()))
        << describe_terminal_modes(session.modes_now());
  }
}

TEST(FilesRun, SourceFilesThatFail) {
  const struct {
    const char* what;
    std::string input;
    const char* message;
  } cases[] = {
      {"missing in encode mode", "1\ny\nnone.txt\n", "File not found"},
      {"missing in decode mode", "2\ny\nnone.txt\n", "File not found"},
      {"empty in decode mode", "2\ny\nempty.txt\n", "Input past end of file"},
      {"a directory", "2\ny\nsub\n", "Path/File access error"},
      {"an item too long", "2\ny\nhuge.txt\n", "Illegal function call"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir directory;
    ASSERT_EQ(::mkdir(directory.file("sub").c_str(), 0755), 0);
    directory.write("empty.txt", "");
    directory.write("huge.txt", std::string(40000, 'h'));
    const RunResult run = run_in(directory, c.input);
    EXPECT_EQ(run.status, ExitStatus::exited(1));
    EXPECT_NE(report_location(run.output, c.message), "") << visible(run.output);
  }
}

}  // namespace
}  // namespace mero
