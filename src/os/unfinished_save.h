#pragma once
// The new file of a save under way, kept where a signal handler that ends
// the run can take it away, so that no half-written file is left behind.

namespace mero::os {

// The new file `name` in the folder open as `folder` is being written.
void note_unfinished_save(int folder, const char* name) noexcept;
// It took its place, or it was taken away.
void forget_unfinished_save() noexcept;
// Takes the unfinished new file away, if there is one. Safe in a signal
// handler: one unlinkat, no memory touched but its own.
void undo_unfinished_save() noexcept;

}  // namespace mero::os
