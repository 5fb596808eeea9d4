/*
 * Runs the whole question-and-answer dialogue against a scripted keyboard, a recording display and
 * fake file branches, then checks what the user would have seen. Each test queues its typed lines,
 * calls go(), and reads either the rows of the final screen or the transcript, which keeps text
 * that a later clear has removed. Running out of scripted lines is a tool here: the dialogue stops
 * at the next question, so its screen can be examined. Expected results are computed with
 * encode_text and decode_text, so these tests pin the flow and not the cipher.
 */
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cipher/transform.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "support/fake_display.h"
#include "support/fake_keyboard.h"

namespace mero {
namespace {

// File branches that hand out fixed texts and note what was asked of them.
class FakeFiles : public FileBranches {
 public:
  Text read_source_file(Console&) override {
    calls.push_back("source");
    return Text(file_text);
  }
  Text read_encoded_file(Console&) override {
    calls.push_back("encoded");
    return Text(file_text);
  }
  void save_result_file(Console& console, const Text& result) override {
    calls.push_back("save");
    saved = result.str();
    // Clears the screen on the console it is handed, so a run that saves ends with the result gone
    // from the rows, though not from the transcript.
    console.clear_screen();
  }
  void close_all() noexcept override {}

  std::string file_text;
  std::vector<std::string> calls;
  std::optional<std::string> saved;
};

// One run of the dialogue on typed lines (each followed by Enter).
struct DialogueRun {
  explicit DialogueRun(const std::vector<std::string>& lines) {
    // The carriage return is the Enter key. Keys without Enter, such as the one for the final
    // wait, are queued by the test itself before go().
    for (const std::string& line : lines) keyboard.then_typed(line + "\r");
  }
  // Runs until the dialogue ends; returns the failure number that ended it
  // (62 when the scripted lines ran out), 0 after a normal end.
  int go() {
    // The console lives only for this call, so both ways out must flush it: row() reads what the
    // display was last shown, not the console's own screen.
    Console console(display, keyboard, 80, 25);
    try {
      run_dialogue(console, files);
    } catch (const Failure& failure) {
      console.flush();
      return failure.number;
    }
    console.flush();
    return 0;
  }
  // Rows count from 1 and come back without trailing blanks, so a prompt of "? " with nothing
  // typed reads as "?".
  std::string row(int r) const { return display.shown_row(r); }

  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  FakeFiles files;
};

TEST(RunDialogue, EveryModeAnswerButTwoTakesTheEncodePathOnAClearedScreen) {
  // The answer must be exactly 2 after outer blanks are dropped: " 2x" becomes "2x" and so
  // encodes, as does an empty line.
  for (const char* answer : {"1", "", "3", "x", "12", " 2x"}) {
    DialogueRun run({answer});
    EXPECT_EQ(run.go(), failure::kInputPastEndOfFile);
    // The file question on row 1 shows that the screen was cleared after the mode answer.
    EXPECT_EQ(run.row(1), "Read from file? Y/N") << "answer '" << answer << "'";
    EXPECT_EQ(run.row(2), "?") << "answer '" << answer << "'";
  }
}

TEST(RunDialogue, DecodeFirstScreenStaysUnderTheModeAnswer) {
  DialogueRun run({"2", "n", "abc"});
  EXPECT_EQ(run.go(), failure::kInputPastEndOfFile);
  // The text went through, the passphrase screen is cleared.
  EXPECT_EQ(run.row(1), "Enter the passphrase.");

  // Stops one line earlier than the run above, at the text prompt, while the mode question is
  // still on the screen.
  DialogueRun first({"2", "n"});
  first.go();
  const std::vector<std::string> rows = {"Do you want to encode(1) or decode(2)?", "? 2",
                                         "Read from file? Y/N", "? n",
                                         "Please enter your text to decode.", ""};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(first.row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
}

TEST(RunDialogue, EncodeRunTranscript) {
  DialogueRun run({"1", "n", "hello world", "secret", "1", "n"});
  // Answers the final key wait, which takes a single key without Enter.
  run.keyboard.then_typed("x");
  EXPECT_EQ(run.go(), 0);
  const std::string result = encode_text(Text("hello world"), Text("secret"), Text("1")).str();
  // Passphrase and passkey appear as stars, one per character. The passkey "1" is accepted
  // although five digits were announced.
  EXPECT_EQ(run.display.transcript(),
            "Do you want to encode(1) or decode(2)?\n? 1\n"
            "Read from file? Y/N\n? n\n"
            "Please enter your text to encode (letters, spaces, .!?:')\nhello world\n"
            "Assign a passphrase to your text (letters, spaces, .!?)\n******\n"
            "Assign a 5 digit passkey consisting of 1s and 0s.\n*\n" +
                result + "\n\nSave to file? Y/N\n? n\nPress any key to continue...\n");
  // The last step clears the screen.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(run.row(r), "") << "row " << r;
}

TEST(RunDialogue, DecodeRunUsesDecodeText) {
  const std::string encoded = encode_text(Text("meet me"), Text("key"), Text("10")).str();
  // The passphrase was "key" when encoding and is typed as "KEY" here, yet the text comes back.
  // The empty last line counts as no to saving.
  DialogueRun run({"2", "N", encoded, "KEY", "10", ""});
  run.keyboard.then_typed("q");
  EXPECT_EQ(run.go(), 0);
  EXPECT_NE(run.display.transcript().find("\nmeet me\n\nSave to file? Y/N\n"), std::string::npos)
      << run.display.transcript();
  EXPECT_EQ(run.display.transcript().find("Assign a"), std::string::npos);
}

TEST(RunDialogue, YesAnswersTakeTheFileBranches) {
  // Where a file supplies the text, the script has no text line; "yes" and the empty answer do not
  // count as yes, so those cases type "t" first. Quotes around an answer are dropped, so "\"Y\""
  // does count.
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> calls;
  } cases[] = {
      {{"1", "y", "p", "1", "n"}, {"source"}},
      {{"1", "Y", "p", "1", "n"}, {"source"}},
      {{"1", "yes", "t", "p", "1", "n"}, {}},
      {{"1", "", "t", "p", "1", "n"}, {}},
      {{"2", "y", "p", "1", "n"}, {"encoded"}},
      {{"2", "\"Y\"", "p", "1", "y"}, {"encoded", "save"}},
      {{"1", "n", "t", "p", "1", "Y"}, {"save"}},
  };
  for (const auto& c : cases) {
    DialogueRun run(c.lines);
    // Serves the key wait in the cases that do not save.
    run.keyboard.then_typed("k");
    run.files.file_text = "from a file";
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.files.calls, c.calls) << c.lines[1];
  }
}

TEST(RunDialogue, SaveEndsWithoutTheKeyWait) {
  DialogueRun run({"1", "n", "abc", "p", "1", "y"});
  EXPECT_EQ(run.go(), 0);
  ASSERT_TRUE(run.files.saved.has_value());
  EXPECT_EQ(*run.files.saved, encode_text(Text("abc"), Text("p"), Text("1")).str());
  // The exit status cannot prove this: input that ends at the key wait also returns 0. Only the
  // missing prompt shows that no wait took place.
  EXPECT_EQ(run.display.transcript().find("Press any key"), std::string::npos);
  EXPECT_EQ(run.keyboard.keys_left(), 0u);
}

TEST(RunDialogue, AnnouncedPasskeyLengthFollowsThePassphrase) {
  const struct {
    std::string passphrase;
    std::string line;
  } cases[] = {
      {"a", "Assign a 0 digit passkey consisting of 1s and 0s."},
      {"abcdefg", "Assign a 4 digit passkey consisting of 1s and 0s."},
      {"abcdefghijklmn", "Assign a 4 digit passkey consisting of 1s and 0s."},
  };
  for (const auto& c : cases) {
    DialogueRun run({"1", "n", "text", c.passphrase});
    EXPECT_EQ(run.go(), failure::kInputPastEndOfFile);
    EXPECT_EQ(run.row(1), "Assign a passphrase to your text (letters, spaces, .!?)");
    EXPECT_EQ(run.row(3), c.line);
  }
}

// A passphrase under which no character gives an offset would leave the text
// as it is: the encode path asks again, the decode path takes it.
TEST(RunDialogue, EncodeRefusesAPassphraseThatGivesNoOffset) {
  const std::string weak = "Your passphrase must contain a letter, a space or one of .!?";
  const std::string prompt = "Assign a passphrase to your text (letters, spaces, .!?)";
  for (const char* passphrase : {"", "1234", "@,;:"}) {
    // "Ab" answers the repeated question; its two characters give the announced 1 digit.
    DialogueRun encode({"1", "n", "text", passphrase, "Ab", "1", "n"});
    encode.keyboard.then_typed(" ");
    EXPECT_EQ(encode.go(), 0);
    const std::string stars(strlen(passphrase), '*');
    EXPECT_NE(encode.display.transcript().find("\n" + prompt + "\n" + stars + "\n" + weak +
                                               "\n" + prompt + "\n**\n" +
                                               "Assign a 1 digit passkey"),
              std::string::npos)
        << "passphrase '" << passphrase << "'\n"
        << encode.display.transcript();
    // The result must come from the accepted passphrase, with nothing kept from the refused one.
    EXPECT_NE(encode.display.transcript().find(
                  encode_text(Text("text"), Text("Ab"), Text("1")).str() + "\n"),
              std::string::npos);

    // There is no second passphrase here. If decoding asked again, "1" and "n" would be taken as
    // passphrases and the script would run out before a normal end.
    DialogueRun decode({"2", "n", "text", passphrase, "1", "n"});
    decode.keyboard.then_typed(" ");
    EXPECT_EQ(decode.go(), 0);
    EXPECT_EQ(decode.display.transcript().find(weak), std::string::npos);
    EXPECT_NE(decode.display.transcript().find(
                  "\n" + decode_text(Text("text"), Text(passphrase), Text("1")).str() + "\n"),
              std::string::npos);
  }
  // The refusal and the question again stand below, on the same screen.
  DialogueRun rows({"1", "n", "text", "", "a"});
  EXPECT_EQ(rows.go(), failure::kInputPastEndOfFile);
  // The empty second row is the echo of the empty passphrase.
  const std::vector<std::string> expected = {prompt, "", weak, prompt, "*",
                                             "Assign a 0 digit passkey consisting of 1s and 0s."};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rows.row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
  }
}

TEST(RunDialogue, RefusedPasskeysAreAskedForAgainBelow) {
  const std::string bad = "Your passkey must consist only of 1s and 0s. For example: 1101";
  // Blanks are not trimmed from a passkey, unlike the answers to the questions, so "10 " is
  // refused; so is an empty one.
  for (const char* passkey : {"12", "1 0", "10 ", "a", ""}) {
    DialogueRun encode({"1", "n", "text", "abc", passkey});
    EXPECT_EQ(encode.go(), failure::kInputPastEndOfFile);
    const std::vector<std::string> rows = {
        "Assign a passphrase to your text (letters, spaces, .!?)", "***",
        "Assign a 2 digit passkey consisting of 1s and 0s.", std::string(strlen(passkey), '*'),
        bad, "Assign a 2 digit passkey consisting of 1s and 0s."};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(encode.row(static_cast<int>(i) + 1), rows[i])
          << "passkey '" << passkey << "' row " << i + 1;
    }

    DialogueRun decode({"2", "n", "text", "abc", passkey});
    EXPECT_EQ(decode.go(), failure::kInputPastEndOfFile);
    // Row 5 follows the passphrase prompt, its stars, the passkey prompt and its stars.
    EXPECT_EQ(decode.row(5), bad) << "passkey '" << passkey << "'";
    EXPECT_EQ(decode.row(6), "Enter the passkey.") << "passkey '" << passkey << "'";
  }
}

TEST(RunDialogue, AcceptedPasskeysGoStraightToTheResult) {
  // Three letters announce 2 digits, yet 1 and 10 digits both pass: the characters are checked,
  // not the count.
  for (const char* passkey : {"0", "1", "0101010101"}) {
    DialogueRun run({"1", "n", "text", "abc", passkey, "n"});
    run.keyboard.then_typed(" ");
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.display.transcript().find("Your passkey must"), std::string::npos) << passkey;
  }
}

// A redirected input that ends at the key wait ends the run as a key would,
// but without the last clear: the result stays on the screen.
TEST(RunDialogue, InputEndingAtTheKeyWaitLeavesTheResultScreen) {
  DialogueRun run({"1", "n", "abc", "p", "1", "n"});
  EXPECT_EQ(run.go(), 0);
  // Row 2 is the blank line after the result and row 4 holds the typed "n", which puts the key
  // prompt on row 5.
  EXPECT_EQ(run.row(1), encode_text(Text("abc"), Text("p"), Text("1")).str());
  EXPECT_EQ(run.row(3), "Save to file? Y/N");
  EXPECT_EQ(run.row(5), "Press any key to continue...");
}

TEST(RunDialogue, EmptyResultScreen) {
  // An empty text is accepted and gives an empty result, which still takes up its row, so the save
  // question stays on row 3.
  DialogueRun run({"1", "n", "", "p", "1"});
  EXPECT_EQ(run.go(), failure::kInputPastEndOfFile);
  EXPECT_EQ(run.row(1), "");
  EXPECT_EQ(run.row(2), "");
  EXPECT_EQ(run.row(3), "Save to file? Y/N");
  EXPECT_EQ(run.row(4), "?");
}

}  // namespace
}  // namespace mero
