/*
 * Puts each message together in memory first, so that it goes to standard error in one call.
 */
#include "host/error_line.h"

#include <cstring>

#include "terminal/write_all.h"

namespace mero::host {

void write_error_line(std::string_view message) {
  constexpr int kErrors = 2;
  std::string line = "mero: ";
  line.append(message);
  line += '\n';
  terminal::write_all(kErrors, line);
}

std::string system_message(const char* what, int error) {
  // Copied at once, since a later strerror call may overwrite its text.
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace mero::host
