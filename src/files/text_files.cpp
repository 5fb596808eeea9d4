#include "files/text_files.h"

#include <string_view>

#include "files/file_items.h"
#include "files/host_path.h"

namespace mero::files {
namespace {

constexpr std::string_view kEnterFilename = "Enter filename.";
constexpr std::string_view kItemSeparator = ", ";

}  // namespace

// The name is the whole line, exactly as typed: blanks are not removed.
OpenFile& TextFiles::open(Console& console, Mode mode) {
  console.clear_screen();
  console.print_line(kEnterFilename);
  const Text name = console.input_line();
  close_all();  // at most one file is open at a time
  return file_.emplace(file_system_, host_path(name.view(), file_system_, mode).path, mode);
}

void TextFiles::close() {
  if (!file_) return;
  file_->close();
  file_.reset();
}

void TextFiles::close_all() noexcept {
  if (!file_) return;
  file_->close_quietly();
  file_.reset();
}

void TextFiles::save_result_file(Console& console, const Text& result) {
  open(console, Mode::Write).write_line(result.view());
  close();
  console.clear_screen();
}

Text TextFiles::read_source_file(Console& console) {
  OpenFile& file = open(console, Mode::Read);
  // The separator goes in only once the next item is there, so that the
  // limit of a text counts the joined items and nothing after the last.
  Text joined;
  for (bool first = true; !at_end_of_file(file); first = false) {
    const Text item = read_item(file);
    if (!first) joined.append(kItemSeparator);
    joined.append(item);
  }
  close();
  return joined;
}

Text TextFiles::read_encoded_file(Console& console) {
  Text text = read_item(open(console, Mode::Read));
  close();
  return text;
}

}  // namespace mero::files
