#pragma once
// Renderer: turns the change from the last frame sent to the next into the
// escape bytes for the terminal (to be filled in).

namespace mero::terminal {

class Renderer {};

}  // namespace mero::terminal
