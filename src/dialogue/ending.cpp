#include "dialogue/ending.h"

namespace mero {

int end_run(const RunEnd& end, Console& console, FileBranches& files, bool) {
  files.close_all();
  console.flush();
  return end.kind == RunEnd::Kind::Normal ? 0 : 1;
}

}  // namespace mero
