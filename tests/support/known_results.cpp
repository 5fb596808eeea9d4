#include "support/known_results.h"

namespace mero {
namespace {

constexpr std::string_view kPlain =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@";
// The image of each symbol of kPlain, in the same order.
constexpr std::string_view kUnderA =
    "l!HXzZ78h4'JO-AM0Vtx1qkm:KfUSuCQ9gvBycwi@jW>L6<eoI=;nYDR/25NPsbaEFGr.?dT3p";
static_assert(kPlain.size() == 74 && kUnderA.size() == 74);

}  // namespace

std::string encoded_with_a_and_1(std::string_view line) {
  std::string result(line);
  for (char& c : result) {
    const std::size_t at = kPlain.find(c);
    if (at != std::string_view::npos) c = kUnderA[at];
  }
  return result;
}

}  // namespace mero
