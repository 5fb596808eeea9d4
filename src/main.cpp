// mero: encodes and decodes short texts with a passphrase and a passkey of
// 0s and 1s, through a full-screen dialogue on the terminal.

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "failure/exit_status.h"
#include "filter/run_filter.h"
#include "host/dialogue_run.h"
#include "host/start.h"
#include "host/write_error.h"
#include "os/posix_file_system.h"
#include "terminal/write_all.h"

namespace {

// Writes the answer to a command line that does not start the dialogue. A
// reply that cannot be written (a full disk) is a failure, as for every other
// output: a script must not take a missing help text for a good one.
int reply(const mero::cli::CommandLineAnswer& answer) {
  constexpr int kStandardOutput = 1;
  constexpr int kStandardError = 2;
  (void)mero::terminal::write_all(kStandardError, answer.errors);
  if (const int error = mero::terminal::write_all(kStandardOutput, answer.output); error != 0) {
    return mero::host::report_write_error(error);
  }
  return answer.status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mero;
  // The command line is read before the terminal is touched: help, version
  // and refusals leave it exactly as it was.
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const auto answer = cli::answer_command_line(arguments);
  if (answer.action == cli::Action::Filter) return filter::run_filter(answer.filter);
  if (answer.action != cli::Action::Dialogue) return reply(answer);

  constexpr int kCannotStart = exit_status(Ending::Failed);
  const auto the_host = host::start_host();
  if (!the_host) return kCannotStart;
  // File transfers wait through the host, so that signals and a break act
  // while they wait.
  os::PosixFileSystem file_system(the_host.get());
  return host::run_dialogue_on(*the_host, file_system);
}
