#pragma once
// A dialogue's terminal on the fake Os, and what a run must leave it with:
// shared by the tables that run the host on the fake.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/fake_os.h"
#include "terminal/terminal_modes.h"

namespace mero {

// The answer of a terminal that tells its device attributes only.
inline constexpr std::string_view kDeviceAttributes = "\x1b[?62c";

// Standard input and output one terminal (TERM=xterm), as in a shell, which
// gives `answers` to the start's questions at once; none when empty.
inline void make_dialogue_terminal(FakeOs& fake,
                                   std::string_view answers = kDeviceAttributes) {
  fake.set_environment("TERM", "xterm");
  fake.make_terminal(0);
  fake.make_terminal(1);
  if (!answers.empty()) fake.arrive(0, FakeOs::Ms(1), std::string(answers));
}

// What the terminal is left with: its modes as found, and keypad mode and
// bracketed paste off after the last time they were put on.
inline void expect_given_back(FakeOs& fake, const os::Modes& found) {
  EXPECT_EQ(fake.modes(0).c_lflag, found.c_lflag);
  EXPECT_EQ(fake.modes(0).c_iflag, found.c_iflag);
  const std::string& shown = fake.written(1);
  const auto given_back = shown.rfind(terminal::kModesGivenBack);
  ASSERT_NE(given_back, std::string::npos) << "keypad mode left on";
  EXPECT_GT(given_back, shown.rfind(terminal::kModesTaken));
}

}  // namespace mero
