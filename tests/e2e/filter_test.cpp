// The built program as a filter (mero -e, mero -d): the same results as the
// dialogue, line ends kept, secrets from descriptors, files and the
// terminal, and a defined answer for every bad input.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cipher/transform.h"
#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/pty.h"
#include "support/run_program.h"
#include "support/sanitizer.h"
#include "support/wait_until.h"

namespace mero {
namespace {

// The filter's refusals carry a "mero: " prefix and end in a line end, because the tests compare
// them with the whole of standard error.
const std::string kWeakPassphrase =
    "mero: Your passphrase must contain a letter, a space or one of .!?\n";
const std::string kBadPasskey =
    "mero: Your passkey must consist only of 1s and 0s. For example: 1101\n";

// Expected results come from calling the cipher in the test process, so a run is checked against
// encode_text itself. The result has no line end; callers add the one their case needs.
std::string encoded(std::string_view text, std::string_view passphrase, std::string_view passkey) {
  return encode_text(Text(text), Text(passphrase), Text(passkey)).str();
}

// A descriptor open on a file for the length of a run.
class OpenFile {
 public:
  // O_CLOEXEC closes this descriptor across exec, so the file does not stay open in the program
  // under the test's own number. The flags hold no O_CREAT, so the file must already exist; a
  // failed open leaves -1, which the destructor skips.
  explicit OpenFile(const std::string& path, int flags = O_RDONLY)
      : fd_(open(path.c_str(), flags | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// mero with `arguments` in `directory`, `input` on standard input, and each
// of `secrets` (a descriptor number in the program and the name of a file in
// the directory) open for reading. No controlling terminal.
RunResult run_filter(const TempDir& directory, std::vector<std::string> arguments,
                     std::string_view input,
                     const std::vector<std::pair<int, std::string>>& secrets = {}) {
  // Pointers, because a growing vector would otherwise copy the OpenFile objects, and destroying
  // the old ones would close descriptors still in use. The vector lives until run_program has
  // returned, which keeps the files open for the whole run.
  std::vector<std::unique_ptr<OpenFile>> files;
  RunOptions options;
  options.directory = &directory;
  options.arguments = std::move(arguments);
  // Without this, a run that lacks a secret could ask for it on the terminal the tests were
  // started from; here it has to be refused instead.
  options.without_terminal = true;
  for (const auto& [number, name] : secrets) {
    files.push_back(std::make_unique<OpenFile>(directory.file(name)));
    // For {4, "key"} the file gets whatever number open returns in the test, and that number is
    // paired with 4, the one the program's options name.
    options.descriptors.emplace_back(number, files.back()->fd());
  }
  return run_program(input, options);
}

// The usual secrets, as files, for runs that take them from descriptors 3 and 4.
struct SecretFiles {
  // Writes both files on construction, replacing earlier ones of the same names in the directory.
  // One ends in LF and the other in CR LF, so a run with these secrets also depends on both line
  // ends being stripped.
  explicit SecretFiles(const TempDir& directory, std::string phrase = "Secret phrase",
                       std::string key = "1101")
      : passphrase(std::move(phrase)), passkey(std::move(key)) {
    directory.write("phrase", passphrase + "\n");
    directory.write("key", passkey + "\r\n");
  }
  std::vector<std::string> with(std::vector<std::string> arguments) const {
    // One option has its value as a separate word and the other after "=", so both spellings are
    // used. They go after the caller's arguments, so {"-e", "long", "-"} also puts options behind
    // file names.
    arguments.insert(arguments.end(), {"--passphrase-fd", "3", "--passkey-fd=4"});
    return arguments;
  }
  std::vector<std::pair<int, std::string>> descriptors() const {
    return {{3, "phrase"}, {4, "key"}};
  }
  std::string passphrase;
  std::string passkey;
};

// The dialogue, typed through a pipe, with its result saved; gives the
// result's bytes without the saved line end.
std::string dialogue_result(char mode, const std::string& text, const std::string& passphrase,
                            const std::string& passkey) {
  TempDir directory;
  RunOptions options;
  options.directory = &directory;
  // The answers in order: the mode, "n" for text typed rather than read from a file, the text, the
  // two secrets, "y" to save, and the file name. A fresh directory per call keeps r.txt from being
  // there already.
  const RunResult run = run_program(std::string(1, mode) + "\nn\n" + text + "\n" + passphrase +
                                        "\n" + passkey + "\ny\nr.txt\n",
                                    options);
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output);
  std::string saved = directory.read("r.txt");
  EXPECT_TRUE(saved.ends_with("\r\n")) << visible(saved);
  // The check above does not stop the function, since gtest's ASSERT macros need one that returns
  // void. Without this condition, a saved file shorter than two bytes would make size() - 2 wrap
  // around to a huge length.
  if (saved.ends_with("\r\n")) saved.resize(saved.size() - 2);
  return saved;
}

// The last text gets its LF too, so n texts make n complete lines, and an empty text makes an
// empty line.
std::string lines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += text + "\n";
  return joined;
}

// 200 random texts in all, in eight shards that run side by side: each
// direction of the filter gives, line by line, what the dialogue gives for
// the same typed text, and what one encodes the other decodes.
class FilterAgainstDialogue : public testing::TestWithParam<unsigned> {};

TEST_P(FilterAgainstDialogue, SameResultsBothWays) {
  // The shard's number is the seed, so running a shard again with the same build repeats its texts
  // and secrets, and a failure can be reproduced.
  std::mt19937 random(GetParam());
  const auto pick = [&](std::string_view from, std::size_t length) {
    std::string s(length, ' ');
    // An index taken modulo the alphabet's size stays in range as long as the alphabet is not
    // empty. A length of 0 gives an empty string without drawing a number.
    for (char& c : s) c = from[random() % from.size()];
    return s;
  };
  // Every byte that types itself into a line: the printable ones and those
  // above 127.
  const std::string printable = [] {
    std::string all;
    // The counter is an int because a char could not count past 255 and end the loop. The result
    // has 223 bytes: 95 from the space to '~', then 128 from 128 to 255; 127, the Backspace key's
    // byte, is left out.
    for (int c = ' '; c <= 255; ++c) {
      if (c != 127) all += static_cast<char>(c);
    }
    return all;
  }();
  // The leading letter keeps the encoder from refusing the passphrase as weak, whatever follows.
  // The tail has 0 to 11 characters from the first 95 of printable, the ASCII ones, so the whole
  // is 1 to 12 long.
  const std::string passphrase = pick("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 1) +
                                 pick(printable.substr(0, 95), random() % 12);
  // The fixed first digit keeps the passkey from being empty, which would be refused; with 0 to 7
  // more it has 1 to 8 digits.
  const std::string passkey = "1" + pick("01", random() % 8);
  std::vector<std::string> texts;
  // Lengths run from 0 to 255, so empty lines can occur among the texts.
  for (int i = 0; i < 25; ++i) texts.push_back(pick(printable, random() % 256));

  TempDir directory;
  const SecretFiles secrets(directory, passphrase, passkey);
  const RunResult encoding = run_filter(directory, secrets.with({"-e"}), lines(texts),
                                        secrets.descriptors());
  // The same raw texts are decoded although nothing encoded them, so decoding is also compared on
  // arbitrary bytes.
  const RunResult decoding = run_filter(directory, secrets.with({"--decode"}), lines(texts),
                                        secrets.descriptors());
  ASSERT_EQ(encoding.status, ExitStatus::exited(0)) << encoding.errors;
  ASSERT_EQ(decoding.status, ExitStatus::exited(0)) << decoding.errors;

  std::vector<std::string> by_dialogue;
  std::string expected_encoding;
  std::string expected_decoding;
  for (const std::string& text : texts) {
    // The dialogue takes one text per run, so a shard starts it 50 times, while the filter does
    // each direction in one run. by_dialogue stays in step with texts, and the loop further down
    // relies on that to pair them by index.
    by_dialogue.push_back(dialogue_result('1', text, passphrase, passkey));
    expected_encoding += by_dialogue.back() + "\n";
    expected_decoding += dialogue_result('2', text, passphrase, passkey) + "\n";
  }
  EXPECT_EQ(encoding.output, expected_encoding);
  EXPECT_EQ(decoding.output, expected_decoding);

  // What the dialogue encoded, the filter decodes back (= and - do not come
  // back as themselves, so those texts are left out).
  std::string plain;
  std::string dialogue_encoded;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].find_first_of("=-") != std::string::npos) continue;
    plain += texts[i] + "\n";
    dialogue_encoded += by_dialogue[i] + "\n";
  }
  const RunResult back = run_filter(directory, secrets.with({"-d"}), dialogue_encoded,
                                    secrets.descriptors());
  EXPECT_EQ(back.output, plain);
}

// Range leaves out its end, so the seeds are 1 to 8, and 8 shards of 25 texts make the 200.
INSTANTIATE_TEST_SUITE_P(Shards, FilterAgainstDialogue, testing::Range(1u, 9u));

// A line the filter encoded, saved as a one-line file, is read back and
// decoded by the dialogue.
TEST(Filter, EncodedLineDecodesInTheDialogueFromAFile) {
  TempDir directory;
  const SecretFiles secrets(directory);
  // The input ends in CR LF and the filter keeps that, so in.txt holds an encoded line followed by
  // CR LF. The dialogue must take those two bytes as the line end and not decode them as text.
  const RunResult encoding = run_filter(directory, secrets.with({"-e"}),
                                        "Meet me at noon, by the old mill!\r\n",
                                        secrets.descriptors());
  ASSERT_EQ(encoding.status, ExitStatus::exited(0));
  directory.write("in.txt", encoding.output);
  RunOptions options;
  options.directory = &directory;
  const RunResult run = run_program(
      "2\ny\nin.txt\n" + secrets.passphrase + "\n" + secrets.passkey + "\ny\nout.txt\n", options);
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_EQ(directory.read("out.txt"), "Meet me at noon, by the old mill!\r\n");
}

TEST(Filter, EveryLineEndKept) {
  TempDir directory;
  const SecretFiles secrets(directory);
  const auto e = [&](std::string_view text) {
    return encoded(text, secrets.passphrase, secrets.passkey);
  };
  // The expected outputs encode the text of a line and copy its end unchanged. A CR belongs to the
  // end only directly before LF, an empty line encodes to nothing, and a last line without an end
  // gets none. The NUL case gives its length of 4, since a string built from the bare literal
  // would stop after "x".
  const struct {
    const char* name;
    std::string input;
    std::string output;
  } cases[] = {
      {"LF", "one\ntwo\n", e("one") + "\n" + e("two") + "\n"},
      {"CR LF", "one\r\ntwo\r\n", e("one") + "\r\n" + e("two") + "\r\n"},
      {"none at the end", "one\ntwo", e("one") + "\n" + e("two")},
      {"mixed and empty lines", "\r\n\none\r\n", "\r\n\n" + e("one") + "\r\n"},
      {"a lone CR is text", "a\rb\n", e("a\rb") + "\n"},
      {"binary, NUL bytes, no end", std::string("x\0y\0", 4), e(std::string("x\0y\0", 4))},
      {"no input at all", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run =
        run_filter(directory, secrets.with({"-e"}), c.input, secrets.descriptors());
    EXPECT_EQ(run.status, ExitStatus::exited(0)) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(visible(run.output), visible(c.output));
  }
}

TEST(Filter, SecretsFromDescriptorsAndFiles) {
  TempDir directory;
  // Passphrase and passkey on successive lines with different ends, then a third line that must
  // not become part of either. The phrase file below has no line end at all, so the end of the
  // file has to finish a secret too.
  directory.write("both", "two words\r\n10\nrest");
  directory.write("phrase", "two words");
  directory.write("key", "10\n");
  const std::string expected = encoded("hello", "two words", "10") + "\n";
  // In the last case both options name descriptor 3, so reading the passphrase must stop right
  // after its own line. Reading ahead and dropping the surplus would lose the "10" meant for the
  // passkey.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<int, std::string>> descriptors;
  } cases[] = {
      {"two descriptors", {"-e", "--passphrase-fd=3", "--passkey-fd=4"}, {{3, "phrase"}, {4, "key"}}},
      {"two files", {"-e", "--passphrase-file", "phrase", "--passkey-file=key"}, {}},
      {"a file and a descriptor", {"-e", "--passphrase-file=phrase", "--passkey-fd", "7"},
       {{7, "key"}}},
      {"one descriptor, a line each", {"-e", "--passphrase-fd=3", "--passkey-fd=3"},
       {{3, "both"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_filter(directory, c.arguments, "hello\n", c.descriptors);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.status, ExitStatus::exited(0));
  }
  // The secrets and the data on one standard input, the secrets first.
  const RunResult one_stream =
      run_filter(directory, {"-e", "--passphrase-fd=0", "--passkey-fd=0"}, "two words\n10\nhello\n");
  // This holds only if reading the two secrets leaves "hello" for the filter: the first two lines
  // are consumed as secrets and the third is the first line of data.
  EXPECT_EQ(one_stream.output, expected);
  EXPECT_EQ(one_stream.status, ExitStatus::exited(0));
}

TEST(Filter, EveryRefusedSecretHasItsMessage) {
  TempDir directory;
  directory.write("good", "Secret\n");
  directory.write("key", "1101\n");
  directory.write("empty", "");
  directory.write("digits", "12345\n");
  directory.write("badkey", "1021\n");
  // 1,048,576 characters, far over the limit of 32767, and no line end to stop at.
  directory.write("huge", std::string(1 << 20, 'a'));
  // Linux opens a folder for reading without complaint and fails at the read, so this case covers
  // an error that comes after a successful open.
  mkdir(directory.file("folder").c_str(), 0755);
  const std::string too_long = "mero: the passphrase is longer than 32767 characters\n";
  // Each case has one thing wrong, so the message shows which check answered. With neither secret
  // given, the passphrase is the one asked for first; the passkey's message appears once a good
  // passphrase is supplied.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {"no terminal for the passphrase", {"-e"},
       "mero: no terminal to ask for the passphrase (use --passphrase-fd)\n"},
      {"no terminal for the passkey", {"-d", "--passphrase-file=good"},
       "mero: no terminal to ask for the passkey (use --passkey-fd)\n"},
      {"a closed descriptor", {"-e", "--passphrase-fd=9", "--passkey-file=key"},
       "mero: descriptor 9: Bad file descriptor\n"},
      {"a missing file", {"-e", "--passphrase-file=nothing", "--passkey-file=key"},
       "mero: nothing: No such file or directory\n"},
      {"a folder", {"-e", "--passphrase-file=folder", "--passkey-file=key"},
       "mero: folder: Is a directory\n"},
      {"1 MB without a line end", {"-e", "--passphrase-file=huge", "--passkey-file=key"},
       too_long},
      {"an empty file, encoding", {"-e", "--passphrase-file=empty", "--passkey-file=key"},
       kWeakPassphrase},
      {"digits only, encoding", {"-e", "--passphrase-file=digits", "--passkey-file=key"},
       kWeakPassphrase},
      {"an empty passkey", {"-d", "--passphrase-file=good", "--passkey-file=empty"},
       kBadPasskey},
      {"a bad passkey digit", {"-e", "--passphrase-file=good", "--passkey-file=badkey"},
       kBadPasskey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_filter(directory, c.arguments, "hello\n");
    EXPECT_EQ(run.errors, c.errors);
    // Nothing of "hello" may come out: the secrets are settled before any data is written. A
    // refused secret exits with 2, whereas the input and output failures tested below exit with 1.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, ExitStatus::exited(2));
  }
  // Decoding takes every passphrase, the empty one too, as the dialogue does.
  const RunResult decoding =
      run_filter(directory, {"-d", "--passphrase-file=empty", "--passkey-file=key"}, "a=b\n");
  EXPECT_EQ(decoding.output, "a b\n");
  EXPECT_EQ(decoding.status, ExitStatus::exited(0));
}

TEST(Filter, InputFilesAsCatReadsThem) {
  TempDir directory;
  const SecretFiles secrets(directory);
  const auto e = [&](std::string_view text) {
    return encoded(text, secrets.passphrase, secrets.passkey);
  };
  directory.write("a", "first\n");
  directory.write("c", "third");
  mkdir(directory.file("folder").c_str(), 0755);
  // A file that cannot be read is reported and passed over, the files after it are still encoded,
  // and the exit status becomes 1. Standard input is read only where "-" stands, so "input" is
  // missing from the other outputs. The escape byte in a file name is printed as \x1b, which keeps
  // the message from acting on a terminal.
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::string output;
    std::string errors;
    int status;
  } cases[] = {
      {"in order, standard input for -", {"a", "-", "c"},
       e("first") + "\n" + e("input") + "\n" + e("third"), "", 0},
      {"a missing file in the middle", {"a", "missing", "c"}, e("first") + "\n" + e("third"),
       "mero: missing: No such file or directory\n", 1},
      {"a folder", {"folder", "a"}, e("first") + "\n", "mero: folder: Is a directory\n", 1},
      {"a name with control bytes", {"\x1b[2J"}, "",
       "mero: \\x1b[2J: No such file or directory\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = secrets.with({"-e"});
    arguments.insert(arguments.end(), c.files.begin(), c.files.end());
    const RunResult run = run_filter(directory, arguments, "input\n", secrets.descriptors());
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, ExitStatus::exited(c.status));
  }
}

TEST(Filter, ALineOverTheLimitEndsTheRunThere) {
  TempDir directory;
  const SecretFiles secrets(directory);
  // Exactly the limit. With CR LF behind it the line still passes, so the line end does not count;
  // with one more character, 32768, it is refused.
  const std::string longest(32767, 'a');
  directory.write("long", "ok\n" + longest + "\r\n" + longest + "b\nnever\n");
  const RunResult from_file =
      run_filter(directory, secrets.with({"-e", "long", "-"}), "never\n", secrets.descriptors());
  // The two lines before the refused one are written in full, but nothing of the refused line
  // itself. The run stops there, so neither the rest of the file nor the "-" after it is read,
  // unlike a missing file, which is passed over.
  EXPECT_EQ(from_file.output, encoded("ok", secrets.passphrase, secrets.passkey) + "\n" +
                                  encoded(longest, secrets.passphrase, secrets.passkey) + "\r\n");
  EXPECT_EQ(from_file.errors, "mero: long:3: line longer than 32767 characters\n");
  EXPECT_EQ(from_file.status, ExitStatus::exited(1));

  // The line has no end here, so its length alone must bring the refusal. Standard input appears
  // in the message as "-", with its lines counted from 1.
  const RunResult from_input =
      run_filter(directory, secrets.with({"-d"}), longest + "bb", secrets.descriptors());
  EXPECT_EQ(from_input.output, "");
  EXPECT_EQ(from_input.errors, "mero: -:1: line longer than 32767 characters\n");
  EXPECT_EQ(from_input.status, ExitStatus::exited(1));
}

ChildSetup child(int input, int output, int errors, const TempDir& directory,
                 std::vector<std::string> arguments) {
  // For tests that start the program themselves because they need its process id or choose its
  // output descriptor; the caller keeps ownership of the descriptors passed in.
  ChildSetup setup;
  setup.input = input;
  setup.output = output;
  setup.errors = errors;
  setup.directory = directory.path();
  setup.arguments = std::move(arguments);
  return setup;
}

// mero with standard output on `output`, the secrets from descriptors.
ExitStatus run_into(const TempDir& directory, int output, std::string* errors) {
  const SecretFiles secrets(directory);
  // The passphrase file also serves as the data. It is opened twice because each open has its own
  // offset; on a shared one, reading the passphrase would use up the input.
  OpenFile input(directory.file("phrase"));
  OpenFile phrase(directory.file("phrase"));
  OpenFile key(directory.file("key"));
  Pipe error_pipe;
  const pid_t pid =
      start_program(child(input.fd(), output, error_pipe.write_end(), directory, secrets.with({"-e"})),
                    {{{3, phrase.fd()}, {4, key.fd()}}, true});
  // The test's own write end has to go first, or read_all would wait for an end of file that
  // cannot come. Reading before waiting for the exit also keeps a program with much to say from
  // blocking on a full pipe.
  error_pipe.close_write_end();
  *errors = error_pipe.read_all();
  return wait_for_exit(pid);
}

TEST(Filter, AnOutputThatFailsEndsTheRun) {
  TempDir directory;
  std::string errors;
  // Linux's /dev/full opens normally and fails each write with ENOSPC, which stands in for a full
  // disk.
  OpenFile full("/dev/full", O_WRONLY);
  EXPECT_EQ(run_into(directory, full.fd(), &errors), ExitStatus::exited(1));
  EXPECT_EQ(errors, "mero: write error: No space left on device\n");

  // A reader gone before the first write: quietly, as SIGPIPE would end it.
  Pipe gone;
  gone.close_read_end();
  // 141 is 128 + 13, the status a shell shows for a program killed by SIGPIPE. The program exits
  // with that number itself, so exited and not killed_by is expected.
  EXPECT_EQ(run_into(directory, gone.write_end(), &errors), ExitStatus::exited(141));
  EXPECT_EQ(errors, "");

  // Standard output closed: nothing would reach anyone.
  EXPECT_EQ(run_into(directory, kClosedDescriptor, &errors), ExitStatus::exited(1));
  EXPECT_EQ(errors, "mero: write error: Bad file descriptor\n");
}

// A FIFO nobody writes to waits, as cat waits; SIGTERM and SIGINT end the wait.
TEST(Filter, AWaitForAFifoEndsOnASignal) {
  TempDir directory;
  const SecretFiles secrets(directory);
  // Must succeed before going on: without the FIFO the program would report a missing file and
  // exit instead of waiting.
  ASSERT_EQ(mkfifo(directory.file("fifo").c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer opens it. Both uses of a file are covered, as
  // input and as the passphrase, each with both signals.
  for (const bool secret : {false, true}) {
    for (const int signo : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(secret ? "secret" : "input") + " signal " + std::to_string(signo));
      OpenFile nothing("/dev/null");
      OpenFile output("/dev/null", O_WRONLY);
      OpenFile phrase(directory.file("phrase"));
      OpenFile key(directory.file("key"));
      const pid_t pid = start_program(
          child(nothing.fd(), output.fd(), output.fd(), directory,
                secret ? std::vector<std::string>{"-e", "--passphrase-file=fifo", "--passkey-fd=4"}
                       : secrets.with({"-e", "fifo"})),
          {{{3, phrase.fd()}, {4, key.fd()}}, true});
      // The signal is held back until the process sleeps, so that it interrupts a wait and not the
      // program's start.
      EXPECT_TRUE(wait_until([&] { return process_state(pid) == 'S'; }));
      kill(pid, signo);
      // Here the signal itself ends the process, while a run stopped by these signals at its
      // prompt exits with 128 plus the number, after restoring the terminal.
      EXPECT_EQ(wait_for_exit(pid), ExitStatus::killed_by(signo));
    }
  }
}

// 256 MB of lines through a pipe: the program's memory stays that of the
// longest line and its buffers.
TEST(Filter, MemoryStaysBoundedWhateverTheInputSize) {
  // Memory the sanitizer adds would count towards the peak measured below and make the limit
  // meaningless.
  if (kSanitized) GTEST_SKIP() << "the sanitizer keeps memory of its own";
  TempDir directory;
  const SecretFiles secrets(directory);
  Pipe input;
  OpenFile output("/dev/null", O_WRONLY);
  OpenFile phrase(directory.file("phrase"));
  OpenFile key(directory.file("key"));
  const pid_t pid =
      start_program(child(input.read_end(), output.fd(), output.fd(), directory, secrets.with({"-e"})),
                    {{{3, phrase.fd()}, {4, key.fd()}}, true});
  // With the test's copy closed, the program holds the reading side alone. If it ended early, the
  // writes below would fail instead of blocking on a full pipe that nobody empties.
  close(input.read_end());
  // Lines of 80 bytes until the block reaches 1,048,576: that takes 13,108 of them, 1,048,640
  // bytes, so the block ends on a whole line and can be repeated without joining two.
  std::string block;
  while (block.size() < (1 << 20)) block += std::string(79, 'q') + "\n";
  for (int i = 0; i < 256; ++i) input.write(block);
  // Gives the program its end of file. It has to come before the wait, or the program would wait
  // for more input and the test for its exit.
  input.close_write_end();
  int status = 0;
  rusage usage{};
  // wait4 collects the status together with the resource use of this one child, which waitpid does
  // not report.
  wait4(pid, &status, 0, &usage);
  EXPECT_EQ(ExitStatus::from_wait_status(status), ExitStatus::exited(0));
  // Linux gives ru_maxrss in kilobytes, so the limit is 16 MB, a sixteenth of the input; a program
  // that kept the data it had read would go far beyond it.
  EXPECT_LT(usage.ru_maxrss, 16 * 1024) << "kilobytes";
}

}  // namespace
}  // namespace mero
