#include "failure/source_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace mero {
namespace {

TEST(FailureLocation, ListedFilesKeepTheirNumberWhereverTheCheckoutLies) {
  const struct {
    const char* path;
    int number;
  } cases[] = {
      {"/work/main/src/text/text.cpp", 1},
      {"/home/someone/src/mero/src/text/text.cpp", 1},
      {"src/cipher/transform.cpp", 3},
      {"/tmp/x/src/dialogue/passkey.cpp", 5},
      {"/tmp/x/src/main.cpp", 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source_file_number(c.path), c.number) << c.path;
    EXPECT_TRUE(is_listed_source_file(c.path)) << c.path;
  }
}

TEST(FailureLocation, UnlistedFilesGetAStableNumberOfTheirOwn) {
  const int number = source_file_number("/work/main/src/dialogue/new_part.cpp");
  EXPECT_FALSE(is_listed_source_file("/work/main/src/dialogue/new_part.cpp"));
  EXPECT_GE(number, 0x8000);
  EXPECT_LE(number, 0xFFFF);
  EXPECT_EQ(source_file_number("/elsewhere/src/dialogue/new_part.cpp"), number);
  EXPECT_NE(source_file_number("/work/main/src/dialogue/new_parts.cpp"), number);
  // A name that only ends like a listed one is another file.
  EXPECT_FALSE(is_listed_source_file("/work/main/notsrc/main.cpp"));
}

// Every source file that raises a failure or makes a location must have its
// place in the list; otherwise its locations would change with a rename of
// another file.
TEST(FailureLocation, EverySourceFileThatRaisesIsListed) {
  namespace fs = std::filesystem;
  int raising = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(MERO_SOURCE_DIR) / "src")) {
    if (entry.path().extension() != ".cpp") continue;
    // The failure folder defines raise_failure; it passes its caller's site on.
    if (entry.path().parent_path().filename() == "failure") continue;
    std::ifstream in(entry.path());
    const std::string source((std::istreambuf_iterator<char>(in)), {});
    if (source.find("raise_failure(") == std::string::npos &&
        source.find("location_of(") == std::string::npos) {
      continue;
    }
    ++raising;
    EXPECT_TRUE(is_listed_source_file(entry.path().c_str()))
        << entry.path() << " raises failures but has no number in source_files.cpp";
  }
  EXPECT_GT(raising, 0);
}

}  // namespace
}  // namespace mero
