// Reading a source file (every item, joined by ", ") and an encoded file (its
// first item) from any bytes, on a disk file and on a character device. The
// text read, or the failure, is what the item rules give, worked out here on
// the whole file at once: items end at commas and line ends (CR LF, a lone
// CR, a lone LF), a quoted item runs to its closing quote, NUL bytes are
// dropped, 0x1A ends a disk file, and an item or the joined text past 32767 characters fails
// "Illegal function call".

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "dialogue/console.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "files/text_files.h"
#include "fuzz_input.h"
#include "support/fake_display.h"
#include "support/fake_keyboard.h"
#include "support/memory_file_system.h"

namespace mero::fuzz {
namespace {

constexpr std::size_t kTextLimit = 32767;
constexpr char kEndOfFileMark = 0x1A;

// A text, or the number of the failure that reading gives.
using Outcome = std::variant<int, std::string>;

std::string describe(const Outcome& outcome) {
  if (const int* failure = std::get_if<int>(&outcome)) return "failure " + std::to_string(*failure);
  const std::string& text = std::get<std::string>(outcome);
  return std::to_string(text.size()) + " bytes: " + printable(text.substr(0, 400));
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The item rules on the raw bytes of one item.
std::string shape(const std::string& raw) {
  std::size_t i = 0;
  while (i < raw.size() && blank(raw[i])) ++i;
  if (i < raw.size() && raw[i] == '"') {
    const std::size_t close = raw.find('"', i + 1);
    return raw.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
  }
  std::string item = raw.substr(i, raw.find(',', i) - i);
  while (!item.empty() && item.back() == ' ') item.pop_back();
  return item;
}

// The file as its reader sees it, one item after the other.
class Reference {
 public:
  explicit Reference(std::string bytes) : bytes_(std::move(bytes)) {}

  bool at_end() const { return at_ == bytes_.size(); }

  // The raw bytes of the next item; nothing at the end of the file.
  std::optional<std::string> raw_item() {
    if (at_end()) return std::nullopt;
    while (!at_end() && peek() == ' ') ++at_;
    std::string raw;
    if (at_end()) return raw;
    if (peek() == '"') {
      raw += '"';
      ++at_;
      while (!at_end() && peek() != '"') {
        if (peek() != '\0') raw += peek();
        ++at_;
      }
      if (at_end()) return raw;
      ++at_;  // the closing quote
      while (!at_end() && peek() == ' ') ++at_;
      if (at_end()) return raw;
      if (peek() == ',' || peek() == '\n') {
        ++at_;
      } else if (peek() == '\r') {
        ++at_;
        if (!at_end() && peek() == '\n') ++at_;
      }
      return raw;
    }
    while (!at_end()) {
      const char c = peek();
      ++at_;
      if (c == ',' || c == '\n') break;
      if (c == '\r') {
        if (!at_end() && peek() == '\n') ++at_;
        break;
      }
      if (c != '\0') raw += c;
    }
    return raw;
  }

 private:
  char peek() const { return bytes_[at_]; }

  std::string bytes_;
  std::size_t at_ = 0;
};

Outcome expected_source(const std::string& bytes) {
  Reference file(bytes);
  std::string joined;
  while (!file.at_end()) {
    const std::string item = shape(*file.raw_item());
    if (item.size() > kTextLimit || joined.size() + item.size() + 2 > kTextLimit) {
      return failure::kIllegalFunctionCall;
    }
    joined += item + ", ";
  }
  if (!joined.empty()) joined.resize(joined.size() - 2);
  return joined;
}

Outcome expected_encoded(const std::string& bytes) {
  Reference file(bytes);
  const std::optional<std::string> raw = file.raw_item();
  if (!raw) return failure::kInputPastEndOfFile;
  const std::string item = shape(*raw);
  if (item.size() > kTextLimit) return failure::kIllegalFunctionCall;
  return item;
}

// The file's bytes: pieces, some repeated many times, so that long items and
// long texts are reached from a short input.
std::string file_bytes(FuzzInput& in) {
  std::string bytes;
  while (!in.empty() && bytes.size() < 3 * kTextLimit) {
    const std::string piece = in.bytes(24);
    const std::size_t times = in.number(0, 3) == 0 ? in.number(1, 4000) : 1;
    for (std::size_t i = 0; i < times && bytes.size() < 3 * kTextLimit; ++i) bytes += piece;
  }
  return bytes;
}

void run(FuzzInput& in) {
  const bool device = in.number(0, 3) == 0;
  const bool encoded = in.flag();
  const std::string bytes = file_bytes(in);

  files::MemoryFileSystem file_system;
  if (device) {
    file_system.add_device("/work/in.txt", bytes);
  } else {
    file_system.add_file("/work/in.txt", bytes);
  }
  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  keyboard.then_typed("in.txt\r");
  Console console(display, keyboard, 80, 25);
  files::TextFiles text_files(file_system);

  Outcome outcome;
  try {
    const Text text =
        encoded ? text_files.read_encoded_file(console) : text_files.read_source_file(console);
    outcome = text.str();
  } catch (const Failure& failure) {
    text_files.close_all();
    outcome = failure.number;
  }
  FUZZ_EXPECT(file_system.open_handles() == 0, "the file is closed after reading");

  // A disk file ends at its end-of-file mark; a device passes it on.
  const std::string seen = device ? bytes : bytes.substr(0, bytes.find(kEndOfFileMark));
  const Outcome expected = encoded ? expected_encoded(seen) : expected_source(seen);
  FUZZ_EXPECT(outcome == expected, "the text read is what the item rules give",
              std::string(device ? "device" : "disk file") + (encoded ? ", first item" : ", all items") +
                  ": " + std::to_string(bytes.size()) + " bytes " +
                  printable(bytes.substr(0, 200)) + "\ngives    " + describe(outcome) +
                  "\nexpected " + describe(expected));
}

}  // namespace
}  // namespace mero::fuzz

FUZZ_TARGET(mero::fuzz::run)
