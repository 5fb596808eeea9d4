/*
 * Carries each signal number as one byte through a pipe, so a waiting reader wakes on fd() and
 * handle() answers them in the order sent.
 */
#include "support/scripted_interrupts.h"

#include <unistd.h>

#include <string_view>
#include <utility>

namespace mero {

ScriptedInterrupts::ScriptedInterrupts(std::function<std::optional<Key>(int)> respond)
    : respond_(std::move(respond)) {}

void ScriptedInterrupts::send(int signo) const {
  const char byte = static_cast<char>(signo);
  pipe_.write(std::string_view(&byte, 1));
}

std::optional<Key> ScriptedInterrupts::handle() {
  unsigned char byte;
  if (read(pipe_.read_end(), &byte, 1) != 1) return std::nullopt;
  return respond_(byte);
}

}  // namespace mero
