/*
 * Grows, trims and reads a byte string of limited length. Each growth checks the limit, then takes
 * heap room, then changes the bytes, so a refused length leaves the text untouched. The caller's
 * file and line are handed down to whichever step fails.
 */
#include "text/text.h"

#include <new>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "text/ascii.h"

namespace mero {
namespace {

void check_room(std::size_t have, std::size_t more, const char* file, int line) {
  // Subtracting avoids the wrap a sum could have, as `have` is never above the limit: with 32760
  // held, 7 more pass and 8 raise.
  if (more > Text::kMaxLength - have) raise_failure(failure::kIllegalFunctionCall, file, line);
}

}  // namespace

Text::Text(std::string_view bytes, const char* file, int line) { append(bytes, file, line); }

void Text::append(unsigned char c, const char* file, int line) {
  check_room(bytes_.size(), 1, file, line);
  try {
    // Before the growth, or a short string would sit inside the object, out of the allocator's
    // reach.
    bytes_.take_room();
    bytes_.push_back(static_cast<char>(c));
  } catch (const std::bad_alloc&) {
    raise_failure(failure::kOutOfStringSpace, file, line);
  }
}

void Text::append(std::string_view more, const char* file, int line) {
  check_room(bytes_.size(), more.size(), file, line);
  try {
    bytes_.take_room();
    bytes_.append(more);
  } catch (const std::bad_alloc&) {
    raise_failure(failure::kOutOfStringSpace, file, line);
  }
}

char* Text::extend(std::size_t count, const char* file, int line) {
  const std::size_t start = bytes_.size();
  check_room(start, count, file, line);
  try {
    bytes_.take_room();
    bytes_.resize(start + count);
  } catch (const std::bad_alloc&) {
    raise_failure(failure::kOutOfStringSpace, file, line);
  }
  // Valid only until the next growth, which may move the bytes.
  return bytes_.data() + start;
}

void Text::drop_back(std::size_t count) {
  bytes_.resize(count >= bytes_.size() ? 0 : bytes_.size() - count);
}

// The copy is made in the result itself, so that no other copy of a
// lower-cased passphrase exists.
Text lower_case(const Text& text, const char* file, int line) {
  Text lower;
  lower.append(text, file, line);
  for (char& c : lower.bytes_) c = ascii::lower(c);
  return lower;
}

std::string_view symbol_at(const Text& text, std::size_t position) {
  if (position < 1 || position > text.size()) return {};
  // The view borrows the text's bytes and must not outlive them.
  return text.view().substr(position - 1, 1);
}

}  // namespace mero
