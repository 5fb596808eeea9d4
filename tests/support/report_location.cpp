/*
 * Takes the location from the very end of a program's output. The result is empty unless the
 * message starts a line there and is followed by kInModule, four upper-case hex digits, a colon
 * and four more.
 */
#include "support/report_location.h"

#include <cstddef>

namespace mero {
namespace {

constexpr std::size_t kLocationSize = 9;  // "SSSS:OOOO"

}  // namespace

bool is_location(std::string_view text) {
  if (text.size() != kLocationSize || text[4] != ':') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4) continue;
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::string report_location(std::string_view output, std::string_view message) {
  const std::string head = "\r\n" + std::string(message) + std::string(kInModule);
  // The tail's length is known beforehand: head, 9 characters of location and 2 for the closing CR
  // LF.
  const std::size_t size = head.size() + kLocationSize + 2;
  if (output.size() < size) return {};
  const std::string_view tail = output.substr(output.size() - size);
  if (tail.substr(0, head.size()) != head || tail.substr(size - 2) != "\r\n") return {};
  const std::string_view location = tail.substr(head.size(), kLocationSize);
  return is_location(location) ? std::string(location) : std::string();
}

}  // namespace mero
