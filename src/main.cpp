// mero: encodes and decodes short texts with a passphrase and a passkey of
// 0s and 1s, through a full-screen dialogue on the terminal.

#include <new>

#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/ending.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "files/posix_file_system.h"
#include "files/text_files.h"
#include "terminal/host.h"

int main() {
  using namespace mero;
  auto host = terminal::Host::open();
  Console console(host->display(), host->keyboard(), host->width(), host->height());
  files::PosixFileSystem file_system;
  files::TextFiles text_files(file_system);

  RunEnd end;
  try {
    run_dialogue(console, text_files);
  } catch (const Failure& failure) {
    end = RunEnd{RunEnd::Kind::Failed, failure, 0};
  } catch (const std::bad_alloc&) {
    end = RunEnd{RunEnd::Kind::Failed, Failure{failure::kOutOfStringSpace,
                                               location_of(__builtin_FILE(), __LINE__)}, 0};
  } catch (const Break&) {
    end = RunEnd{RunEnd::Kind::Broken, {}, 0};
  } catch (const Terminated& terminated) {
    end = RunEnd{RunEnd::Kind::Signalled, {}, terminated.signal};
  }
  const int status = end_run(end, console, text_files, host->interactive());
  host->restore();
  return status;
}
