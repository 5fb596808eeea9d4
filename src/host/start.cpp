#include "host/start.h"

#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/error_line.h"
#include "host/linux_host.h"
#include "host/secrecy.h"
#include "os/os.h"
#include "terminal/locale_charset.h"

namespace mero::host {
namespace {

constexpr int kErrors = 2;

constexpr TerminalSize kDefaultSize{80, 25};

// The terminal's size as standard output, else standard input, reports it.
// A screen of 0x0 is given its size a moment later, before anything is drawn.
TerminalSize size_at_start(bool screens) {
  if (const auto size = terminal_size(kOutput)) return *size;
  if (screens && reports_no_size(kOutput)) {
    SignalResizeWatch watch(kOutput);
    if (const auto size = late_size(watch)) return *size;
  }
  if (const auto size = terminal_size(kInput)) return *size;
  return kDefaultSize;
}

// A terminal that cannot move its cursor (TERM=dumb, as in an editor's
// shell buffer) is written the transcript instead of screens.
bool draws_screens() {
  const char* term = os::system().environment("TERM");
  return term == nullptr || std::string_view(term) != "dumb";
}

bool too_small(TerminalSize size) {
  return size.width < kSmallestWidth || size.height < kSmallestHeight;
}

}  // namespace

void open_missing_standard_descriptors() {
  for (int fd = 0; fd <= kErrors; ++fd) {
    if (!os::system().is_closed(fd)) continue;
    // open() takes the lowest free descriptor: this one.
    const int opened = os::system().open_null(fd != 0);
    if (opened < 0) throw StartRefused(system_message("cannot open /dev/null", errno));
    if (opened != fd) {
      os::system().close(opened);
      throw StartRefused("cannot open /dev/null in place of a closed descriptor");
    }
  }
}

std::unique_ptr<Host> Host::open() {
  const bool input_is_tty = os::system().is_terminal(kInput);
  const bool output_is_tty = os::system().is_terminal(kOutput);
  const bool screens = output_is_tty && draws_screens();
  const TerminalSize terminal = size_at_start(screens);
  if (screens && too_small(terminal)) {
    throw StartRefused("the terminal is too small (at least " + std::to_string(kSmallestWidth) +
                       "x" + std::to_string(kSmallestHeight) + " is needed)");
  }
  // The transcript is UTF-8 whatever the locale; the screens and the keys
  // typed at a terminal are in the terminal's charset.
  terminal::Charset charset =
      screens || input_is_tty ? terminal::locale_charset() : terminal::utf8_charset();
  try {
    return std::make_unique<LinuxHost>(input_is_tty, output_is_tty, screens, terminal,
                                       std::move(charset));
  } catch (const std::system_error& error) {
    throw StartRefused(error.what());
  }
}

std::unique_ptr<Host> start_host() {
  try {
    open_missing_standard_descriptors();
    os::open_system();
    keep_secrets_private();
    return Host::open();
  } catch (const StartRefused& refused) {
    write_error_line(refused.what());
  } catch (const std::bad_alloc&) {
    write_error_line("out of memory");
  }
  return nullptr;
}

}  // namespace mero::host
