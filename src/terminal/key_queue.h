#pragma once
// The keys decoded and not yet read, in order. A key taken from the queue or
// dropped is overwritten first, so typed secrets do not linger in its memory.

#include <algorithm>
#include <cstdint>
#include <deque>

#include "dialogue/key.h"

namespace mero::terminal {

using KeyQueue = std::deque<Key>;

// The oldest key; the queue must not be empty.
inline Key take_first(KeyQueue& keys) {
  const Key key = keys.front();
  keys.front() = Key{};
  keys.pop_front();
  return key;
}

// Drops the keys of paste `paste`, overwriting them.
inline void drop_paste(KeyQueue& keys, std::uint8_t paste) {
  const auto kept = std::remove_if(keys.begin(), keys.end(),
                                   [paste](const Key& key) { return key.paste == paste; });
  std::fill(kept, keys.end(), Key{});
  keys.erase(kept, keys.end());
}

inline void wipe_keys(KeyQueue& keys) {
  std::fill(keys.begin(), keys.end(), Key{});
  keys.clear();
}

}  // namespace mero::terminal
