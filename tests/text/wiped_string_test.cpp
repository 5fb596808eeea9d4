#include "text/wiped_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/text.h"

namespace mero {
namespace {

// wipe() zeroes the whole room of the string, also the bytes past its end
// that a shortened secret leaves behind, in the object (short) or on the heap.
TEST(WipedString, WipeZeroesEveryByteOfItsRoom) {
  for (const std::size_t length : {std::size_t{10}, std::size_t{200}}) {
    SCOPED_TRACE(length);
    WipedString secret(length, 's');
    secret.resize(2);
    const char* room = secret.data();
    const std::size_t capacity = secret.capacity();
    ASSERT_GE(capacity, length);
    secret.wipe();
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(secret.data(), room) << "the room moved";
    EXPECT_EQ(std::string(room, capacity), std::string(capacity, '\0'));
  }
}

std::vector<std::pair<const char*, std::size_t>> locked;

void record_lock(void* bytes, std::size_t size) noexcept {
  locked.emplace_back(static_cast<const char*>(bytes), size);
}

bool is_locked(const char* bytes, std::size_t size) {
  for (const auto& [start, length] : locked) {
    if (bytes >= start && bytes + size <= start + length) return true;
  }
  return false;
}

// A text that outgrows its room moves to memory that is locked as well.
TEST(WipedString, EveryRoomATextTakesIsLocked) {
  locked.clear();
  set_memory_lock(record_lock);
  Text text(std::string(40, 'a'));
  const bool first = is_locked(text.view().data(), text.size());
  for (int i = 0; i < 1000; ++i) text.append('b');
  const bool grown = is_locked(text.view().data(), text.size());
  set_memory_lock(nullptr);
  EXPECT_TRUE(first);
  EXPECT_TRUE(grown);
}

}  // namespace
}  // namespace mero
