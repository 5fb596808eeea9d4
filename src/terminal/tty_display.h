#pragma once
// TtyDisplay: shows the console's grid on a terminal. Keeps the last frame it
// sent and sends only what changed, in one write() per show; uses the scroll
// region for viewport scrolls; glyphs go out in the terminal's charset.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dialogue/grid_display.h"
#include "terminal/renderer.h"

namespace mero::terminal {

class TtyDisplay final : public GridDisplay {
 public:
  // The bytes that would end the run now, for an end that cannot ask (a
  // fatal signal's handler); handed over whenever they change.
  using SuddenEnd = std::function<void(std::string_view)>;

  TtyDisplay(int fd, int width, int height, const Glyphs& glyphs = utf8_charset().glyphs,
             SuddenEnd sudden_end = {});

  void show(Screen& screen) override;
  // The bell goes out with the next show (the console shows before every wait).
  void bell() override;

  // The cursor style (DECSCUSR's parameter) that release() gives back; the
  // cursor's shape is shown from now on.
  void keep_found_style(std::uint8_t style);
  // Gives the terminal back (scroll region reset, the cursor style found,
  // keypad transmit mode and bracketed paste off, cursor left where the
  // console had it); used at
  // the end and on Ctrl-Z.
  void release();
  // As release(), with the cursor on a fresh line below the output: the end.
  void finish();
  // Takes the terminal again after release() and repaints the last frame;
  // what a LF does there is read again from the terminal's modes.
  void resume();
  // The terminal changed size: repaint what fits of the last frame.
  void resize(int width, int height);

 private:
  void send(const std::string& bytes);
  void update_sudden_end();

  int fd_;
  Renderer renderer_;
  SuddenEnd sudden_end_;
  std::string sudden_end_bytes_;
  int bells_ = 0;  // waiting for the next show
};

}  // namespace mero::terminal
