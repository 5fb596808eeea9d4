#pragma once
// Keyboard: the queue of keys typed ahead, read in order, with or without waiting.

#include <cstdint>
#include <optional>

#include "dialogue/key.h"

namespace mero {

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // The oldest waiting key, or nothing at once when none is waiting.
  virtual std::optional<Key> poll_key() = 0;
  // The oldest waiting key, waiting for one if need be. Gives
  // Key::end_of_input() once a redirected input has ended (and again after).
  virtual Key wait_key() = 0;
  // Drops every key typed ahead and not yet read.
  virtual void discard_keys() = 0;
  // Drops the keys of paste `paste` (Key::paste) still waiting, and those
  // of it still to come. A keyboard that marks no pastes has none.
  virtual void refuse_paste(std::uint8_t paste) { (void)paste; }
  // Whether keys of paste `paste` are still to come.
  virtual bool paste_goes_on(std::uint8_t paste) const {
    (void)paste;
    return false;
  }
};

}  // namespace mero
