// The console model and the renderer together. The console is driven by any
// sequence of operations (printing, output bytes, edited lines with any keys,
// a terminal that changes size, is given back and taken again); every frame
// the renderer sends goes to a terminal emulator, which gets each LF as CR LF
// where the terminal's output processing adds the CR (chosen at the start
// and again each time the terminal is taken back). Before each frame, every
// row that differs from the frame before is marked as changed (the renderer
// compares no other row). After each frame:
// - the terminal shows the model's grid and its cursor (what fits of them);
// - the console's last row is blank on both, as is the terminal beyond it;
// - before the first clear the screen found at start is untouched;
// - the bytes hold no control byte or sequence but the renderer's own, and
//   every glyph is one of the code page's.

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/grid_display.h"
#include "failure/failure.h"
#include "fuzz_input.h"
#include "support/fake_keyboard.h"
#include "support/vterm_screen.h"
#include "terminal/cp437.h"
#include "terminal/renderer.h"

namespace mero::fuzz {
namespace {

// The sequences the renderer sends: CSI with its final byte (and the only
// intermediate it uses, for the cursor shape), automatic margins on, keypad
// transmit mode on and off, and ESC D (index), ESC = and ESC > (the keypad),
// ESC 7 and ESC 8 (the cursor's place saved and restored).
struct OwnSequence {
  char final;
  std::string_view intermediates;
};
constexpr std::array<OwnSequence, 12> kOwnSequences = {{
    {'H', ""}, {'J', ""}, {'r', ""}, {'m', ""}, {'A', ""}, {'B', ""},
    {'C', ""}, {'D', ""}, {'G', ""}, {'@', ""}, {'P', ""}, {'q', " "},
}};
// The bytes after ESC of the renderer's two-byte sequences.
constexpr std::string_view kOwnEscapes = "D=>78";
// Control bytes the renderer sends as cursor moves.
constexpr std::string_view kOwnControls = "\b\r\n";
constexpr std::string_view kEraseScreen = "\x1b[2J";

bool own_sequence(std::string_view parameters, std::string_view intermediates, char final) {
  if (parameters == "?7" && intermediates.empty() && final == 'h') return true;
  if ((parameters == "?1" || parameters == "?2004") && intermediates.empty() &&
      (final == 'h' || final == 'l')) {
    return true;
  }
  if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) return false;
  return std::any_of(kOwnSequences.begin(), kOwnSequences.end(), [&](const OwnSequence& own) {
    return own.final == final && own.intermediates == intermediates;
  });
}

const std::set<char32_t>& glyphs() {
  static const std::set<char32_t> all = [] {
    std::set<char32_t> set;
    for (int byte = 0; byte < 256; ++byte) {
      set.insert(terminal::cp437_codepoint(static_cast<std::uint8_t>(byte)));
    }
    return set;
  }();
  return all;
}

// Walks the bytes for the terminal: sequences, the renderer's own control
// bytes and UTF-8 glyphs; anything else breaks the property.
void expect_own_bytes(std::string_view out) {
  const auto bad = [&](std::size_t at, const char* what) {
    broken(what, "at byte " + std::to_string(at) + " of " + printable(out));
  };
  std::size_t i = 0;
  while (i < out.size()) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte == 0x1B) {
      if (i + 1 < out.size() && kOwnEscapes.find(out[i + 1]) != std::string_view::npos) {
        i += 2;
        continue;
      }
      if (i + 1 >= out.size() || out[i + 1] != '[') bad(i, "only the renderer's own sequences");
      std::size_t j = i + 2;
      const std::size_t parameters = j;
      while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) ++j;
      const std::size_t intermediates = j;
      while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) ++j;
      if (j >= out.size() || !own_sequence(out.substr(parameters, intermediates - parameters),
                                           out.substr(intermediates, j - intermediates), out[j])) {
        bad(i, "only the renderer's own sequences");
      }
      i = j + 1;
    } else if (kOwnControls.find(static_cast<char>(byte)) != std::string_view::npos) {
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      bad(i, "no control byte but the renderer's own");
    } else if (byte < 0x80) {
      ++i;
    } else {
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
      if (length == 0 || i + length > out.size()) bad(i, "glyphs are whole UTF-8");
      char32_t c = byte & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(out[i + k]);
        if ((next & 0xC0) != 0x80) bad(i, "glyphs are whole UTF-8");
        c = (c << 6) | (next & 0x3F);
      }
      if (!glyphs().contains(c)) bad(i, "every glyph is one of the code page's");
      i += length;
    }
  }
}

// A grid display that renders every frame into a terminal emulator and
// checks it.
class CheckedTerminal : public GridDisplay {
 public:
  CheckedTerminal(int width, int height, int terminal_width, int terminal_height,
                  bool line_feed_returns)
      : renderer_(terminal_width, terminal_height),
        terminal_(terminal_height, terminal_width),
        last_(width, height) {
    set_line_feed_returns(line_feed_returns);
    // A terminal that told its style (the default): the shapes follow the mode.
    renderer_.keep_found_style(0);
    // Something on every row, the last one too: it must stay until the first clear.
    for (int row = 1; row <= terminal_height; ++row) {
      terminal_.feed("\x1b[" + std::to_string(row) + "Hfound " + std::to_string(row));
    }
    terminal_.feed("\x1b[H");
    for (int row = 1; row <= terminal_height; ++row) found_.push_back(terminal_.row_text(row));
  }

  void show(Screen& screen) override {
    expect_changes_marked(screen);
    send(renderer_.render(screen));
    if (released_) {
      FUZZ_EXPECT(sent_.empty(), "nothing is sent while the terminal is given back",
                  printable(sent_));
    }
    last_ = screen;
    if (!released_) check();
  }
  void bell() override {}

  void release() {
    send(renderer_.release());
    // Before the first clear there is nothing to give back, and what was
    // given back stays so.
    if (!started_ || released_) return;
    released_ = true;
    FUZZ_EXPECT(terminal_.cursor_shape() == VtermCursorShape::Block,
                "the default cursor shape once given back", terminal_.dump());
    expect_cursor();
  }
  // Whoever had the terminal meanwhile may have changed what a LF does.
  void resume(bool line_feed_returns) {
    set_line_feed_returns(line_feed_returns);
    send(renderer_.resume());
    released_ = false;
    check();
  }
  void resize(int width, int height) {
    terminal_.resize(height, width);
    send(renderer_.resize(width, height));
    found_.clear();  // the terminal itself changed what it shows
    if (!released_) check();
  }

 private:
  void set_line_feed_returns(bool returns) {
    renderer_.set_line_feed_returns(returns);
    terminal_.add_cr_before_lf(returns);
  }

  void send(const std::string& bytes) {
    sent_ = bytes;
    expect_own_bytes(bytes);
    FUZZ_EXPECT(bytes.find('\a') == std::string::npos, "the renderer sends no bell");
    terminal_.forget_damage();
    terminal_.feed(bytes);
    // Only a clear of the whole screen reaches the console's last row.
    const int last_row = last_.height();
    if (started_ && last_row <= terminal_.rows() && bytes.find(kEraseScreen) == std::string::npos) {
      FUZZ_EXPECT(!terminal_.row_damaged(last_row), "the last row is untouched but by a clear",
                  printable(bytes));
    }
    if (!bytes.empty()) started_ = true;
    FUZZ_EXPECT(terminal_.replies().empty(), "nothing asks the terminal a question",
                printable(terminal_.replies()));
    FUZZ_EXPECT(!terminal_.alternate_screen(), "the main screen");
  }

  void expect_changes_marked(const Screen& screen) {
    for (int row = 1; row <= screen.height(); ++row) {
      const auto now = screen.row(row);
      const auto before = last_.row(row);
      if (!screen.row_marked(row) && !std::equal(now.begin(), now.end(), before.begin())) {
        broken("every row that changed is marked", "row " + std::to_string(row));
      }
    }
  }

  void expect_cursor() {
    const int row = std::min(last_.cursor_row(), terminal_.rows());
    const int column = std::min(last_.cursor_column(), terminal_.cols());
    FUZZ_EXPECT(terminal_.cursor_row() == row && terminal_.cursor_column() == column,
                "the terminal's cursor is the model's",
                "model " + std::to_string(last_.cursor_row()) + "," +
                    std::to_string(last_.cursor_column()) + "\nlast sent " + printable(sent_) +
                    "\n" + terminal_.dump());
  }

  void check() {
    if (!started_) {
      for (int row = 1; row <= static_cast<int>(found_.size()); ++row) {
        FUZZ_EXPECT(terminal_.row_text(row) == found_[static_cast<std::size_t>(row - 1)],
                    "the screen found at start stays until the first clear", terminal_.dump());
      }
      return;
    }
    for (int column = 1; column <= last_.width(); ++column) {
      FUZZ_EXPECT(last_.cell(last_.height(), column) == Screen::kBlank,
                  "the console never writes its last row");
    }
    for (int row = 1; row <= terminal_.rows(); ++row) {
      for (int column = 1; column <= terminal_.cols(); ++column) {
        const bool on_model = row <= last_.height() && column <= last_.width();
        const std::string_view want =
            on_model ? terminal::cp437_utf8(last_.cell(row, column)) : std::string_view(" ");
        if (terminal_.cell_text(row, column) != want || terminal_.cell_styled(row, column)) {
          broken("the terminal shows the model's grid",
                 "cell " + std::to_string(row) + "," + std::to_string(column) + " shows \"" +
                     terminal_.cell_text(row, column) + "\", the model holds \"" +
                     std::string(want) + "\"\nlast sent " + printable(sent_) + "\n" +
                     terminal_.dump());
        }
      }
    }
    expect_cursor();
    const VtermCursorShape shape = last_.cursor_shape() == CursorShape::Overwrite
                                       ? VtermCursorShape::Underline
                                       : VtermCursorShape::Bar;
    FUZZ_EXPECT(terminal_.cursor_shape() == shape, "the cursor shape of the mode");
  }

  terminal::Renderer renderer_;
  VtermScreen terminal_;
  Screen last_;  // the frame last shown
  std::vector<std::string> found_;
  std::string sent_;
  bool started_ = false;
  bool released_ = false;
};

// The keys a user may press while a line is edited.
constexpr std::array<std::uint8_t, 20> kScanCodes = {
    scan::kLeft,     scan::kRight,     scan::kHome,     scan::kEnd,     scan::kDelete,
    scan::kInsert,   scan::kCtrlLeft,  scan::kCtrlRight, scan::kCtrlEnd, scan::kCtrlHome,
    scan::kUp,       scan::kDown,      scan::kPageUp,   scan::kPageDown, scan::kF1,
    scan::kShiftTab, scan::kCtrlPageUp, scan::kF12,     0,              130,
};

std::vector<Key> typed(FuzzInput& in) {
  std::vector<Key> keys;
  const std::size_t count = in.flag() ? in.number(0, 8) : in.number(0, 300);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t choice = in.byte();
    if (choice < 0xE0) {
      // Mostly printable characters, now and then any byte.
      const std::uint8_t c = choice < 0xC0 ? static_cast<std::uint8_t>(' ' + choice % 95) : in.byte();
      keys.push_back(Key::character(c));
    } else {
      keys.push_back(Key::scan(kScanCodes[choice % kScanCodes.size()]));
    }
  }
  if (!in.flag()) keys.push_back(Key::character('\r'));
  return keys;
}

std::string text(FuzzInput& in) {
  return in.flag() ? in.bytes(20) : in.bytes(300);
}

void run(FuzzInput& in) {
  const int width = static_cast<int>(in.number(1, 90));
  const int height = static_cast<int>(in.number(2, 30));
  // Mostly a terminal of the console's size, now and then another.
  int terminal_width = width;
  int terminal_height = height;
  if (in.number(0, 7) == 0) {
    terminal_width = static_cast<int>(in.number(1, 100));
    terminal_height = static_cast<int>(in.number(1, 32));
  }
  CheckedTerminal terminal(width, height, terminal_width, terminal_height, in.flag());
  ScriptedKeyboard keyboard;
  Console console(Display(terminal), keyboard, width, height);

  for (int step = 0; step < 64 && !in.empty(); ++step) {
    try {
      switch (in.number(0, 12)) {
        case 0: console.clear_screen(); break;
        case 1: console.print_line(text(in)); break;
        case 2: console.print_inline(text(in)); break;
        case 3: console.write_output(text(in)); break;
        case 4:
          keyboard.then(typed(in));
          console.input_line(in.flag() ? Echo::Masked : Echo::Plain);
          break;
        case 5:
          keyboard.then(typed(in));
          console.input_answer();
          break;
        case 6: console.discard_keys(); break;
        case 7:
          keyboard.then(typed(in));
          console.wait_for_key(in.flag() ? Console::BreakKey::Counts : Console::BreakKey::Dropped);
          break;
        case 8:
          terminal.resize(static_cast<int>(in.number(1, 100)), static_cast<int>(in.number(1, 32)));
          break;
        case 9: terminal.release(); break;
        case 10: terminal.resume(in.flag()); break;
        default: console.flush(); break;
      }
    } catch (const Break&) {
    } catch (const Failure&) {
      // The end of the keys typed: "Input past end of file".
    }
  }
  console.flush();
}

}  // namespace
}  // namespace mero::fuzz

FUZZ_TARGET(mero::fuzz::run)
