#include "cipher/transform.h"

namespace mero {

Text encode_text(const Text& text, const Text&, const Text&) { return text; }
Text decode_text(const Text& text, const Text&, const Text&) { return text; }

}  // namespace mero
