/*
 * Transforms each line directly into the output buffer and passes its line end through unchanged.
 */
#include "filter/line_filter.h"

namespace mero::filter {

LineFilter::LineFilter(cli::Direction direction, const Text& passphrase, const Text& passkey,
                       OutputBuffer& output)
    : transform_(direction == cli::Direction::Encode ? PreparedTransform::Direction::Encode
                                                     : PreparedTransform::Direction::Decode,
                 passphrase, passkey),
      output_(output) {}

void LineFilter::run(ByteSource& source) {
  LineReader reader(source);
  while (const auto line = reader.next()) {
    // The result is as long as the text. It must be committed before the line end is appended,
    // which would otherwise overwrite it.
    transform_.transform(line->text, output_.room(line->text.size()));
    output_.commit(line->text.size());
    output_.append(line->end);
  }
}

}  // namespace mero::filter
