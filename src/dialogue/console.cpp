#include "dialogue/console.h"

namespace mero {

Console::Console(Display& display, Keyboard& keyboard, int width, int height)
    : display_(display), keyboard_(keyboard), screen_(width, height) {}

void Console::clear_screen() {}
void Console::print_line(std::string_view) {}
void Console::print_inline(std::string_view) {}
Text Console::input_answer() { return {}; }
Text Console::input_line(Echo) { return {}; }
Text Console::read_key() { return {}; }
bool Console::wait_for_key() { return false; }
void Console::write_output(std::string_view) {}
void Console::flush() { display_.show(screen_); }

Text format_number(int) { return {}; }

}  // namespace mero
