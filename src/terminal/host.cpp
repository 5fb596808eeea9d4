/*
 * Supplies a host with fixed answers: an 80x25 console, not interactive, with a transcript display
 * and no keys.
 */
#include "terminal/host.h"

#include "terminal/transcript_display.h"

namespace mero::terminal {
namespace {

class NoKeys : public Keyboard {
 public:
  std::optional<Key> poll_key() override { return std::nullopt; }
  // Returns at once, so a caller waiting for a key sees the end of input instead of hanging.
  Key wait_key() override { return Key::end_of_input(); }
  void discard_keys() override {}
};

class StubHost : public Host {
 public:
  Display& display() override { return display_; }
  // The keyboard is a member: the reference is valid only while the host lives.
  Keyboard& keyboard() override { return keyboard_; }
  int width() const override { return 80; }
  int height() const override { return 25; }
  bool interactive() const override { return false; }
  void restore() override {}

 private:
  TranscriptDisplay display_{1};
  NoKeys keyboard_;
};

}  // namespace

std::unique_ptr<Host> Host::open() { return std::make_unique<StubHost>(); }

}  // namespace mero::terminal
