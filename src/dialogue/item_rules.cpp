/*
 * Cuts one item out of a line and tells what stopped it. Leading blanks are skipped, the item is
 * read as quoted or plain, and the position then reached decides the delimiter and where the next
 * item starts.
 */
#include "dialogue/item_rules.h"

#include <algorithm>

namespace mero {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t skip_blanks(std::string_view line, std::size_t position) {
  while (position < line.size() && is_blank(line[position])) ++position;
  return position;
}

}  // namespace

ShapedItem shape_item(std::string_view line, std::size_t position) {
  ShapedItem shaped;
  // A position past the end is clamped to it, so the substr calls below cannot throw.
  position = skip_blanks(line, std::min(position, line.size()));
  if (position < line.size() && line[position] == kQuote) {
    // Everything up to the closing quote stays, blanks and commas included.
    const std::size_t first = position + 1;
    // An unclosed quote takes the rest of the line.
    const std::size_t close = std::min(line.find(kQuote, first), line.size());
    shaped.item = Text(line.substr(first, close - first));
    position = close < line.size() ? skip_blanks(line, close + 1) : close;
  } else {
    // Up to the next comma; only trailing spaces go, trailing tabs stay.
    const std::size_t end = std::min(line.find(kComma, position), line.size());
    std::string_view item = line.substr(position, end - position);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    shaped.item = Text(item);
    position = end;
  }
  if (position == line.size()) {
    shaped.delimiter = ShapedItem::Delimiter::EndOfLine;
    shaped.next = position;
  } else if (line[position] == kComma) {
    shaped.delimiter = ShapedItem::Delimiter::Comma;
    shaped.next = position + 1;
  } else {
    // Only text behind a closing quote gets here: for `"a" b` from 0, next is 4, at the b.
    shaped.delimiter = ShapedItem::Delimiter::Other;
    shaped.next = position;
  }
  return shaped;
}

}  // namespace mero
