#pragma once
// LineFilter: each line of an input is one text, encoded or decoded exactly
// as the dialogue transforms a typed text, and written out with the line
// end it had.

#include "cipher/prepared_transform.h"
#include "cli/command_line.h"
#include "filter/line_reader.h"
#include "filter/output_buffer.h"
#include "text/text.h"

namespace mero::filter {

class LineFilter {
 public:
  // The secrets are ones the dialogue would have accepted.
  LineFilter(cli::Direction direction, const Text& passphrase, const Text& passkey,
             OutputBuffer& output);

  // Every line of `source`, into the output. Throws LineTooLong (the lines
  // before it are in the output), InputError and OutputError.
  void run(ByteSource& source);

 private:
  PreparedTransform transform_;
  OutputBuffer& output_;
};

}  // namespace mero::filter
