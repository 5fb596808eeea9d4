/*
 * Picks the Os for callers: g_current when set, else the PosixOs.
 */
#include "os/os.h"
#include "os/posix_os.h"
#include "os/wait_report.h"

namespace mero::os {
namespace {

PosixOs& posix() {
  static PosixOs os;
  return os;
}

Os* g_current = nullptr;

}  // namespace

Os& system() {
  if (g_current) return *g_current;
  return posix();
}

// Uses nest, so they must end in reverse order.
Use::Use(Os& os) : previous_(g_current) { g_current = &os; }

Use::~Use() { g_current = previous_; }

void open_system() {
  const int socket = wait_report_socket(posix().environment("MERO_WAIT_REPORT"));
  if (socket < 0) return;
  // Static, since g_current keeps its address after this returns.
  static WaitReport report(posix(), socket);
  g_current = &report;
}

}  // namespace mero::os
