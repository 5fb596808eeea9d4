// A terminal whose locale is not UTF-8: mero in a pseudo-terminal under the
// C locale and under an ISO-8859-1 locale built for the test, typed at in
// that charset, its screens read back as that terminal shows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/run_program.h"

namespace mero {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// An ISO-8859-1 locale compiled into a scratch folder, for LOCPATH.
class Latin1Locale {
 public:
  static constexpr const char* kName = "en_US.ISO-8859-1";

  // The C library reads only locales of its own byte order, which a build for
  // another machine need not share with the machine's localedef.
  static constexpr const char* kByteOrder =
      std::endian::native == std::endian::big ? "--big-endian" : "--little-endian";

  Latin1Locale() {
    const std::string command =
        "localedef " + std::string(kByteOrder) + " -f ISO-8859-1 -i en_US '" + folder_.file(kName) +
        "' >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  bool built() const { return folder_.exists(kName); }
  const std::string& path() const { return folder_.path(); }

 private:
  TempDir folder_;
};

// The screen of a terminal that shows each byte as its ISO-8859-1
// character, one cell per byte.
std::string latin1_as_utf8(std::string_view bytes) {
  std::string utf8;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

struct LocaleCase {
  const char* name;
  std::vector<std::string> environment;  // beyond TERM and PATH
  bool latin1_terminal;                  // else an ASCII one
  const char* typed_row;                 // the typed text as the terminal shows it
  const char* result_row;                // the encoded result likewise
};

// "café ±À!" typed in Latin-1: é is code page 437 byte 0x82, ± is 0xF1,
// and À, which the code page lacks, only rings the bell.
constexpr std::string_view kTypedText = "caf\xE9 \xB1\xC0!";
// The text stored, "caf\x82 \xF1!", encoded with the passphrase a and the
// passkey 1, and saved with its line end.
constexpr std::string_view kSaved = "HlZ\x82" "b\xF1" "a\r\n";

TEST(NonUtf8Locale, ShowsOneBytePerCellAndReadsTypedLatin1) {
  Latin1Locale latin1;
  ASSERT_TRUE(latin1.built()) << "localedef could not build " << Latin1Locale::kName;
  const LocaleCase cases[] = {
      {"LANG=C", {"LANG=C"}, false, "caf? ?!", "HlZ?b?a"},
      {"LC_ALL=POSIX over a UTF-8 LANG", {"LANG=C.UTF-8", "LC_ALL=POSIX"}, false, "caf? ?!",
       "HlZ?b?a"},
      {"ISO-8859-1",
       {"LOCPATH=" + latin1.path(), std::string("LANG=") + Latin1Locale::kName},
       true,
       "caf\u00E9 \u00B1!",
       "HlZ\u00E9b\u00B1a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyStart start;
    start.environment = c.environment;
    PtySession session(kRows, kColumns, nullptr, start);
    ASSERT_TRUE(session.wait_until_idle());
    for (const std::string_view keys : {"1\r", "n\r"}) ASSERT_TRUE(session.type(keys));
    ASSERT_TRUE(session.type(kTypedText));
    const auto shown = [&] {
      auto screen = std::make_unique<VtermScreen>(kRows, kColumns);
      screen->feed(c.latin1_terminal ? latin1_as_utf8(session.output()) : session.output());
      return screen;
    };
    EXPECT_EQ(shown()->row_trimmed(2), c.typed_row) << shown()->dump();
    EXPECT_EQ(shown()->cursor_column(), 8) << "one cell per character";
    EXPECT_EQ(session.screen().bells(), 1) << "the lacking character rings the bell";

    for (const std::string_view keys : {"\r", "a\r", "1\r"}) ASSERT_TRUE(session.type(keys));
    EXPECT_TRUE(screen_shows(*shown(), {c.result_row, "", "Save to file? Y/N", "?"}));
    ASSERT_TRUE(session.type("y\r"));
    session.send("out.txt\r");
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(session.directory().read("out.txt"), kSaved);

    // Every byte of a glyph is one the terminal shows as a character: ASCII
    // in the C locale, and never a C1 control (0x80-0x9F) in ISO-8859-1.
    const std::string& output = session.output();
    const auto high = std::count_if(output.begin(), output.end(), [&](char ch) {
      const auto byte = static_cast<unsigned char>(ch);
      return c.latin1_terminal ? (byte >= 0x80 && byte < 0xA0) : byte >= 0x80;
    });
    EXPECT_EQ(high, 0) << visible(output);
  }
}

// Keys typed at a terminal that is given the transcript (TERM=dumb) are in
// the terminal's charset too: in the C locale, Latin-1, as on a screen. The
// transcript itself is UTF-8 whatever the locale.
TEST(NonUtf8Locale, KeysTypedForATranscriptAreReadInTheLocale) {
  PtyStart start;
  start.term = "dumb";
  start.environment = {"LANG=C"};
  PtySession session(kRows, kColumns, nullptr, start);
  ASSERT_TRUE(session.wait_until_idle());
  for (const std::string_view keys : {"1\r", "n\r"}) ASSERT_TRUE(session.type(keys));
  ASSERT_TRUE(session.type(kTypedText));
  for (const std::string_view keys : {"\r", "a\r", "1\r", "y\r"}) ASSERT_TRUE(session.type(keys));
  session.send("out.txt\r");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(session.directory().read("out.txt"), kSaved);
  EXPECT_NE(session.output().find("caf\u00E9 \u00B1!"), std::string::npos) << visible(session.output());
}

}  // namespace
}  // namespace mero
