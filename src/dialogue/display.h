#pragma once
// Display: where a console's output goes: a terminal's grid display, a
// transcript, or both (a test's recorder). It hands each call to the ones
// that are there.

#include <concepts>
#include <string_view>

#include "dialogue/grid_display.h"
#include "dialogue/screen.h"
#include "dialogue/transcript.h"

namespace mero {

class Display {
 public:
  // Not explicit: a console is built straight from the one its host has.
  // cppcheck-suppress noExplicitConstructor ; as said above
  Display(GridDisplay& grid) : grid_(&grid) {}
  // cppcheck-suppress noExplicitConstructor ; as said above
  Display(Transcript& transcript) : transcript_(&transcript) {}
  template <typename Both>
    requires std::derived_from<Both, GridDisplay> && std::derived_from<Both, Transcript>
  // cppcheck-suppress noExplicitConstructor ; as said above
  Display(Both& both) : grid_(&both), transcript_(&both) {}

  // The grid as it is now on the terminal; what the transcript holds sent.
  void show(Screen& screen) {
    if (grid_) grid_->show(screen);
    if (transcript_) transcript_->flush();
  }
  void bell() {
    if (grid_) grid_->bell();
  }

  void text(std::string_view bytes) {
    if (transcript_) transcript_->text(bytes);
  }
  void line_end() {
    if (transcript_) transcript_->line_end();
  }
  void bytes(std::string_view raw) {
    if (transcript_) transcript_->bytes(raw);
  }

 private:
  GridDisplay* grid_ = nullptr;
  Transcript* transcript_ = nullptr;
};

}  // namespace mero
