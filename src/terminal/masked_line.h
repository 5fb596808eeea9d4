#pragma once
// MaskedLine: a secret's answer on a terminal as a password prompt shows it,
// one '*' per character, without a screen of its own.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "dialogue/line_editor.h"

namespace mero::terminal {

// The answer, masked, drawn with the few controls every terminal has: CR,
// cursor up, down and forward, and blanks over stars no longer there. It
// starts in column 1 and may wrap over several rows of `width` columns;
// after a star in the last column the terminal waits to wrap, still on
// that row. Only the answer's length and cursor are kept, never its
// characters.
class MaskedLine final : public LineView {
 public:
  // `sudden_end` hears, before each write, the bytes that would end the
  // answer from what the terminal then shows: for a fatal signal's handler.
  MaskedLine(int fd, int width, std::string_view line_end,
             std::function<void(std::string_view)> sudden_end)
      : fd_(fd),
        width_(static_cast<std::size_t>(width)),
        line_end_(line_end),
        sudden_end_(std::move(sudden_end)) {
    sudden_end_(end_bytes());
  }

  void draw(std::string_view chars, std::size_t cursor, bool, std::size_t,
            std::size_t old_length) override;
  void bell() override { pending_ += '\a'; }
  void toggle_labels() override {}
  void flush() override;

  // The answer drawn again from column 1 of the row the cursor is on.
  void redraw();
  // The cursor to the start of a line of its own below the answer, unless
  // it is there already.
  void leave();

 private:
  void put(std::size_t old_length);
  // Sends what is pending, `sudden_end` the bytes that end the line from
  // where it then stands.
  void send(std::string_view sudden_end);
  // From the cursor's row down past the answer's last row.
  std::string end_bytes() const;
  // To column 1 of row `row` of the answer, from the row the cursor is on.
  void to_row(std::size_t row);

  int fd_;
  std::size_t width_;
  std::string_view line_end_;
  std::function<void(std::string_view)> sudden_end_;
  std::size_t length_ = 0;  // of the answer
  std::size_t cursor_ = 0;
  std::size_t row_ = 0;  // the answer's row the cursor is on
  bool left_ = false;    // the cursor is on the line below the answer
  std::string pending_;
};

}  // namespace mero::terminal
