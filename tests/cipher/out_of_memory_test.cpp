// Running out of memory inside a transform is reported as "Out of string
// space" at a line of the transform, not of the Text helpers it calls.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "cipher/transform.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "failure/source_files.h"

namespace {

// While set, every allocation through operator new fails.
bool g_allocations_fail = false;

}  // namespace

// Out of line, so that the compiler does not pair the malloc and free inside
// them with the new and delete expressions of the callers.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (g_allocations_fail) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace mero {
namespace {

class AllocationsFail {
 public:
  AllocationsFail() { g_allocations_fail = true; }
  ~AllocationsFail() { g_allocations_fail = false; }
  AllocationsFail(const AllocationsFail&) = delete;
  AllocationsFail& operator=(const AllocationsFail&) = delete;
};

// The failure a transform raises when no allocation succeeds. The cases keep
// every other text short enough to be held without allocating, so that the
// one long text decides where the failure comes from.
Failure failure_of(Text (*transform)(const Text&, const Text&, const Text&), const Text& text,
                   const Text& passphrase) {
  const Text passkey("10");
  try {
    AllocationsFail fail;
    transform(text, passphrase, passkey);
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no failure raised";
  return Failure{0, {}};
}

TEST(TransformOutOfMemory, ReportsOutOfStringSpaceInsideTheTransform) {
  const Text long_text(std::string(200, 'x'));
  const Text long_passphrase(std::string(200, 'P'));
  const int transform_file = source_file_number("src/cipher/transform.cpp");
  struct {
    const char* name;
    Text (*transform)(const Text&, const Text&, const Text&);
    Text text;
    Text passphrase;
  } const cases[] = {
      {"encoding, growing the result", encode_text, long_text, Text()},
      {"decoding, growing the result", decode_text, long_text, Text()},
      {"encoding, lower-casing the passphrase", encode_text, Text("x"), long_passphrase},
  };
  for (const auto& test : cases) {
    const Failure failure = failure_of(test.transform, test.text, test.passphrase);
    EXPECT_EQ(failure.number, failure::kOutOfStringSpace) << test.name;
    EXPECT_EQ(failure.where.file, transform_file) << test.name;
    EXPECT_GT(failure.where.line, 0) << test.name;
  }
}

}  // namespace
}  // namespace mero
