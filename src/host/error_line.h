#pragma once
// The host's own messages on standard error: "mero: <message>", one a line.

#include <string>
#include <string_view>

namespace mero::host {

// Writes "mero: <message>" and a line end to standard error.
void write_error_line(std::string_view message);

// "<what>: <the system's text for error>".
std::string system_message(const char* what, int error);

}  // namespace mero::host
