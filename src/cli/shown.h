#pragma once
// shown: an argument or a file name as a message quotes it to a terminal:
// printable ASCII and printable UTF-8 as they are, a backslash doubled,
// every other byte as \xHH, so that no name can send the terminal a
// control sequence.

#include <string>
#include <string_view>

namespace mero::cli {

std::string shown(std::string_view argument);

}  // namespace mero::cli
