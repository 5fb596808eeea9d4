#pragma once
// TerminalPrompt: asks for a secret on the controlling terminal as a
// password prompt does: the question on its own line at the cursor, the
// answer edited with the line editor's keys and shown as one '*' per
// character, no screen drawn or cleared, the terminal's modes as found
// again after each answer.

#include <memory>
#include <string_view>

#include "text/text.h"

namespace mero::filter {

class TerminalPrompt {
 public:
  // The controlling terminal (/dev/tty), or nothing when there is none.
  static std::unique_ptr<TerminalPrompt> open();
  // The terminal on `fd`, which it closes when it goes; nothing (and `fd`
  // closed) when `fd` is no terminal.
  static std::unique_ptr<TerminalPrompt> on(int fd);
  ~TerminalPrompt();
  TerminalPrompt(const TerminalPrompt&) = delete;
  TerminalPrompt& operator=(const TerminalPrompt&) = delete;

  // Shows `question` and reads one answer. Acts on every signal as the
  // signal table says: throws Break for Ctrl-C (typed, or SIGINT), Terminated
  // for a terminating signal or a hangup, and std::system_error when the
  // terminal's modes cannot be set; the modes are back as found, and the
  // cursor on a line of its own below the answer, in every case (an abort
  // or a fault too, before the process dies by it). After a stop and a
  // continue the question and the answer are drawn again.
  Text ask(std::string_view question);
  // A line of its own under the answer (a refusal).
  void say(std::string_view line);

 private:
  // The terminal's width now; 80 when it gives none.
  int width() const;

  TerminalPrompt(int fd, std::string_view line_end) : fd_(fd), line_end_(line_end) {}
  int fd_;
  std::string_view line_end_;  // what ends a line on this terminal
};

}  // namespace mero::filter
