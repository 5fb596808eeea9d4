#include "files/file_items.h"

#include <new>
#include <optional>

#include "dialogue/item_rules.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "text/ascii.h"

namespace mero::files {
namespace {

constexpr unsigned char kSpace = 0x20;
constexpr unsigned char kNul = 0x00;

// The raw bytes of one item. An item longer than a text can hold fails as soon
// as that is certain, so that a huge file is not kept whole in memory first.
class RawItem {
 public:
  void collect(unsigned char byte) {
    try {
      bytes_.push_back(static_cast<char>(byte));
    } catch (const std::bad_alloc&) {
      raise_failure(failure::kOutOfStringSpace);
    }
    if (bytes_.size() == next_check_) {
      next_check_ *= 2;
      shape_item(bytes_, 0);
    }
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  // The size at which the raw bytes are next shaped to see whether their item
  // has already passed the limit of a text: an item never gets shorter as raw
  // bytes are added, so this fails early without changing any result. The
  // size doubles from one check to the next, so that a long run of blanks,
  // which the item drops, costs no more than reading it.
  std::size_t next_check_ = Text::kMaxLength + 1;
};

// A line ends at CR LF, at a lone CR, or at a lone LF as Linux text has it.
// After a CR: a LF that follows belongs to the same line end.
void take_line_feed(OpenFile& file) {
  const std::optional<unsigned char> next = file.next_byte();
  if (next && *next != ascii::kLineFeed) file.unread_byte();
}

// From the byte after the opening quote to the closing quote, then what ends
// the item behind it.
void scan_quoted(OpenFile& file, RawItem& raw) {
  raw.collect(kQuote);
  std::optional<unsigned char> byte;
  while ((byte = file.next_byte()) && *byte != kQuote) {
    if (*byte != kNul) raw.collect(*byte);
  }
  if (!byte) return;
  while ((byte = file.next_byte()) && *byte == kSpace) {
  }
  if (!byte || *byte == kComma || *byte == ascii::kLineFeed) return;
  if (*byte == ascii::kCarriageReturn) {
    take_line_feed(file);
  } else {
    file.unread_byte();  // begins the next item
  }
}

void scan_unquoted(OpenFile& file, RawItem& raw, std::optional<unsigned char> byte) {
  while (byte && *byte != kComma && *byte != ascii::kLineFeed) {
    if (*byte == ascii::kCarriageReturn) {
      take_line_feed(file);
      return;
    }
    if (*byte != kNul) raw.collect(*byte);
    byte = file.next_byte();
  }
}

}  // namespace

bool at_end_of_file(OpenFile& file) {
  if (!file.next_byte()) return true;
  file.unread_byte();
  return false;
}

std::string scan_item(OpenFile& file) {
  RawItem raw;
  std::optional<unsigned char> byte = file.next_byte();
  if (!byte) raise_failure(failure::kInputPastEndOfFile);
  while (byte && *byte == kSpace) byte = file.next_byte();
  if (!byte) return {};  // only spaces were left: an empty item
  if (*byte == kQuote) {
    scan_quoted(file, raw);
  } else {
    scan_unquoted(file, raw, byte);
  }
  return raw.take();
}

Text read_item(OpenFile& file) { return shape_item(scan_item(file), 0).item; }

}  // namespace mero::files
