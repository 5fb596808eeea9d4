#pragma once
// ScriptedInterrupts: Interrupts whose wakeups a test sends; each one is
// answered by `respond` (a key, nothing, or a throw).

#include <functional>
#include <optional>

#include "support/pipe.h"
#include "terminal/interrupts.h"

namespace mero {

class ScriptedInterrupts : public terminal::Interrupts {
 public:
  explicit ScriptedInterrupts(std::function<std::optional<Key>(int)> respond);

  void send(int signo) const;
  int fd() const override { return pipe_.read_end(); }
  std::optional<Key> handle() override;

 private:
  Pipe pipe_;
  std::function<std::optional<Key>(int)> respond_;
};

}  // namespace mero
