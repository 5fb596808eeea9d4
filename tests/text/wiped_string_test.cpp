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

// A text that outgrows its room moves to memory that is locked as well; a
// short one, and a copy or a move of it, is in locked memory from the start.
TEST(WipedString, EveryRoomATextTakesIsLocked) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{15}, std::size_t{40}}) {
    SCOPED_TRACE(length);
    locked.clear();
    set_memory_lock(record_lock);
    Text text(std::string(length, 'a'));
    const bool first = is_locked(text.view().data(), 1);
    const Text copy = text;
    const bool copied = is_locked(copy.view().data(), 1);
    Text moved = std::move(text);
    text.append('c');
    const bool moved_from = is_locked(text.view().data(), 1);
    for (int i = 0; i < 1000; ++i) moved.append('b');
    const bool grown = is_locked(moved.view().data(), moved.size());
    set_memory_lock(nullptr);
    EXPECT_TRUE(first);
    EXPECT_TRUE(copied);
    EXPECT_TRUE(moved_from);
    EXPECT_TRUE(grown);
  }
}

// A string made shorter leaves no tail of its old bytes past its new end.
TEST(WipedString, AShorterStringLeavesNoTail) {
  const struct {
    const char* name;
    void (*shorten)(WipedString&);
  } cases[] = {
      {"assigned", [](WipedString& s) { s.assign_wiped("ab"); }},
      {"erased", [](WipedString& s) { s.erase_wiped(2); }},
      {"one erased in the middle", [](WipedString& s) {
         s.erase_wiped(1, 1);
         s.erase_wiped(2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WipedString secret(40, 's');
    const char* room = secret.data();
    c.shorten(secret);
    ASSERT_EQ(secret.data(), room);
    EXPECT_EQ(std::string(room + secret.size(), 40 - secret.size()),
              std::string(40 - secret.size(), '\0'));
  }
}

}  // namespace
}  // namespace mero
