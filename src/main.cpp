// mero: encodes and decodes short texts with a passphrase and a passkey of
// 0s and 1s, through a full-screen dialogue on the terminal.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/ending.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "files/posix_file_system.h"
#include "files/text_files.h"
#include "terminal/host.h"
#include "terminal/secrecy.h"
#include "terminal/system_clock.h"

namespace {

mero::RunEnd failed_here(int number, int line) {
  return {mero::RunEnd::Kind::Failed, {number, mero::location_of(__builtin_FILE(), line)}, 0};
}

// The dialogue, and how it ended.
mero::RunEnd run(mero::Console& console, mero::FileBranches& files) {
  using mero::RunEnd;
  try {
    mero::run_dialogue(console, files);
    return {};
  } catch (const mero::Failure& failure) {
    return {RunEnd::Kind::Failed, failure, 0};
  } catch (const mero::Break&) {
    return {RunEnd::Kind::Broken, {}, 0};
  } catch (const mero::Terminated& terminated) {
    return {RunEnd::Kind::Signalled, {}, terminated.signal};
  } catch (const std::bad_alloc&) {
    return failed_here(mero::failure::kOutOfStringSpace, __LINE__);
  } catch (const std::exception&) {
    // A fault of the program itself: still reported, so that the end
    // restores the terminal and the exit status tells the truth.
    return failed_here(mero::failure::kInternalError, __LINE__);
  }
}

// Writes the answer to a command line that does not start the dialogue. A
// reply that cannot be written (a full disk, a closed output) is a failure:
// a script must not take a missing help text for a good one.
int reply(const mero::cli::CommandLineAnswer& answer) {
  std::fputs(answer.errors.c_str(), stderr);
  if (std::fputs(answer.output.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
    std::fprintf(stderr, "mero: write error: %s\n", std::strerror(errno));
    return 1;
  }
  return answer.status;
}

// File transfers wait through the host, so that signals and a break act
// while they wait.
class HostWaits final : public mero::files::TransferWaits {
 public:
  explicit HostWaits(mero::terminal::Host& host) : host_(host) {}
  bool until_ready(int fd, short events) override { return host_.wait_ready(fd, events); }
  void check(int fd) override { host_.check_arrivals(fd); }

 private:
  mero::terminal::Host& host_;
};

// Standard input and output taken for the run, or nothing when it cannot
// start; then the reason is on standard error.
std::unique_ptr<mero::terminal::Host> open_host() {
  using namespace mero::terminal;
  try {
    open_missing_standard_descriptors();
    keep_secrets_private();
    return Host::open();
  } catch (const StartRefused& refused) {
    write_error_line(refused.what());
  } catch (const std::bad_alloc&) {
    write_error_line("out of memory");
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mero;
  // The command line is read before the terminal is touched: help, version
  // and refusals leave it exactly as it was.
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const auto answer = cli::answer_command_line(arguments);
  if (!answer.runs_dialogue) return reply(answer);

  constexpr int kCannotStart = 1;
  auto host = open_host();
  if (!host) return kCannotStart;
  Console console(host->display(), host->keyboard(), host->width(), host->height());
  HostWaits waits(*host);
  files::PosixFileSystem file_system(&waits);
  files::TextFiles text_files(file_system);

  const RunEnd end = run(console, text_files);
  host->enter_end();
  terminal::SystemClock clock;
  const int status = end_run(end, console, text_files, host->interactive(), clock);
  host->restore();
  return status;
}
