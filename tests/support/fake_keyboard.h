#pragma once
// ScriptedKeyboard: a Keyboard that plays back keys in batches, so a test can
// say which keys are already waiting (typed ahead) and which come later.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "dialogue/key.h"
#include "dialogue/keyboard.h"

namespace mero {

// Keys of a batch arrive together. poll_key() only sees what is left of the
// current batch; wait_key() takes from it too, and once it is empty moves on
// to the next batch (the user typing again after a pause). When every batch
// is used up, wait_key() gives the exhausted key (Key::end_of_input() unless
// changed) every time it is called; poll_key() gives nothing.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  ScriptedKeyboard(std::initializer_list<std::vector<Key>> batches);

  // Appends one batch of keys that arrive together after the earlier ones.
  ScriptedKeyboard& then(std::vector<Key> keys);
  // Appends one batch holding each byte of `chars` as a character key.
  ScriptedKeyboard& then_typed(std::string_view chars);
  // What wait_key() gives once every batch is used up.
  void set_exhausted_key(Key key) { exhausted_key_ = key; }

  std::optional<Key> poll_key() override;
  Key wait_key() override;
  // Drops what is left of the current batch; later batches still arrive.
  void discard_keys() override;
  // The keys of the paste in this batch and all later ones.
  void refuse_paste(std::uint8_t paste) override;
  // Keys of the paste wait in a later batch.
  bool paste_goes_on(std::uint8_t paste) const override;

  int discard_calls() const { return discard_calls_; }
  int wait_calls() const { return wait_calls_; }
  // Keys dropped by discard_keys() so far.
  std::size_t discarded_keys() const { return discarded_keys_; }
  // Keys not yet read, in this batch and all later ones.
  std::size_t keys_left() const;
  // Whether every batch has been read (or discarded).
  bool exhausted() const { return keys_left() == 0; }

 private:
  std::deque<std::deque<Key>> batches_;  // front: the current batch
  Key exhausted_key_ = Key::end_of_input();
  int discard_calls_ = 0;
  int wait_calls_ = 0;
  std::size_t discarded_keys_ = 0;
};

// Each byte of `chars` as a character key.
std::vector<Key> typed_keys(std::string_view chars);
// Each byte of `chars` as a character key of paste `paste`.
std::vector<Key> pasted_keys(std::string_view chars, std::uint8_t paste = 1);

}  // namespace mero
