#include "host/secrecy.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstddef>

#include "text/wiped_string.h"

namespace mero::host {
namespace {

void lock_pages(void* bytes, std::size_t size) noexcept { (void)mlock(bytes, size); }

}  // namespace

void keep_secrets_private() noexcept {
  // Not dumpable: no core file, and /proc/PID/mem and ptrace are closed to
  // everyone but root.
  (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit no_core{0, 0};
  (void)setrlimit(RLIMIT_CORE, &no_core);
  set_memory_lock(lock_pages);
}

}  // namespace mero::host
