#pragma once
// The two operations of a cipher step: a text code moved by an offset,
// wrapped back into 1 to 74.

#include "cipher/code_table.h"

namespace mero {

// Each operation wraps once, on its own side only: codes and offsets are at
// most 74, so once is enough. A pass-through symbol (code 0) with offset 0
// thus gives 0 when adding but 74 when subtracting, and the next position may
// inherit that computed code.
inline int added(int code, int offset) {
  const int sum = code + offset;
  return sum > kSymbolCodes ? sum - kSymbolCodes : sum;
}

inline int subtracted(int code, int offset) {
  const int difference = code - offset;
  return difference < 1 ? difference + kSymbolCodes : difference;
}

}  // namespace mero
