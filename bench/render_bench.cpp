// Measures what the program sends to the terminal per keystroke while a line
// is edited, next to a plain full-repaint display measured in the same run:
// bytes and write calls per key, and time per key. Both byte streams are read
// back by a small terminal model; the run fails when the two final screens
// differ.

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/grid_display.h"
#include "dialogue/key.h"
#include "dialogue/keyboard.h"
#include "dialogue/screen.h"
#include "terminal/cp437.h"
#include "terminal/renderer.h"

namespace {

using Clock = std::chrono::steady_clock;
using mero::Key;

constexpr int kWidth = 80;
constexpr int kHeight = 25;
constexpr int kRuns = 100;

// What the keys under measurement made the display send, and how long it
// took from the first of them arriving until the editor waited again.
struct Meter {
  bool on = false;
  std::size_t keys = 0;
  std::size_t bytes = 0;
  std::size_t writes = 0;
  Clock::duration time{};
  Clock::time_point started;

  // One show's bytes: one write() on a terminal, none when there is nothing.
  void sent(const std::string& out) {
    if (!on || out.empty()) return;
    bytes += out.size();
    ++writes;
  }
};

// Keys that arrive together: one typed key, or a whole paste.
struct Burst {
  std::vector<Key> keys;
  bool measured = false;
};
using Script = std::vector<Burst>;

// Plays a script back burst by burst. poll_key sees only what is left of the
// current burst; wait_key moves on to the next one, as a user typing again.
// The meter runs from the arrival of a measured burst until the editor next
// waits, so it takes in the show that the burst led to.
class ScriptedKeyboard : public mero::Keyboard {
 public:
  ScriptedKeyboard(const Script& script, Meter& meter) : script_(script), meter_(meter) {}

  std::optional<Key> poll_key() override {
    if (current_ == nullptr || position_ == current_->keys.size()) return std::nullopt;
    return current_->keys[position_++];
  }

  Key wait_key() override {
    if (const std::optional<Key> waiting = poll_key()) return *waiting;
    if (meter_.on) {
      meter_.time += Clock::now() - meter_.started;
      meter_.on = false;
    }
    if (next_ == script_.size()) return Key::end_of_input();
    current_ = &script_[next_++];
    position_ = 0;
    if (current_->measured) {
      meter_.on = true;
      meter_.keys += current_->keys.size();
      meter_.started = Clock::now();
    }
    return *poll_key();
  }

  void discard_keys() override {
    if (current_ != nullptr) position_ = current_->keys.size();
  }

 private:
  const Script& script_;
  Meter& meter_;
  std::size_t next_ = 0;
  const Burst* current_ = nullptr;
  std::size_t position_ = 0;
};

// A terminal of the usual xterm kind, reduced to what both displays send:
// glyphs in UTF-8, cursor moves, clear, scroll region, index, row shifts,
// cursor shape and the bell. Anything else is noted as unread, which voids the check.
class TerminalModel {
 public:
  TerminalModel(int width, int height)
      : width_(width), height_(height), bottom_(height),
        cells_(static_cast<std::size_t>(width * height), " ") {}

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        i = escape(bytes, i + 1);
      } else if (byte == '\a') {
        ++i;
      } else if (byte == '\b') {
        column_ = std::max(column_ - 1, 1);
        wrap_pending_ = false;
        ++i;
      } else if (byte < 0x20 || byte == 0x7f) {
        unread_ = true;
        ++i;
      } else {
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
        put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  bool unread() const { return unread_; }
  const std::string& cell(int row, int column) const { return cells_[index(row, column)]; }
  int row() const { return row_; }
  int column() const { return column_; }
  int shape() const { return shape_; }

  // The first thing that tells the two terminals apart, or nothing.
  std::optional<std::string> difference(const TerminalModel& other) const {
    for (int r = 1; r <= height_; ++r) {
      for (int c = 1; c <= width_; ++c) {
        if (cell(r, c) != other.cell(r, c)) {
          return "cell " + std::to_string(r) + "," + std::to_string(c) + " shows \"" +
                 cell(r, c) + "\" against \"" + other.cell(r, c) + "\"";
        }
      }
    }
    if (row_ != other.row_ || column_ != other.column_) return std::string("the cursor");
    if (shape_ != other.shape_) return std::string("the cursor shape");
    return std::nullopt;
  }

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * width_ + (column - 1));
  }

  // A glyph in the last column leaves the cursor there with a wrap pending.
  void put(std::string_view glyph) {
    if (wrap_pending_) {
      column_ = 1;
      line_feed();
    }
    cells_[index(row_, column_)] = std::string(glyph);
    wrap_pending_ = column_ == width_;
    if (!wrap_pending_) ++column_;
  }

  void line_feed() {
    wrap_pending_ = false;
    if (row_ == bottom_) {
      for (int r = top_; r < bottom_; ++r) {
        std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(r + 1, 1)), width_,
                    cells_.begin() + static_cast<std::ptrdiff_t>(index(r, 1)));
      }
      std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(bottom_, 1)), width_, " ");
    } else if (row_ < height_) {
      ++row_;
    }
  }

  // Insert (count > 0) or delete (count < 0) characters at the cursor: the
  // rest of the row moves right or left, blanks fill in, the cursor stays.
  void shift_row(int count) {
    const auto at = cells_.begin() + static_cast<std::ptrdiff_t>(index(row_, column_));
    const auto end = cells_.begin() + static_cast<std::ptrdiff_t>(index(row_, width_)) + 1;
    const auto n = std::min<std::ptrdiff_t>(std::abs(count), end - at);
    if (count > 0) {
      std::move_backward(at, end - n, end);
      std::fill(at, at + n, " ");
    } else {
      std::move(at + n, end, at);
      std::fill(end - n, end, " ");
    }
  }

  // The position just after the sequence that starts at `i` (after ESC).
  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i < bytes.size() && bytes[i] == 'D') {
      line_feed();
      return i + 1;
    }
    if (i >= bytes.size() || bytes[i] != '[') {
      unread_ = true;
      return i;
    }
    std::vector<int> params{0};
    std::string intermediates;
    for (++i; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        params.back() = params.back() * 10 + (c - '0');
      } else if (c == ';') {
        params.push_back(0);
      } else if (c >= 0x20 && c <= 0x2f) {
        intermediates += c;
      } else {
        control(c, params, intermediates);
        return i + 1;
      }
    }
    unread_ = true;
    return i;
  }

  void control(char final, const std::vector<int>& params, const std::string& intermediates) {
    const auto param = [&params](std::size_t n, int fallback) {
      return n < params.size() && params[n] != 0 ? params[n] : fallback;
    };
    const bool in_region = row_ >= top_ && row_ <= bottom_;
    wrap_pending_ = false;
    if (!intermediates.empty()) {
      if (intermediates == " " && final == 'q') {
        shape_ = params[0];
      } else {
        unread_ = true;
      }
      return;
    }
    switch (final) {
      case 'H':
        row_ = std::clamp(param(0, 1), 1, height_);
        column_ = std::clamp(param(1, 1), 1, width_);
        break;
      case 'G': column_ = std::clamp(param(0, 1), 1, width_); break;
      case 'C': column_ = std::min(column_ + param(0, 1), width_); break;
      case 'D': column_ = std::max(column_ - param(0, 1), 1); break;
      case 'A': row_ = std::max(row_ - param(0, 1), in_region ? top_ : 1); break;
      case 'B': row_ = std::min(row_ + param(0, 1), in_region ? bottom_ : height_); break;
      case 'J':
        if (params[0] == 2) {
          std::fill(cells_.begin(), cells_.end(), " ");
        } else {
          unread_ = true;
        }
        break;
      case '@': shift_row(param(0, 1)); break;
      case 'P': shift_row(-param(0, 1)); break;
      case 'm':
        break;  // colours: the model keeps none
      case 'r':
        top_ = param(0, 1);
        bottom_ = param(1, height_);
        if (top_ >= bottom_ || bottom_ > height_) unread_ = true;
        row_ = 1;
        column_ = 1;
        break;
      default:
        unread_ = true;
    }
  }

  int width_;
  int height_;
  int top_ = 1;
  int bottom_;
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  int shape_ = 0;
  bool unread_ = false;
  std::vector<std::string> cells_;
};

// The two displays differ only in how they turn a screen into bytes.
class CountingDisplay : public mero::GridDisplay {
 public:
  CountingDisplay(Meter& meter, TerminalModel* terminal) : meter_(meter), terminal_(terminal) {}

  void show(mero::Screen& screen) override {
    std::string out = frame(screen);
    out.append(bells_, '\a');
    bells_ = 0;
    meter_.sent(out);
    if (terminal_ != nullptr) terminal_->feed(out);
  }
  void bell() override { ++bells_; }

 protected:
  virtual std::string frame(mero::Screen& screen) = 0;

 private:
  Meter& meter_;
  TerminalModel* terminal_;
  std::size_t bells_ = 0;
};

// The program's own renderer: only what changed since the last show.
class MeroDisplay : public CountingDisplay {
 public:
  using CountingDisplay::CountingDisplay;

 private:
  std::string frame(mero::Screen& screen) override { return renderer_.render(screen); }

  mero::terminal::Renderer renderer_{kWidth, kHeight};
};

// The simple full-redraw way: clear, then every row whole, then the cursor.
class RepaintDisplay : public CountingDisplay {
 public:
  using CountingDisplay::CountingDisplay;

 private:
  std::string frame(mero::Screen& screen) override {
    screen.take_events();
    std::string out = "\x1b[H\x1b[2J";
    for (int r = 1; r <= screen.height(); ++r) {
      out += "\x1b[" + std::to_string(r) + ";1H";
      for (int c = 1; c <= screen.width(); ++c) out += mero::terminal::cp437_utf8(screen.cell(r, c));
    }
    out += "\x1b[" + std::to_string(screen.cursor_row()) + ";" +
           std::to_string(screen.cursor_column()) + "H";
    out += screen.cursor_shape() == mero::CursorShape::Insert ? "\x1b[6 q" : "\x1b[4 q";
    return out;
  }
};

// The scenarios: keys typed one at a time, or arriving together as a paste.

constexpr Key kEnter = Key::character('\r');
constexpr Key kBackspace = Key::character('\b');

std::string sample(std::size_t length) {
  const std::string_view words = "the quick brown fox jumps over the lazy dog, 1234567890! ";
  std::string text;
  while (text.size() < length) text += words[text.size() % words.size()];
  return text;
}

Burst burst(std::string_view chars, bool measured) {
  Burst b{{}, measured};
  for (const char c : chars) b.keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
  return b;
}

// Each character on its own, the editor waiting between them.
void type_slowly(Script& script, std::string_view chars, bool measured) {
  for (const char c : chars) script.push_back(burst(std::string_view(&c, 1), measured));
}

struct Scenario {
  const char* name;
  Script script;
};

std::vector<Scenario> scenarios() {
  std::vector<Scenario> all;

  Script at_end;
  type_slowly(at_end, sample(40), true);
  at_end.push_back({{kEnter}, false});
  all.push_back({"key typed at the end of a line", at_end});

  Script at_start{burst(sample(60), false),
                  {{Key::scan(mero::scan::kHome)}, false},
                  {{Key::scan(mero::scan::kInsert)}, false},
                  burst("x", true),
                  {{kEnter}, false}};
  all.push_back({"key at start of 60 chars, insert", at_start});

  Script backspace{burst(sample(40), false)};
  for (int i = 0; i < 10; ++i) backspace.push_back({{kBackspace}, true});
  backspace.push_back({{kEnter}, false});
  all.push_back({"Backspace at the end", backspace});

  Script paste{burst(sample(255), true), {{kEnter}, false}};
  all.push_back({"paste of 255 characters", paste});

  Script wrapping;
  type_slowly(wrapping, sample(200), true);
  wrapping.push_back({{kEnter}, false});
  all.push_back({"200 chars typed over 3 rows", wrapping});

  return all;
}

// One run of the line editor under the prompt the dialogue shows for a text.
template <typename Shown>
Meter run(const Script& script, TerminalModel* terminal) {
  Meter meter;
  ScriptedKeyboard keyboard(script, meter);
  Shown display(meter, terminal);
  mero::Console console(display, keyboard, kWidth, kHeight);
  console.clear_screen();
  console.print_line("Enter the text to encode.");
  console.input_line();
  console.flush();
  return meter;
}

struct Figures {
  std::size_t keys = 0;
  double bytes_per_key = 0;
  double writes_per_key = 0;
  double best_ns_per_key = 0;
};

template <typename Shown>
Figures measure(const Script& script, TerminalModel& terminal) {
  const Meter counted = run<Shown>(script, &terminal);
  Figures f;
  f.keys = counted.keys;
  const auto keys = static_cast<double>(counted.keys);
  f.bytes_per_key = static_cast<double>(counted.bytes) / keys;
  f.writes_per_key = static_cast<double>(counted.writes) / keys;
  for (int i = 0; i < kRuns; ++i) {
    const Meter timed = run<Shown>(script, nullptr);
    const double ns = std::chrono::duration<double, std::nano>(timed.time).count() / keys;
    f.best_ns_per_key = i == 0 ? ns : std::min(f.best_ns_per_key, ns);
  }
  return f;
}

}  // namespace

int main() {
  std::printf("terminal output per key while editing a line, %dx%d, time best of %d runs\n",
              kWidth, kHeight, kRuns);
  std::printf("%-34s %5s | %-26s | %-26s\n", "", "", "mero", "repaint");
  std::printf("%-34s %5s | %8s %8s %8s | %8s %8s %8s\n", "scenario", "keys", "bytes/k",
              "writes/k", "ns/k", "bytes/k", "writes/k", "ns/k");
  bool agree = true;
  for (const Scenario& scenario : scenarios()) {
    TerminalModel mero_terminal(kWidth, kHeight), repaint_terminal(kWidth, kHeight);
    const Figures mero = measure<MeroDisplay>(scenario.script, mero_terminal);
    const Figures repaint = measure<RepaintDisplay>(scenario.script, repaint_terminal);
    std::printf("%-34s %5zu | %8.2f %8.3f %8.0f | %8.1f %8.3f %8.0f\n", scenario.name, mero.keys,
                mero.bytes_per_key, mero.writes_per_key, mero.best_ns_per_key,
                repaint.bytes_per_key, repaint.writes_per_key, repaint.best_ns_per_key);
    if (mero_terminal.unread() || repaint_terminal.unread()) {
      std::fprintf(stderr, "render_bench: %s: bytes the terminal model cannot read\n",
                   scenario.name);
      agree = false;
    } else if (const auto differs = mero_terminal.difference(repaint_terminal)) {
      std::fprintf(stderr, "render_bench: %s: the final screens differ in %s\n", scenario.name,
                   differs->c_str());
      agree = false;
    }
  }
  return agree ? 0 : 1;
}
