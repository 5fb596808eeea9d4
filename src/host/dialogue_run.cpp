#include "host/dialogue_run.h"

#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/ending.h"
#include "files/text_files.h"
#include "host/end_lines.h"
#include "host/run_end.h"
#include "host/system_clock.h"

namespace mero::host {

int run_dialogue_on(Host& host, os::FileSystem& file_system) {
  Console console(host.display(), host.keyboard(), host.width(), host.height());
  files::TextFiles text_files(file_system);
  const RunEnd end = run_to_end([&] { run_dialogue(console, text_files); });
  host.enter_end();
  SystemClock clock;
  const int status = end_run(end, console, text_files, host.interactive(), clock);
  host.restore();
  return tell_standard_error(end, status, host.output_is_terminal(), host.output_refusal());
}

}  // namespace mero::host
