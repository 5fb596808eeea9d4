#include "failure/source_files.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/sanitizer.h"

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
      {"/tmp/x/src/host/linux_host.cpp", 15},  // moved from terminal/host.cpp
      {"/tmp/x/src/files/text_files.cpp", 20},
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
  // A folder whose name only ends in "src" is no source root: the whole
  // path counts there, as for a file outside any.
  EXPECT_NE(source_file_number("/work/mysrc/dialogue/new_part.cpp"), number);
  EXPECT_NE(source_file_number("/one/mysrc/new_part.cpp"),
            source_file_number("/two/mysrc/new_part.cpp"));
}

// The C strings of the .rodata sections of an ELF image of one class (its
// header and section header types), in this machine's byte order.
template <typename Header, typename SectionHeader>
std::vector<std::string> rodata_strings(const std::string& image) {
  std::vector<std::string> strings;
  Header header{};
  if (image.size() < sizeof header) return strings;
  std::memcpy(&header, image.data(), sizeof header);
  auto section = [&](std::size_t index) {
    SectionHeader shdr{};
    std::memcpy(&shdr, image.data() + header.e_shoff + index * header.e_shentsize, sizeof shdr);
    return shdr;
  };
  const SectionHeader names = section(header.e_shstrndx);
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const SectionHeader shdr = section(i);
    const std::string_view name(image.data() + names.sh_offset + shdr.sh_name);
    if (shdr.sh_type != SHT_PROGBITS || !name.starts_with(".rodata")) continue;
    const std::string_view bytes(image.data() + shdr.sh_offset, shdr.sh_size);
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
      strings.emplace_back(bytes.substr(at, end - at));
      at = end + 1;
    }
  }
  return strings;
}

// The strings of the program's read-only data: every C string in its
// .rodata sections, of a 64-bit or a 32-bit program.
std::vector<std::string> read_only_strings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), {});
  if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return {};
  switch (image[EI_CLASS]) {
    case ELFCLASS64:
      return rodata_strings<Elf64_Ehdr, Elf64_Shdr>(image);
    case ELFCLASS32:
      return rodata_strings<Elf32_Ehdr, Elf32_Shdr>(image);
    default:
      return {};
  }
}

bool names_a_source_file(std::string_view s) {
  return s.find("src/") != std::string_view::npos && (s.ends_with(".cpp") || s.ends_with(".h"));
}

// A failure's location names the file of the call that raised it: every call
// of a function that records its caller's place (raise_failure, and a Text
// that is built or grows) leaves the caller's path in the program's data.
// Each such path must have its place in the list, or its locations would
// change with a rename of another file.
TEST(FailureLocation, EverySourceFileThatRaisesIsListed) {
  if (kSanitized) {
    GTEST_SKIP() << "a sanitizer build names every source file in its own diagnostics";
  }
  int paths = 0;
  for (const std::string& s : read_only_strings(MERO_BINARY)) {
    if (!names_a_source_file(s)) continue;
    ++paths;
    EXPECT_TRUE(is_listed_source_file(s.c_str()))
        << s << " raises failures but has no number in source_files.cpp";
  }
  // The list's own entries are among them: the program was read.
  EXPECT_GT(paths, 0);
}

}  // namespace
}  // namespace mero
