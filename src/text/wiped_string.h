#pragma once
// WipedString: a string whose bytes are zeroed before its memory is given
// back, on every reallocation and when it goes away, so that a passphrase or
// passkey held in one leaves no copy behind in freed memory or on the stack.

#include <cstddef>
#include <memory>
#include <string>

namespace mero {

// Zeroes `size` bytes at `bytes` in a way the compiler may not leave out.
void wipe_bytes(void* bytes, std::size_t size) noexcept;

// How the memory of wiped strings is kept out of swap. None is set unless the
// host sets one; a lock that the system refuses is no error.
using MemoryLock = void (*)(void* bytes, std::size_t size) noexcept;
void set_memory_lock(MemoryLock lock) noexcept;
void lock_memory(void* bytes, std::size_t size) noexcept;

// An allocator that locks what it hands out and wipes what it takes back.
template <typename T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() noexcept = default;
  template <typename U>
  // cppcheck-suppress noExplicitConstructor ; an allocator converts from its rebound forms
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    T* memory = std::allocator<T>{}.allocate(count);
    lock_memory(memory, count * sizeof(T));
    return memory;
  }
  void deallocate(T* memory, std::size_t count) noexcept {
    wipe_bytes(memory, count * sizeof(T));
    std::allocator<T>{}.deallocate(memory, count);
  }

  template <typename U>
  friend bool operator==(const WipingAllocator&, const WipingAllocator<U>&) noexcept {
    return true;
  }
};

using WipedBasicString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// A short string lives inside the object itself, where no allocator sees it:
// the destructor wipes that room too. A string moved from keeps its old bytes
// there until then.
class WipedString : public WipedBasicString {
 public:
  using WipedBasicString::WipedBasicString;
  using WipedBasicString::operator=;

  WipedString() noexcept = default;
  WipedString(const WipedString&) = default;
  WipedString(WipedString&&) noexcept = default;
  WipedString& operator=(const WipedString&) = default;
  WipedString& operator=(WipedString&&) noexcept = default;
  ~WipedString() { wipe(); }

  // Zeroes every byte the string holds or has room for; leaves it empty.
  void wipe() noexcept {
    resize(capacity());
    wipe_bytes(data(), size());
    clear();
  }
};

}  // namespace mero
