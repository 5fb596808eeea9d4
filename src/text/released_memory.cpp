// Every block the program gives back to the heap is zeroed first, whatever
// held it: a frame for the terminal, a queue of typed keys, a string that
// grew and moved. A text passes through many such buffers on its way to
// the screen or a file; none keeps a copy of it in freed memory.
//
// The plain forms are replaced together, new with them so that every block
// is malloc's to free. This file is built into the program alone.

#include <malloc.h>

#include <cstdlib>
#include <new>

#include "text/wiped_string.h"

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  mero::wipe_bytes(block, malloc_usable_size(block));
  std::free(block);
}

void operator delete(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  mero::wipe_bytes(block, size);
  std::free(block);
}
