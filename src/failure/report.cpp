#include "failure/report.h"

#include <algorithm>
#include <array>

namespace mero {
namespace {

struct MessageRow {
  int number;
  // cppcheck-suppress unusedStructMember ; failure_message reads it through lower_bound
  std::string_view message;
};

// Every row of the message table, in number order. Some rows name operations
// the program does not have; they are kept so that every number reads as
// it always has.
constexpr std::array<MessageRow, 44> kMessages = {{
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {39, "CASE ELSE expected"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
}};

// The comparison is strict, so a repeated number fails as well as a misplaced one. A row removed
// without lowering the array's size fails too, because the zero-filled row left at the end comes
// after 255.
constexpr bool in_number_order() {
  for (std::size_t i = 1; i < kMessages.size(); ++i) {
    if (kMessages[i - 1].number >= kMessages[i].number) return false;
  }
  return true;
}
static_assert(in_number_order(), "failure_message searches the rows by number");

// A number without a row reads as the last row.
constexpr std::string_view kUnprintable = kMessages.back().message;

constexpr std::string_view kIn = " in ";
constexpr std::string_view kModule = "module ";
// The module name is always printed in full, its four trailing blanks included.
constexpr std::string_view kModuleName = "MERO    ";
constexpr std::string_view kAtAddress = " at address ";

// Writes the low 16 bits as four digits, highest first, with leading zeros. For 300, which is
// 0x012C, the shifts 12, 8, 4 and 0 give 0, 1, 2 and C.
void append_hex4(std::string& out, int value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  const unsigned bits = static_cast<unsigned>(value) & 0xFFFFu;
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(bits >> shift) & 0xFu];
}

}  // namespace

// The search stops at the first row whose number is not below the one asked for, so equality must
// still be tested. For 8 it stops at row 9 and the fallback is returned; for 300 it reaches the
// end, which must not be dereferenced.
std::string_view failure_message(int number) {
  const auto row = std::lower_bound(
      kMessages.begin(), kMessages.end(), number,
      [](const MessageRow& r, int n) { return r.number < n; });
  return row != kMessages.end() && row->number == number ? row->message : kUnprintable;
}

std::string format_location(Location where) {
  std::string out;
  append_hex4(out, where.file);
  out += ':';
  append_hex4(out, where.line);
  return out;
}

std::string failure_report(const Failure& failure) {
  std::string out;
  for (std::string_view piece : {kLineEnd, failure_message(failure.number), kIn, kModule,
                                 kModuleName, kAtAddress}) {
    out += piece;
  }
  out += format_location(failure.where);
  out += kLineEnd;
  return out;
}

}  // namespace mero
