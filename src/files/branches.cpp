#include "files/branches.h"

#include <string_view>

namespace mero::files {
namespace {

constexpr int kFileNumber = 1;
constexpr std::string_view kEnterFilename = "Enter filename.";
constexpr std::string_view kItemSeparator = ", ";

// The name is the whole line, exactly as typed: blanks are not removed.
Text ask_file_name(Console& console) {
  console.clear_screen();
  console.print_line(kEnterFilename);
  return console.input_line();
}

}  // namespace

void save_result_file(Console& console, FileLayer& files, const Text& result) {
  const Text name = ask_file_name(console);
  files.open_file(name, kFileNumber, Mode::Write);
  files.write_line(kFileNumber, result);
  files.close_file(kFileNumber);
  console.clear_screen();
}

Text read_source_file(Console& console, FileLayer& files) {
  const Text name = ask_file_name(console);
  files.open_file(name, kFileNumber, Mode::Read);
  // Every item is followed by the separator while the text grows, so the
  // limit of a text counts the last one too.
  Text joined;
  while (!files.at_end_of_file(kFileNumber)) {
    joined.append(files.read_item(kFileNumber));
    joined.append(kItemSeparator);
  }
  joined.drop_back(kItemSeparator.size());
  files.close_file(kFileNumber);
  return joined;
}

Text read_encoded_file(Console& console, FileLayer& files) {
  const Text name = ask_file_name(console);
  files.open_file(name, kFileNumber, Mode::Read);
  Text text = files.read_item(kFileNumber);
  files.close_file(kFileNumber);
  return text;
}

}  // namespace mero::files
