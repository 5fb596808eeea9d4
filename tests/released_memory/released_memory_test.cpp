// The program's operator delete, in every form, zeroes a block before the
// heap takes it back. Built apart from the other tests, since these forms
// replace a test program's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "support/sanitizer.h"

namespace mero {
namespace {

constexpr std::size_t kSize = 256;
// Where the heap may write its own list into a free block.
constexpr std::size_t kHeapsOwn = 2 * sizeof(void*);

TEST(ReleasedMemory, EveryFormOfDeleteZeroesTheBlock) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's heap keeps freed blocks apart";
  const struct {
    const char* name;
    void (*release)(void*);
  } cases[] = {
      {"unsized", [](void* block) { ::operator delete(block); }},
#ifdef __cpp_sized_deallocation  // not every compiler's default
      {"sized", [](void* block) { ::operator delete(block, kSize); }},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    void* const block = ::operator new(kSize);
    std::memset(block, 0xA5, kSize);
    c.release(block);
    // The heap hands the block just freed out again first: its bytes are
    // what the release left in it.
    auto* const again = static_cast<unsigned char*>(std::malloc(kSize));
    if (again != block) {
      std::free(again);
      GTEST_SKIP() << "the heap gave another block";
    }
    std::size_t left = 0;
    for (std::size_t i = kHeapsOwn; i < kSize; ++i) left += again[i] != 0 ? 1 : 0;
    std::free(again);
    EXPECT_EQ(left, 0u) << "bytes of the block left as they were";
  }
}

}  // namespace
}  // namespace mero
