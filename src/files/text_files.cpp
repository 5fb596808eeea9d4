#include "files/text_files.h"

#include "files/branches.h"

namespace mero::files {

Text TextFiles::read_source_file(Console& console) {
  return files::read_source_file(console, files_);
}

Text TextFiles::read_encoded_file(Console& console) {
  return files::read_encoded_file(console, files_);
}

void TextFiles::save_result_file(Console& console, const Text& result) {
  files::save_result_file(console, files_, result);
}

void TextFiles::close_all() { files_.close_all(); }

}  // namespace mero::files
