#pragma once
// The run's ending as the signals mark it: once a terminating signal or a
// break from outside has come, the output's waits for room stop waiting.
// Set by the signal pipe and its handler; read by the writer.

namespace mero::os {

// Readable once the run is ending, and for the rest of it; -1 while no
// signal pipe watches.
int ending_fd();
void watch_ending(int fd);

// Async-signal-safe: the run is ending from now on.
void note_ending() noexcept;
bool ending_noted();

}  // namespace mero::os
