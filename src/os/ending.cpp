/*
 * Keeps the ending descriptor and flag, which watch_ending sets together.
 */
#include "os/ending.h"

#include <csignal>

namespace mero::os {
namespace {

int g_ending_fd = -1;
// A signal handler may store to this type.
volatile std::sig_atomic_t g_ending = 0;

}  // namespace

int ending_fd() { return g_ending_fd; }

void watch_ending(int fd) {
  g_ending_fd = fd;
  g_ending = 0;
}

void note_ending() noexcept { g_ending = 1; }

bool ending_noted() { return g_ending != 0; }

}  // namespace mero::os
