#pragma once
// The failure message table and the exact text of the one-line report.

#include <string>
#include <string_view>

#include "failure/failure.h"

namespace mero {

// The message for a failure number; "Unprintable error" for a number without a row.
std::string_view failure_message(int number);

// The line end of the report, and of the lines the end writes after it.
inline constexpr std::string_view kLineEnd = "\r\n";

// What a break writes in place of a report.
inline constexpr std::string_view kBreakText = "*Break*";

// CR LF, message, " in module MERO     at address SSSS:OOOO", CR LF.
std::string failure_report(const Failure& failure);

// "SSSS:OOOO" in upper-case hex.
std::string format_location(Location where);

}  // namespace mero
