/*
 * Makes the process undumpable, then registers the page lock for wiped strings, both through the
 * current Os.
 */
#include "host/secrecy.h"

#include <cstddef>

#include "os/os.h"
#include "text/wiped_string.h"

namespace mero::host {
namespace {

void lock_pages(void* bytes, std::size_t size) noexcept { os::system().lock_memory(bytes, size); }

}  // namespace

void keep_secrets_private() noexcept {
  os::system().make_undumpable();
  set_memory_lock(lock_pages);
}

}  // namespace mero::host
