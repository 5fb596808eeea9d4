#include "dialogue/dialogue.h"

#include "cipher/transform.h"
#include "dialogue/passkey.h"
#include "dialogue/secret_questions.h"

namespace mero {
namespace {

constexpr std::string_view kModeQuestion = "Do you want to encode(1) or decode(2)?";
constexpr std::string_view kReadFromFile = "Read from file? Y/N";
constexpr std::string_view kEncodeTextPrompt =
    "Please enter your text to encode (letters, spaces, .!?:')";
constexpr std::string_view kDecodeTextPrompt = "Please enter your text to decode.";
constexpr std::string_view kSaveToFile = "Save to file? Y/N";
constexpr std::string_view kPressAnyKey = "Press any key to continue...";

bool is_yes(const Text& answer) { return lower_case(answer) == "y"; }

// Asks for the passkey until one is accepted; `ask` shows the question.
template <typename Ask>
Text read_passkey(Console& console, Ask ask) {
  for (;;) {
    ask();
    Text passkey = console.input_line(Echo::Masked);
    const auto refusal = secrets::passkey_refusal(passkey);
    if (!refusal) return passkey;
    console.print_line(*refusal);
  }
}

// Asks for the encode passphrase until one gives the text offsets.
Text read_encode_passphrase(Console& console) {
  for (;;) {
    console.print_line(secrets::kEncodePassphraseQuestion);
    Text passphrase = console.input_line(Echo::Masked);
    const auto refusal = secrets::encode_passphrase_refusal(passphrase);
    if (!refusal) return passphrase;
    console.print_line(*refusal);
  }
}

Text encode_path(Console& console, FileBranches& files) {
  console.clear_screen();
  console.print_line(kReadFromFile);
  Text text;
  if (is_yes(console.input_answer())) {
    text = files.read_source_file(console);
  } else {
    console.clear_screen();
    console.print_line(kEncodeTextPrompt);
    text = console.input_line();
  }

  console.clear_screen();
  const Text passphrase = read_encode_passphrase(console);
  // The number is worked out again for every question, from the same passphrase.
  const Text passkey = read_passkey(console, [&] {
    console.print_inline(secrets::kAssignA);
    console.print_inline(format_number(passkey_length_for(passphrase)).view());
    console.print_line(secrets::kDigitPasskey);
  });
  return encode_text(text, passphrase, passkey);
}

Text decode_path(Console& console, FileBranches& files) {
  // The file question stands under the mode answer: no clear here.
  console.print_line(kReadFromFile);
  Text text;
  if (is_yes(console.input_answer())) {
    text = files.read_encoded_file(console);
  } else {
    console.print_line(kDecodeTextPrompt);
    text = console.input_line();
  }

  console.clear_screen();
  console.print_line(secrets::kDecodePassphraseQuestion);
  const Text passphrase = console.input_line(Echo::Masked);
  const Text passkey =
      read_passkey(console, [&] { console.print_line(secrets::kDecodePasskeyQuestion); });
  return decode_text(text, passphrase, passkey);
}

}  // namespace

void run_dialogue(Console& console, FileBranches& files) {
  console.clear_screen();
  console.print_line(kModeQuestion);
  const Text mode = console.input_answer();
  Text result = mode == "2" ? decode_path(console, files) : encode_path(console, files);

  console.clear_screen();
  console.print_line(result.view());
  console.print_line("");
  console.print_line(kSaveToFile);
  if (is_yes(console.input_answer())) {
    files.save_result_file(console, result);
    return;
  }
  // Shown and not saved, the result is needed no more: only the screen
  // keeps it while the last key is awaited.
  result.wipe();
  console.print_line(kPressAnyKey);
  // A redirected input that ends here ends the run as it stands, uncleared.
  if (console.wait_for_key()) console.clear_screen();
}

}  // namespace mero
