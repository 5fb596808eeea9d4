/*
 * Plays scripted batches of keys back from a queue whose front is the current batch. Only
 * wait_key() removes a batch; polling and discarding leave an emptied front in place, and that
 * empty front is what hides later keys until the next wait.
 */
#include "support/fake_keyboard.h"

namespace mero {

ScriptedKeyboard::ScriptedKeyboard(std::initializer_list<std::vector<Key>> batches) {
  for (const auto& keys : batches) then(keys);
}

ScriptedKeyboard& ScriptedKeyboard::then(std::vector<Key> keys) {
  // An empty `keys` still makes a batch: put first, it makes poll_key() give nothing until a wait
  // moves past it.
  batches_.emplace_back(keys.begin(), keys.end());
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::then_typed(std::string_view chars) {
  return then(typed_keys(chars));
}

std::optional<Key> ScriptedKeyboard::poll_key() {
  if (batches_.empty() || batches_.front().empty()) return std::nullopt;
  Key key = batches_.front().front();
  batches_.front().pop_front();
  return key;
}

Key ScriptedKeyboard::wait_key() {
  ++wait_calls_;
  // An empty current batch means the typed-ahead keys are used up: the
  // wait lasts until the next batch arrives.
  while (!batches_.empty() && batches_.front().empty()) batches_.pop_front();
  if (batches_.empty()) return exhausted_key_;
  Key key = batches_.front().front();
  batches_.front().pop_front();
  return key;
}

void ScriptedKeyboard::discard_keys() {
  ++discard_calls_;
  if (batches_.empty()) return;
  discarded_keys_ += batches_.front().size();
  batches_.front().clear();
}

void ScriptedKeyboard::refuse_paste(std::uint8_t paste) {
  for (auto& batch : batches_) {
    std::erase_if(batch, [paste](const Key& key) { return key.paste == paste; });
  }
}

bool ScriptedKeyboard::paste_goes_on(std::uint8_t paste) const {
  // Starts behind the front, so keys of the paste left in the current batch do not count: with the
  // paste in batch 0 alone the answer is false.
  for (std::size_t i = 1; i < batches_.size(); ++i) {
    for (const Key& key : batches_[i]) {
      if (key.paste == paste) return true;
    }
  }
  return false;
}

std::size_t ScriptedKeyboard::keys_left() const {
  std::size_t left = 0;
  for (const auto& batch : batches_) left += batch.size();
  return left;
}

std::vector<Key> typed_keys(std::string_view chars) {
  std::vector<Key> keys;
  keys.reserve(chars.size());
  // Without the cast a byte such as 0xE9 would be negative where char is signed: -23 instead of
  // 233.
  for (char c : chars) keys.push_back(Key::character(static_cast<unsigned char>(c)));
  return keys;
}

}  // namespace mero

namespace mero {

std::vector<Key> pasted_keys(std::string_view chars, std::uint8_t paste) {
  std::vector<Key> keys = typed_keys(chars);
  for (Key& key : keys) key.paste = paste;
  return keys;
}

}  // namespace mero
