#pragma once
// A dialogue's terminal on the fake Os, bytes cut into the pieces a slow
// link brings, and what a run must leave the terminal with: shared by the
// tables that run the keyboards and the host on the fake.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_os.h"
#include "terminal/key_decoder.h"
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

// Bytes that arrive on a descriptor `after_ms` the start.
struct Piece {
  int after_ms;
  std::string bytes;
};

inline void arrive_all(FakeOs& fake, int fd, const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) fake.arrive(fd, FakeOs::Ms(piece.after_ms), piece.bytes);
}

// `bytes` cut at `cuts` (ascending positions inside it), the first piece
// `first_ms` after the start, each further one as late after the one before
// as a slow link may make it without a time-out: just short of the lone
// Esc's time after an ESC, else just short of the time a begun sequence
// waits for its next byte.
inline std::vector<Piece> slow_pieces(const std::string& bytes,
                                      const std::vector<std::size_t>& cuts, int first_ms = 0) {
  std::vector<Piece> pieces;
  int at = first_ms;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    pieces.push_back({at, bytes.substr(from, cut - from)});
    const bool after_esc = bytes[cut - 1] == '\x1b';
    at += static_cast<int>(after_esc ? terminal::KeyDecoder::kLoneEscTime.count() - 1
                                     : terminal::KeyDecoder::kSequenceByteTime.count() - 1);
    from = cut;
  }
  pieces.push_back({at, bytes.substr(from)});
  return pieces;
}

// Every way to cut `bytes` into two or three pieces.
inline std::vector<std::vector<std::size_t>> every_cut(const std::string& bytes) {
  std::vector<std::vector<std::size_t>> cuts;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    cuts.push_back({i});
    for (std::size_t j = i + 1; j < bytes.size(); ++j) cuts.push_back({i, j});
  }
  return cuts;
}

inline std::string described_cuts(const std::vector<std::size_t>& cuts) {
  std::string text = "cut at";
  for (std::size_t cut : cuts) text += " " + std::to_string(cut);
  return text;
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
