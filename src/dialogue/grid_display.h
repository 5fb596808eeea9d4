#pragma once
// GridDisplay: a terminal that shows the console's grid. It is shown the
// whole Screen, cursor included, and sends what changed since last time.

#include "dialogue/screen.h"

namespace mero {

class GridDisplay {
 public:
  virtual ~GridDisplay() = default;

  // Make the host show `screen` as it is now. Called before every blocking
  // key wait and at every end.
  virtual void show(Screen& screen) = 0;
  // Sound the bell once.
  virtual void bell() = 0;
};

}  // namespace mero
