// The line being edited: clearing it (Esc, the next question) leaves nothing
// of what was typed in its room, which may have held a passphrase.

#include "dialogue/line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace mero {
namespace {

TEST(LineBuffer, ClearZeroesTheWholeRoom) {
  for (const std::string_view typed : {"s", "secret", "a passphrase longer than a string holds inside"}) {
    SCOPED_TRACE(typed);
    LineBuffer line;
    for (const char c : typed) ASSERT_TRUE(line.type(static_cast<unsigned char>(c)));
    const char* room = line.chars().data();
    const std::size_t capacity = line.chars().capacity();
    line.clear();
    EXPECT_TRUE(line.chars().empty());
    EXPECT_EQ(line.chars().data(), room) << "the room moved";
    EXPECT_EQ(std::string(room, capacity), std::string(capacity, '\0'));
  }
}

}  // namespace
}  // namespace mero
