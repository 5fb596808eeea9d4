// Times the filter on 100 MB of 80-character lines (mero -e, the secrets
// from descriptors) against tr doing a rotation of the same input, in the
// same run, into /dev/null and into a file, and prints mero's time as a
// multiple of tr's. Fails when either program fails or mero's output is not
// what encode_text gives for each line.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cipher/transform.h"
#include "text/text.h"

extern char** environ;

namespace {

constexpr std::size_t kInputBytes = 100'000'000;
constexpr std::size_t kLine = 80;  // with its LF
constexpr int kRounds = 3;         // the best of these counts

struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mero-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::exit(1);
    path = pattern;
  }
  ~Scratch() { std::filesystem::remove_all(path); }
  std::string file(const char* name) const { return path + "/" + name; }
  std::string path;
};

void write_file(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// Lines of the cipher's alphabet and a little that passes through.
std::vector<std::string> sample_lines() {
  const std::string symbols =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@#\"";
  std::mt19937 random(19);
  std::vector<std::string> lines(4096);
  for (std::string& line : lines) {
    for (std::size_t j = 0; j + 1 < kLine; ++j) line += symbols[random() % symbols.size()];
  }
  return lines;
}

// The lines over and over, each with a LF, up to kInputBytes.
std::string repeated(const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) block += line + "\n";
  std::string all;
  all.reserve(kInputBytes);
  while (all.size() + block.size() <= kInputBytes) all += block;
  all.append(block, 0, (kInputBytes - all.size()) / kLine * kLine);
  return all;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `argv` with standard input from `input`, standard output to
// `output`, and `extra` (number, path) open for reading; gives the seconds
// it took.
double timed_run(std::vector<std::string> argv, const std::string& input,
                 const std::string& output,
                 const std::vector<std::pair<int, std::string>>& extra = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  for (const auto& [number, path] : extra) {
    posix_spawn_file_actions_addopen(&actions, number, path.c_str(), O_RDONLY, 0);
  }
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return took.count();
}

}  // namespace

int main() {
  const Scratch scratch;
  const std::string input = scratch.file("input");
  const std::string output = scratch.file("output");
  const std::vector<std::string> lines = sample_lines();
  write_file(input, repeated(lines));
  const mero::Text passphrase("Correct Horse 7 battery, staple!");
  const mero::Text passkey("1011001110");
  write_file(scratch.file("phrase"), passphrase.str() + "\n");
  write_file(scratch.file("key"), passkey.str() + "\n");

  std::printf("filter, 100 MB of 80-character lines, best of %d:\n", kRounds);
  // Into /dev/null the programs' own cost; into a file what a script pays.
  for (const std::string& into : {std::string("/dev/null"), output}) {
    double tr = 1e9;
    double mero = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      tr = std::min(tr, timed_run({"tr", "a-zA-Z", "n-za-mN-ZA-M"}, input, into));
      mero = std::min(mero, timed_run({MERO_BINARY, "-e", "--passphrase-fd", "3",
                                       "--passkey-fd", "4"},
                                      input, into,
                                      {{3, scratch.file("phrase")}, {4, scratch.file("key")}}));
    }
    std::printf("  into %s:\n", into == output ? "a file" : "/dev/null");
    std::printf("    tr 'a-zA-Z' 'n-za-mN-ZA-M'  %7.3f s\n", tr);
    std::printf("    mero -e, secrets from fds   %7.3f s  %.2fx tr (goal: at most 2x)\n", mero,
                mero / tr);
  }
  // Each line is one text: what encode_text gives for it, line by line.
  std::vector<std::string> encoded;
  for (const std::string& line : lines) {
    encoded.push_back(mero::encode_text(mero::Text(line), passphrase, passkey).str());
  }
  if (contents(output) != repeated(encoded)) {
    std::fprintf(stderr, "mero -e wrote other lines than encode_text gives\n");
    return 1;
  }
  return 0;
}
