// The command line: which arguments start the dialogue or the filter, which
// are answered with help or the version, and how every other one is refused.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mero::cli {
namespace {

// The views in the list own nothing, so the strings behind them must outlive the call. The program
// name is not part of the list: an empty one stands for mero run without arguments.
CommandLineAnswer answer_for(const std::vector<std::string_view>& arguments) {
  return answer_command_line(arguments);
}

// Builds the whole error text of a refusal from its first line, which is passed without a line
// end. Callers compare it for equality, so a refusal that adds or drops a line fails.
std::string refusal(std::string_view first_line) {
  return std::string(first_line) + "\nTry 'mero --help' for more information.\n";
}

// Only the opening of the help, enough to tell it from the version. HelpIsExactlyThisText compares
// the rest.
const std::string kHelpStart = "Usage: mero [-h | -V]\n";
// MERO_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
// The line end belongs to the prefix, so a version with further characters behind it does not
// match.
const std::string kVersionStart = "mero " MERO_VERSION "\n";

// Finer than Action: Encode and Decode are both Action::Filter and differ in the direction, while
// Help, Version and Refused are all Action::Reply and differ in the output, the errors and the
// status.
enum class Reply { Dialogue, Encode, Decode, Help, Version, Refused };

using Kind = SecretSource::Kind;
// A default-constructed source, expected wherever the command line names none for that secret.
const SecretSource kAsked{};
// The file name stays empty, and expect_source checks that too: a descriptor source must not carry
// a name.
SecretSource fd(int number) { return {Kind::Descriptor, number, {}}; }
// The counterpart of fd: a file source is expected to hold -1 as its descriptor.
SecretSource file(std::string name) { return {Kind::File, -1, std::move(name)}; }

// One command line and the answer expected for it. Rows are filled by position and may stop early,
// so a row that sets a later member must spell out the ones before it, such as "" for the errors
// ahead of a list of files.
struct Row {
  const char* name;
  // Views again: literals live for the whole run, but any other string used in a row has to be
  // declared before the rows and outlive them.
  std::vector<std::string_view> arguments;
  Reply reply;
  // Compared for every reply, so leaving it out demands that an accepted command line reports
  // nothing.
  std::string errors = "";
  std::vector<std::string> files = {};
  // This and the passkey are checked for Encode and Decode only. A row that sets the passkey alone
  // writes kAsked here first.
  SecretSource passphrase = kAsked;
  SecretSource passkey = kAsked;
};

// Both secrets are checked by the same three lines, so the trace with the name in which is what
// tells a passphrase failure from a passkey one.
void expect_source(const SecretSource& got, const SecretSource& wanted, const char* which) {
  SCOPED_TRACE(which);
  EXPECT_EQ(got.kind, wanted.kind);
  EXPECT_EQ(got.descriptor, wanted.descriptor);
  EXPECT_EQ(got.file, wanted.file);
}

// Errors and status are checked for every row, then the switch checks what is particular to the
// reply. It has no default label, so compilers that warn about unhandled enumerators point here
// when Reply grows.
void expect_row(const Row& row) {
  SCOPED_TRACE(row.name);
  const CommandLineAnswer answer = answer_for(row.arguments);
  EXPECT_EQ(answer.errors, row.errors);
  // 2 for a refusal and 0 for everything else, in line with the exit status table in the help.
  EXPECT_EQ(answer.status, row.reply == Reply::Refused ? 2 : 0);
  switch (row.reply) {
    case Reply::Dialogue:
      EXPECT_EQ(answer.action, Action::Dialogue);
      EXPECT_EQ(answer.output, "");
      break;
    case Reply::Encode:
    // Both directions share these checks; only the expected direction is derived from the reply.
    // The files must match in order as well as in content.
    case Reply::Decode:
      EXPECT_EQ(answer.action, Action::Filter);
      EXPECT_EQ(answer.output, "");
      EXPECT_EQ(answer.filter.direction,
                row.reply == Reply::Encode ? Direction::Encode : Direction::Decode);
      EXPECT_EQ(answer.filter.files, row.files);
      expect_source(answer.filter.passphrase, row.passphrase, "passphrase");
      expect_source(answer.filter.passkey, row.passkey, "passkey");
      break;
    case Reply::Help:
      EXPECT_EQ(answer.action, Action::Reply);
      EXPECT_TRUE(answer.output.starts_with(kHelpStart)) << answer.output;
      break;
    case Reply::Version:
      EXPECT_EQ(answer.action, Action::Reply);
      EXPECT_TRUE(answer.output.starts_with(kVersionStart)) << answer.output;
      break;
    case Reply::Refused:
      EXPECT_EQ(answer.action, Action::Reply);
      // The message of a refusal belongs in the errors alone, so that nothing of it mixes with
      // regular output.
      EXPECT_EQ(answer.output, "");
      break;
  }
}

// Help and version are answered at the point where they are met: "--help" before "--x" gives the
// help, and in "-hV" the first letter decides. A stray operand is judged later, so "somefile
// --help" still gives the help instead of a refusal.
TEST(CommandLine, TheDialogueHelpAndVersion) {
  const Row rows[] = {
      {"no argument", {}, Reply::Dialogue},
      {"only the end of the options", {"--"}, Reply::Dialogue},
      {"-h", {"-h"}, Reply::Help},
      {"--help", {"--help"}, Reply::Help},
      {"a prefix of --help", {"--he"}, Reply::Help},
      {"-V", {"-V"}, Reply::Version},
      {"--version", {"--version"}, Reply::Version},
      {"a prefix of --version", {"--v"}, Reply::Version},
      {"help before a bad option", {"--help", "--x"}, Reply::Help},
      {"help after an operand", {"somefile", "--help"}, Reply::Help},
      {"the first of help and version", {"-V", "-h"}, Reply::Version},
      {"bundled: help first", {"-hV"}, Reply::Help},
      {"version bundled behind -e", {"-eV"}, Reply::Version},
      {"version beside a filter", {"-d", "--passkey-fd", "3", "-V"}, Reply::Version},
  };
  for (const Row& row : rows) expect_row(row);
}

// A separate value is taken as it stands, so "--passphrase-file --help" names a file called
// "--help". After "--" everything is a file, even "-d". Repeating one direction is harmless, and
// "07" is read in decimal as 7. "--passphrase-fi" is just long enough to rule out --passphrase-fd.
TEST(CommandLine, TheFilterAndWhereItsSecretsComeFrom) {
  const Row rows[] = {
      {"-e", {"-e"}, Reply::Encode},
      {"--encode", {"--encode"}, Reply::Encode},
      {"a prefix of --encode", {"--enc"}, Reply::Encode},
      {"-d", {"-d"}, Reply::Decode},
      {"--decode", {"--decode"}, Reply::Decode},
      {"-e twice", {"-e", "--encode"}, Reply::Encode},
      {"bundled twice", {"-ee"}, Reply::Encode},
      {"files in order", {"-e", "a", "-", "b"}, Reply::Encode, "", {"a", "-", "b"}},
      {"files before the option", {"a", "b", "-d"}, Reply::Decode, "", {"a", "b"}},
      {"a file named like an option after --", {"-e", "--", "-d", "--x"}, Reply::Encode, "",
       {"-d", "--x"}},
      {"descriptor with =", {"-e", "--passphrase-fd=3"}, Reply::Encode, "", {}, fd(3)},
      {"descriptor as the next argument", {"-e", "--passphrase-fd", "3"}, Reply::Encode, "", {},
       fd(3)},
      {"descriptor 0", {"-d", "--passkey-fd=0"}, Reply::Decode, "", {}, kAsked, fd(0)},
      {"both descriptors, the same one", {"-e", "--passphrase-fd", "3", "--passkey-fd", "3"},
       Reply::Encode, "", {}, fd(3), fd(3)},
      {"prefixes of the secret options", {"-e", "--passphrase-fi", "p", "--passkey-fd=4"},
       Reply::Encode, "", {}, file("p"), fd(4)},
      {"files for both", {"-d", "--passphrase-file=p", "--passkey-file", "k", "in"},
       Reply::Decode, "", {"in"}, file("p"), file("k")},
      {"a value that looks like an option", {"-e", "--passphrase-file", "--help"},
       Reply::Encode, "", {}, file("--help")},
      {"an empty file name", {"-e", "--passkey-file="}, Reply::Encode, "", {}, kAsked, file("")},
      {"descriptor with a leading zero", {"-e", "--passkey-fd=07"}, Reply::Encode, "", {},
       kAsked, fd(7)},
  };
  for (const Row& row : rows) expect_row(row);
}

// An ambiguous prefix is quoted as typed and without its value, so "--pass=3" is reported as
// '--pass'. A prefix that fits one option is reported under the full name: "--enc=1" names
// '--encode'. An unknown option keeps its value, as in '--x=1'.
TEST(CommandLine, RefusalsSayWhatIsWrong) {
  // Declared ahead of the rows because one of them holds a view of it. The refusal has to quote
  // all 100000 characters, without cutting them.
  const std::string long_argument(100000, 'a');
  // A descriptor must be digits from end to end and fit an int, so "+3", "3 ", "" and
  // "99999999999" are all refused. Giving a secret option twice is refused even with equal values,
  // unlike giving a direction twice.
  const Row rows[] = {
      {"unknown long option", {"--x"}, Reply::Refused,
       refusal("mero: unrecognized option '--x'")},
      {"unknown long option with a value", {"--x=1"}, Reply::Refused,
       refusal("mero: unrecognized option '--x=1'")},
      {"three dashes", {"---x"}, Reply::Refused, refusal("mero: unrecognized option '---x'")},
      {"an ambiguous prefix", {"-e", "--pass=3"}, Reply::Refused,
       refusal("mero: option '--pass' is ambiguous; possibilities: '--passphrase-fd' "
               "'--passkey-fd' '--passphrase-file' '--passkey-file'")},
      {"a prefix of two secret options", {"-e", "--passphrase-f=4"}, Reply::Refused,
       refusal("mero: option '--passphrase-f' is ambiguous; possibilities: '--passphrase-fd' "
               "'--passphrase-file'")},
      {"help with a value", {"--help=x"}, Reply::Refused,
       refusal("mero: option '--help' doesn't allow an argument")},
      {"a prefix of encode with a value", {"--enc=1"}, Reply::Refused,
       refusal("mero: option '--encode' doesn't allow an argument")},
      {"unknown short option", {"-x"}, Reply::Refused, refusal("mero: invalid option -- 'x'")},
      {"unknown short option in a bundle", {"-ex"}, Reply::Refused,
       refusal("mero: invalid option -- 'x'")},
      {"lower-case v", {"-v"}, Reply::Refused, refusal("mero: invalid option -- 'v'")},
      {"a control byte as a short option", {"-\x1b"}, Reply::Refused,
       refusal("mero: invalid option -- '\\x1b'")},
      {"a missing descriptor number", {"-e", "--passphrase-fd"}, Reply::Refused,
       refusal("mero: option '--passphrase-fd' requires an argument")},
      {"a missing file name", {"-d", "--passkey-file"}, Reply::Refused,
       refusal("mero: option '--passkey-file' requires an argument")},
      {"a negative descriptor", {"-e", "--passphrase-fd=-1"}, Reply::Refused,
       refusal("mero: invalid descriptor number for --passphrase-fd: '-1'")},
      {"a descriptor that is no number", {"-e", "--passkey-fd=abc"}, Reply::Refused,
       refusal("mero: invalid descriptor number for --passkey-fd: 'abc'")},
      {"an empty descriptor", {"-e", "--passkey-fd="}, Reply::Refused,
       refusal("mero: invalid descriptor number for --passkey-fd: ''")},
      {"a descriptor with a sign", {"-e", "--passkey-fd=+3"}, Reply::Refused,
       refusal("mero: invalid descriptor number for --passkey-fd: '+3'")},
      {"a descriptor with a blank", {"-e", "--passkey-fd", "3 "}, Reply::Refused,
       refusal("mero: invalid descriptor number for --passkey-fd: '3 '")},
      {"a descriptor past int", {"-e", "--passkey-fd=99999999999"}, Reply::Refused,
       refusal("mero: invalid descriptor number for --passkey-fd: '99999999999'")},
      {"encode and decode", {"-e", "-d"}, Reply::Refused,
       refusal("mero: --encode and --decode cannot be given together")},
      {"encode and decode bundled", {"-de"}, Reply::Refused,
       refusal("mero: --encode and --decode cannot be given together")},
      {"a secret without a direction", {"--passphrase-fd=3"}, Reply::Refused,
       refusal("mero: --passphrase-fd needs --encode or --decode")},
      {"a secret file without a direction", {"--passkey-file", "k", "a"}, Reply::Refused,
       refusal("mero: --passkey-file needs --encode or --decode")},
      {"two sources for the passphrase", {"-e", "--passphrase-fd=3", "--passphrase-file=p"},
       Reply::Refused, refusal("mero: more than one source for the passphrase")},
      {"the passkey descriptor twice", {"-d", "--passkey-fd=3", "--passkey-fd=3"},
       Reply::Refused, refusal("mero: more than one source for the passkey")},
      {"a file name for the dialogue", {"somefile"}, Reply::Refused,
       refusal("mero: unexpected argument 'somefile'")},
      {"a lone dash for the dialogue", {"-"}, Reply::Refused,
       refusal("mero: unexpected argument '-'")},
      {"an empty argument", {""}, Reply::Refused, refusal("mero: unexpected argument ''")},
      {"options after the end of the options", {"--", "--"}, Reply::Refused,
       refusal("mero: unexpected argument '--'")},
      {"help after the end of the options", {"--", "--help"}, Reply::Refused,
       refusal("mero: unexpected argument '--help'")},
      {"the first of many arguments", {"a", "b", "c", "d", "e", "f"}, Reply::Refused,
       refusal("mero: unexpected argument 'a'")},
      {"a very long argument", {long_argument}, Reply::Refused,
       refusal("mero: unexpected argument '" + long_argument + "'")},
      {"a bad option before help", {"--x", "--help"}, Reply::Refused,
       refusal("mero: unrecognized option '--x'")},
  };
  for (const Row& row : rows) expect_row(row);
}

// An argument is quoted back in the refusal; none of its bytes may reach the
// terminal as a control code, while readable text stays readable.
TEST(CommandLine, RefusedArgumentsAreQuotedSafely) {
  // Escapes are a backslash, x and two lower-case hex digits for each byte. A backslash in the
  // argument is doubled, so typed text that looks like an escape stays distinct from an escaped
  // byte. Well-formed UTF-8 passes unchanged unless it encodes a control: C2 9B is U+009B and is
  // escaped. ED A0 80 would be the surrogate U+D800 and F4 90 80 80 would be 110000 hex, past the
  // last code point, so their bytes are escaped one by one.
  const struct {
    const char* name;
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // written in one piece, the 9b before "31m" would swallow the 3 and the 1.
    std::string argument;
    std::string quoted;
  } cases[] = {
      {"an escape sequence", "\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"line ends and tab", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
      {"delete", "x\x7f", "x\\x7f"},
      {"a backslash", "a\\x1b", "a\\\\x1b"},
      {"a UTF-8 name", "caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
      {"a four-byte character", "\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
      {"a C1 control in UTF-8", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
      {"a raw C1 control", "\x9b" "2J", "\\x9b2J"},
      {"a broken sequence", "\xc3(", "\\xc3("},
      {"a cut sequence at the end", "ab\xe2\x82", "ab\\xe2\\x82"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past the last character", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  // Each argument goes through three refusals, since it can be quoted as an operand, as part of an
  // option name or as the value of an option.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string_view> arguments{c.argument};
    EXPECT_EQ(answer_for(arguments).errors, refusal("mero: unexpected argument '" + c.quoted + "'"));
    // Kept in a named string because the list below only views it; a temporary would be gone
    // before the call.
    const std::string option = "--x" + c.argument;
    const std::vector<std::string_view> options{option};
    EXPECT_EQ(answer_for(options).errors,
              refusal("mero: unrecognized option '--x" + c.quoted + "'"));
    const std::string descriptor = "--passkey-fd=" + c.argument;
    // The -e supplies a direction, which leaves the descriptor number as the only thing to refuse.
    // Only the value is quoted back, not the option in front of it.
    const std::vector<std::string_view> descriptors{"-e", descriptor};
    EXPECT_EQ(answer_for(descriptors).errors,
              refusal("mero: invalid descriptor number for --passkey-fd: '" + c.quoted + "'"));
  }
}

// The whole help, literally: a change to any character of it is a change
// to the program's documented interface and must show up here.
TEST(CommandLine, HelpIsExactlyThisText) {
  const std::vector<std::string_view> arguments{"--help"};
  const std::string help = answer_for(arguments).output;
  // It fits a terminal of 80 columns without wrapping.
  std::size_t start = 0;
  // Steps from line to line: for "ab\ncd\n" the ends are 2 and 5, and start becomes 3 and then 6,
  // the size, which ends the loop.
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    // This has to stop the test: with npos, end + 1 would wrap to 0 and the loop would start over
    // without end.
    ASSERT_NE(end, std::string::npos) << "the help ends with a line end";
    // The length leaves out the line end and counts bytes, which equal columns as long as the help
    // is plain ASCII.
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
  // The raw literal begins right after its opening parenthesis, as a line break there would count
  // as text. Inside it, a closing parenthesis directly followed by a double quote would end the
  // literal early.
  EXPECT_EQ(help,
            R"(Usage: mero [-h | -V]
  or:  mero -e|-d [SECRET OPTION]... [FILE]...
Encode or decode short texts with a passphrase and a passkey of 0s and 1s.

Without options mero runs its full-screen dialogue on the terminal: it asks
for the text, the passphrase and the passkey, and for the name of a file
when one is to be read or saved. The passphrase ignores case and the
passkey repeats: NIGHT and 10 encode as night and 1010 do. A new file is
saved under its name in lower case (Note.TXT as note.txt).

With -e or -d mero is a filter for scripts. Each line of the FILEs in turn
(standard input when there is none, or for -) is one text, encoded or
decoded as the dialogue does it, and written to standard output with the
line end it had (the dialogue, encoding a file, joins its lines into one
text with ", "). The passphrase and the passkey are asked on the
terminal, or read as one line each from a descriptor or a file, never from
the command line:
  mero -e --passphrase-fd 3 --passkey-fd 4 3<phrase.txt 4<key.txt <in >out

Options:
  -e, --encode                encode each line of the input
  -d, --decode                decode each line of the input
      --passphrase-fd=N       read the passphrase from descriptor N
      --passkey-fd=N          read the passkey from descriptor N
      --passphrase-file=FILE  read the passphrase from FILE
      --passkey-file=FILE     read the passkey from FILE
  -h, --help                  show this help and exit
  -V, --version               show the version and exit

Exit status:
  0      a normal end, or the result saved
  1      a failure reported (for example "File not found"), an input that
         could not be read, a line too long, an output that could not be
         written, or a terminal too small for the dialogue
  2      a command line that mero does not take, or a secret it refuses
  130    Ctrl-C at a line input
  141    the reader of standard output went away
  128+N  ended by signal N

See mero(1) for the editing keys, the file names and what the cipher protects.

Report bugs to: maintainers@users.noreply.c-seed-debf4cc6.example
)");
}

TEST(CommandLine, VersionIsExactlyThisText) {
  const std::vector<std::string_view> arguments{"--version"};
  // The first line follows MERO_VERSION, so a new version number needs no change here, while the
  // lines after it are compared literally.
  EXPECT_EQ(answer_for(arguments).output,
            "mero " MERO_VERSION "\n"
            R"(Copyright (C) 2026 the mero maintainers
License Expat: the MIT licence <https://spdx.org/licenses/MIT.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)");
}

}  // namespace
}  // namespace mero::cli
