/*
 * Runs shape_item over whole lines, then item by item along one line, and compares the item's
 * text, the kind of delimiter that ended it and the position where reading goes on. Feeding that
 * position back in as the start of the next call is how a caller walks a line, so the tests treat
 * it as part of the contract. Blanks, quotes and starts beyond the end get cases of their own.
 */
#include "dialogue/item_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace mero {
namespace {

using Delimiter = ShapedItem::Delimiter;

TEST(ShapeItem, ItemsAndDelimitersFromLineStart) {
  const struct {
    std::string line;
    std::string item;
    Delimiter delimiter;
    // After a comma this is the index behind it (`a,b` gives 2). For Other it is the index of the
    // character itself (`"a"b` gives 3, the b), so that character is not consumed. At the end it
    // is the line's length.
    std::size_t next;
  } cases[] = {
      {"y", "y", Delimiter::EndOfLine, 1},
      {"  y  ", "y", Delimiter::EndOfLine, 5},
      {"", "", Delimiter::EndOfLine, 0},
      {" \t\n ", "", Delimiter::EndOfLine, 4},
      {"\"y\"", "y", Delimiter::EndOfLine, 3},
      {"\" y \"", " y ", Delimiter::EndOfLine, 5},
      {"\"\"", "", Delimiter::EndOfLine, 2},
      {"\"a,b\"", "a,b", Delimiter::EndOfLine, 5},
      {"\"a\tb \"", "a\tb ", Delimiter::EndOfLine, 6},
      {"\"abc", "abc", Delimiter::EndOfLine, 4},
      {"y\"", "y\"", Delimiter::EndOfLine, 2},
      {"a\"b\"c", "a\"b\"c", Delimiter::EndOfLine, 5},
      // Only spaces are trimmed at the end; tabs and line feeds inside stay.
      {"ab \t ", "ab \t", Delimiter::EndOfLine, 5},
      {"\tab", "ab", Delimiter::EndOfLine, 3},
      {"a b", "a b", Delimiter::EndOfLine, 3},
      {"Yes", "Yes", Delimiter::EndOfLine, 3},
      {"\xe4\xff", "\xe4\xff", Delimiter::EndOfLine, 2},
      // A comma outside quotes ends the item, and another one follows.
      {"a,b", "a", Delimiter::Comma, 2},
      {"1 ,2", "1", Delimiter::Comma, 3},
      {",", "", Delimiter::Comma, 1},
      {",a", "", Delimiter::Comma, 1},
      {"\"a\" ,b", "a", Delimiter::Comma, 5},
      // After a closing quote and blanks, anything else is the delimiter.
      {"\"a\"b", "a", Delimiter::Other, 3},
      {"\"a\"  x", "a", Delimiter::Other, 5},
      {"\"a\"\"b\"", "a", Delimiter::Other, 3},
  };
  for (const auto& c : cases) {
    const ShapedItem shaped = shape_item(c.line, 0);
    EXPECT_EQ(shaped.item.str(), c.item) << "line [" << c.line << "]";
    EXPECT_EQ(shaped.delimiter, c.delimiter) << "line [" << c.line << "]";
    EXPECT_EQ(shaped.next, c.next) << "line [" << c.line << "]";
  }
}

// The positions passed on are 6, 21 and 22, and the walk ends at 27. The comma inside the quotes
// does not split, two commas in a row give an empty item, and the last tab stays because it is not
// a space.
TEST(ShapeItem, WalksTheItemsOfALine) {
  const std::string line = " one , \"two, three\" ,,four\t";
  ShapedItem shaped = shape_item(line, 0);
  EXPECT_EQ(shaped.item, "one");
  ASSERT_EQ(shaped.delimiter, Delimiter::Comma);
  shaped = shape_item(line, shaped.next);
  EXPECT_EQ(shaped.item, "two, three");
  ASSERT_EQ(shaped.delimiter, Delimiter::Comma);
  shaped = shape_item(line, shaped.next);
  EXPECT_EQ(shaped.item, "");
  ASSERT_EQ(shaped.delimiter, Delimiter::Comma);
  shaped = shape_item(line, shaped.next);
  EXPECT_EQ(shaped.item, "four\t");
  EXPECT_EQ(shaped.delimiter, Delimiter::EndOfLine);
  EXPECT_EQ(shaped.next, line.size());
}

// Position 9 lies beyond the three characters, yet `next` comes back as 3: it is held to the
// line's length.
TEST(ShapeItem, PositionAtOrPastTheEndGivesAnEmptyItem) {
  for (const std::size_t position : {std::size_t{3}, std::size_t{9}}) {
    const ShapedItem shaped = shape_item("abc", position);
    EXPECT_EQ(shaped.item, "");
    EXPECT_EQ(shaped.delimiter, Delimiter::EndOfLine);
    EXPECT_EQ(shaped.next, 3u);
  }
}

}  // namespace
}  // namespace mero
