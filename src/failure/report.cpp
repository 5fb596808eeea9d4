#include "failure/report.h"

namespace mero {

std::string_view failure_message(int) { return "Unprintable error"; }
std::string failure_report(const Failure&) { return {}; }
std::string format_location(Location) { return {}; }

}  // namespace mero
