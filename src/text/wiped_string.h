#pragma once
// WipedString: a string whose bytes are zeroed before its memory is given
// back, on every reallocation and when it goes away, so that a passphrase or
// passkey held in one leaves no copy behind in freed memory or on the stack.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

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

// A string never keeps its bytes inside the object itself, where no
// allocator would lock them (on the stack, say): every one takes room on the
// heap from the start and keeps it; one made Unallocated takes it before it
// first grows (take_room). A moved-from string is left unallocated.
class WipedString : public WipedBasicString {
 public:
  // More than any string holds inside itself.
  static constexpr std::size_t kLeastRoom = 32;

  WipedString() { take_room(); }
  // No room yet: for an owner that calls take_room() before every growth,
  // where it can tell the caller that memory ran out.
  struct Unallocated {};
  explicit WipedString(Unallocated) noexcept {}
  WipedString(std::size_t count, char c) : WipedString() { assign(count, c); }
  explicit WipedString(std::string_view bytes) : WipedString() { assign(bytes); }
  // Implicit, as a std::string's is: a literal stands wherever a secret's
  // string is taken.
  // cppcheck-suppress noExplicitConstructor ; as said above
  WipedString(const char* bytes) : WipedString() { assign(bytes); }
  WipedString(const WipedString& other) : WipedString() { assign(other); }
  WipedString(WipedString&& other) noexcept = default;
  using WipedBasicString::operator=;
  WipedString& operator=(const WipedString& other) {
    if (this != &other) assign(other);
    return *this;
  }
  WipedString& operator=(WipedString&& other) noexcept = default;
  ~WipedString() { wipe(); }

  // Zeroes every byte the string holds or has room for; leaves it empty.
  void wipe() noexcept {
    resize(capacity());
    wipe_bytes(data(), size());
    clear();
  }
  // As assign(), and the bytes past the new end that the old string held
  // are zeroed: a shorter copy leaves no tail of the old one behind.
  void assign_wiped(std::string_view bytes) {
    const std::size_t old_size = size();
    assign(bytes);
    wipe_past_end(old_size);
  }
  // As erase(), zeroing the bytes that the shorter string no longer holds.
  void erase_wiped(std::size_t at, std::size_t count = npos) {
    const std::size_t old_size = size();
    erase(at, count);
    wipe_past_end(old_size);
  }
  // Room on the heap, if the string has none yet.
  void take_room() {
    if (capacity() < kLeastRoom) reserve(kLeastRoom);
  }

 private:
  void wipe_past_end(std::size_t old_size) noexcept {
    if (old_size > size()) wipe_bytes(data() + size(), old_size - size());
  }
};

}  // namespace mero
