#pragma once
// shape_item: the item rules by which an answer is taken from a typed line,
// shared with the reading of items from a file, which shapes its raw bytes so.

#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace mero {

// The bytes that delimit items: a quote around an item, a comma after one.
inline constexpr char kQuote = '"';
inline constexpr char kComma = ',';

struct ShapedItem {
  enum class Delimiter { Comma, EndOfLine, Other };
  Text item;
  Delimiter delimiter = Delimiter::EndOfLine;
  std::size_t next = 0;  // position after the item (past a comma)
};

// Takes an item from `line` starting at 0-based `position`.
ShapedItem shape_item(std::string_view line, std::size_t position);

}  // namespace mero
