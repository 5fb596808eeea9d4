#include "filter/secret_line.h"

#include "text/wiped_string.h"

namespace mero::filter {
namespace {

// The byte each read lands in: at the end of the input it is the secret's
// last one, so it is wiped with the line's other copies.
struct ReadByte {
  char value = 0;
  ReadByte() = default;
  ReadByte(const ReadByte&) = delete;
  ReadByte& operator=(const ReadByte&) = delete;
  ~ReadByte() { wipe_bytes(&value, 1); }
};

void add(Text& line, unsigned char byte) {
  if (line.size() == Text::kMaxLength) throw SecretTooLong{};
  line.append(byte);
}

}  // namespace

Text read_secret_line(ByteSource& source) {
  Text line;
  // A CR is held back until the next byte shows whether it ends the line.
  bool cr_waiting = false;
  ReadByte landed;
  char& byte = landed.value;
  while (source.read(&byte, 1) == 1 && byte != '\n') {
    if (cr_waiting) add(line, '\r');
    cr_waiting = byte == '\r';
    if (!cr_waiting) add(line, static_cast<unsigned char>(byte));
  }
  // A CR at the very end, with no LF behind it, is the secret's own.
  if (cr_waiting && byte != '\n') add(line, '\r');
  return line;
}

}  // namespace mero::filter
