#include "os/unfinished_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace mero::os {
namespace {

// A hidden name is short (see create_hidden); a longer one is not kept.
constexpr std::size_t kNameRoom = 64;
char g_name[kNameRoom];
volatile std::sig_atomic_t g_folder = -1;

}  // namespace

void note_unfinished_save(int folder, const char* name) noexcept {
  if (std::strlen(name) >= kNameRoom) return;
  g_folder = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::strcpy(g_name, name);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_folder = folder;
}

void forget_unfinished_save() noexcept { g_folder = -1; }

void undo_unfinished_save() noexcept {
  const int folder = g_folder;
  if (folder < 0) return;
  g_folder = -1;
  unlinkat(folder, g_name, 0);
}

}  // namespace mero::os
