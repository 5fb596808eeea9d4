#pragma once
// Size: the rows and columns of a terminal a test runs the program on, the
// parameter of the tests that run at several sizes. Printed and named
// "80x25", columns first, as terminal sizes are usually written.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mero {

struct Size {
  int rows;
  int columns;
};

inline std::string size_name(Size size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

inline void PrintTo(const Size& size, std::ostream* out) { *out << size_name(size); }

// Names each case of a suite instantiated over sizes: Sizes/Dialogue.X/80x25.
struct SizeName {
  std::string operator()(const testing::TestParamInfo<Size>& info) const {
    return size_name(info.param);
  }
};

}  // namespace mero
