#pragma once
// Reading the one-line failure report back from what a run wrote: CR LF, the
// message, kInModule, the location "SSSS:OOOO" in upper-case hex, CR LF.

#include <string>
#include <string_view>

namespace mero {

// What stands between a report's message and its location.
inline constexpr std::string_view kInModule = " in module MERO     at address ";

// Whether `text` is a location: four upper-case hex digits, a colon, four more.
bool is_location(std::string_view text);

// The location of the report of `message` that ends `output`, or "" when the
// output does not end with exactly that report.
std::string report_location(std::string_view output, std::string_view message);

}  // namespace mero
