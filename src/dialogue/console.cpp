#include "dialogue/console.h"

#include <new>
#include <string>

#include "dialogue/console_line_view.h"
#include "dialogue/line_editor.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "failure/report.h"

namespace mero {
namespace {

constexpr std::string_view kPrompt = "? ";
constexpr std::string_view kRedo = "Redo from start";

}  // namespace

Console::Console(Display display, Keyboard& keyboard, int width, int height)
    : display_(display), keyboard_(keyboard), screen_(width, height), grid_(screen_, display) {}

void Console::clear_screen() { grid_.clear(); }

void Console::print_line(std::string_view text) {
  print_inline(text);
  grid_.line_end();
}

void Console::print_inline(std::string_view text) {
  grid_.fit(text.size());
  grid_.write_text(text);
}

Text Console::input_answer() {
  for (;;) {
    grid_.write_text(kPrompt);
    const Text line = edit_line(Echo::Plain);
    grid_.line_end();
    try {
      const ShapedItem shaped = item_rule_(line.view(), 0);
      if (shaped.delimiter == ShapedItem::Delimiter::EndOfLine) return shaped.item;
    } catch (const Failure& failure) {
      if (failure.number != failure::kOutOfStringSpace) throw;
      grid_.line_end();
      grid_.write_text(failure_message(failure.number));
    } catch (const std::bad_alloc&) {
      grid_.line_end();
      grid_.write_text(failure_message(failure::kOutOfStringSpace));
    }
    grid_.line_end();
    grid_.write_text(kRedo);
    grid_.line_end();
  }
}

Text Console::input_line(Echo echo) {
  Text line = edit_line(echo);
  grid_.line_end();
  return line;
}

// Enter may be pressed with the cursor anywhere in the line, also on an
// earlier row of a line that spans several. The cursor is then shown at the
// end of the line and the line end echo starts from there, after the whole
// line, so the output that follows never covers part of it.
Text Console::edit_line(Echo echo) {
  ConsoleLineView view(screen_, display_, echo);
  LineEditor editor(keyboard_, view);
  Text line;
  try {
    line = editor.edit();
  } catch (...) {
    // A break or the end of the input: the cursor goes behind the line and
    // the transcript, like the screen, keeps what was typed, so that
    // "*Break*" or the report follows the whole line.
    view.show_end(view.shown());
    echo_to_transcript(view.shown(), echo);
    throw;
  }
  view.show_end(line.view());
  echo_to_transcript(line.view(), echo);
  return line;
}

void Console::echo_to_transcript(std::string_view line, Echo echo) {
  if (line.empty()) return;
  if (echo == Echo::Masked) {
    display_.text(std::string(line.size(), '*'));
  } else {
    display_.text(line);
  }
}

bool Console::wait_for_key(BreakKey break_key) {
  flush();
  for (;;) {
    const Key key = keyboard_.wait_key();
    if (key.kind == Key::Kind::EndOfInput) return false;
    if (key.kind != Key::Kind::Break || break_key == BreakKey::Counts) return true;
  }
}

Text format_number(int number) {
  std::string digits = std::to_string(number);
  if (number >= 0) digits.insert(digits.begin(), ' ');
  return Text(digits);
}

}  // namespace mero
