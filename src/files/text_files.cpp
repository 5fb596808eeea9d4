#include "files/text_files.h"

#include "failure/failure.h"

namespace mero::files {

// Placeholder until the file layer lands: a file branch ends the run.
Text TextFiles::read_source_file(Console&) { throw Terminated{0}; }
Text TextFiles::read_encoded_file(Console&) { throw Terminated{0}; }
void TextFiles::save_result_file(Console&, const Text&) {}
void TextFiles::close_all() { (void)file_system_; }

}  // namespace mero::files
