/*
 * Holds at most one open file and passes each operation to it after checking its number. Using a
 * number that is not open raises a failure, whereas closing one does nothing.
 */
#include "files/file_layer.h"

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "files/file_items.h"

namespace mero::files {

void FileLayer::open_file(const Text& name, int number, Mode mode) {
  close_all();  // at most one file is open at a time
  file_.emplace(file_system_, name.view(), number, mode);
}

OpenFile& FileLayer::file(int number) {
  if (!is_open(number)) raise_failure(failure::kBadFileNameOrNumber);
  return *file_;
}

void FileLayer::write_line(int number, const Text& text) { file(number).write_line(text.view()); }

bool FileLayer::at_end_of_file(int number) { return files::at_end_of_file(file(number)); }

Text FileLayer::read_item(int number) { return files::read_item(file(number)); }

void FileLayer::close_file(int number) {
  if (!is_open(number)) return;
  // If this close raises, the reset is skipped and the file stays held for close_all to deal with.
  file_->close();
  file_.reset();
}

void FileLayer::close_all() noexcept {
  if (!file_) return;
  file_->close_quietly();
  file_.reset();
}

}  // namespace mero::files
