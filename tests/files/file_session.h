#pragma once
// FileSession: one file branch run against an in-memory file system (or the
// host's), with the file name typed at "Enter filename." and the outcome
// kept: the text a branch gave, or the number of the failure it raised.

#include <optional>
#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "failure/failure.h"
#include "files/text_files.h"
#include "support/fake_display.h"
#include "support/fake_keyboard.h"
#include "support/keys.h"
#include "support/memory_file_system.h"

namespace mero::files {

struct BranchOutcome {
  std::optional<std::string> text;  // the branch ended normally
  int failure = 0;                  // else the failure number

  friend bool operator==(const BranchOutcome&, const BranchOutcome&) = default;
};

// On an in-memory file system (the default) or on the host's.
template <typename FileSystemType>
struct BasicFileSession {
  using Outcome = BranchOutcome;

  // The name is typed and ended with Enter.
  explicit BasicFileSession(std::string_view typed_name = "file.txt") {
    std::vector<Key> keys = typed_keys(typed_name);
    keys.push_back(kEnter);
    keyboard.then(keys);
  }

  template <typename Branch>
  Outcome run(Branch branch) {
    Outcome outcome;
    try {
      outcome.text = branch();
    } catch (const Failure& failure) {
      outcome.failure = failure.number;
    }
    files.close_all();  // as every end of a run does
    return outcome;
  }
  Outcome encode() { return run([&] { return files.read_source_file(console).str(); }); }
  Outcome decode() { return run([&] { return files.read_encoded_file(console).str(); }); }
  Outcome save(std::string_view result) {
    return run([&] {
      files.save_result_file(console, Text(result));
      return std::string();
    });
  }

  FileSystemType file_system;
  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  Console console{display, keyboard, 80, 25};
  TextFiles files{file_system};
};

using FileSession = BasicFileSession<MemoryFileSystem>;

inline BranchOutcome text_outcome(std::string text) { return {std::move(text), 0}; }
inline BranchOutcome failure_outcome(int number) { return {std::nullopt, number}; }

inline std::ostream& operator<<(std::ostream& out, const BranchOutcome& outcome) {
  if (outcome.text) return out << "text [" << *outcome.text << "]";
  return out << "failure " << outcome.failure;
}

}  // namespace mero::files
