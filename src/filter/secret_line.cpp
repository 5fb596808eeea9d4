#include "filter/secret_line.h"

namespace mero::filter {
namespace {

void add(Text& line, unsigned char byte) {
  if (line.size() == Text::kMaxLength) throw SecretTooLong{};
  line.append(byte);
}

}  // namespace

Text read_secret_line(ByteSource& source) {
  Text line;
  // A CR is held back until the next byte shows whether it ends the line.
  bool cr_waiting = false;
  char byte = 0;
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
