// Times the filter (mero -e, the secrets from descriptors) against tr doing a
// rotation of the same input, in the same run, taking turns: about 100 MB of
// lines of 8, 80 and 32767 characters, each into /dev/null (the programs'
// own cost), into a file (what a script pays) and through a pipe to cat
// (where the writes' size decides how the two take turns on the pipe). Each
// figure is the best of several runs of the wall-clock time, up to the end
// of the last program; mero's is printed as a multiple of tr's, against the
// limit of 1.2x. Fails when a program fails or mero's output is not what
// encode_text gives for each line.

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
constexpr int kRounds = 5;  // the best of these counts
// mero may take this many times tr's time: the transform is one table
// lookup a byte as tr's is, and what is left is the work of finding the
// lines, which a rotation does not have.
constexpr double kLimit = 1.2;
const std::size_t kLineLengths[] = {8, 80, 32767};  // without the LF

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

// Lines of the cipher's alphabet and a little that passes through, enough
// of them to fill a few MB.
std::vector<std::string> sample_lines(std::size_t length) {
  const std::string symbols =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@#\"";
  std::mt19937 random(19);
  std::vector<std::string> lines(std::max<std::size_t>(4, 4'000'000 / (length + 1)));
  for (std::string& line : lines) {
    for (std::size_t j = 0; j < length; ++j) line += symbols[random() % symbols.size()];
  }
  return lines;
}

// The lines over and over, each with a LF, up to about kInputBytes.
std::string repeated(const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) block += line + "\n";
  std::string all;
  all.reserve(kInputBytes + block.size());
  while (all.size() < kInputBytes) all += block;
  return all;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t spawn(std::vector<std::string> argv, posix_spawn_file_actions_t* actions) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  return pid;
}

void expect_success(pid_t pid, const char* name) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", name);
    std::exit(1);
  }
}

enum class Into { Null, File, Cat };

// Runs `argv` with standard input from `input`, its output as `into` says
// (a pipe to cat writes to /dev/null), and `extra` (number, path) open for
// reading; gives the seconds until every program it took has ended.
double timed_run(const std::vector<std::string>& argv, const std::string& input, Into into,
                 const std::string& file,
                 const std::vector<std::pair<int, std::string>>& extra = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  int pipe_ends[2] = {-1, -1};
  if (into == Into::Cat) {
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) std::exit(1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  } else {
    const std::string& path = into == Into::File ? file : "/dev/null";
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  for (const auto& [number, path] : extra) {
    posix_spawn_file_actions_addopen(&actions, number, path.c_str(), O_RDONLY, 0);
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = spawn(argv, &actions);
  pid_t cat = -1;
  if (into == Into::Cat) {
    posix_spawn_file_actions_t cat_actions;
    posix_spawn_file_actions_init(&cat_actions);
    posix_spawn_file_actions_adddup2(&cat_actions, pipe_ends[0], 0);
    posix_spawn_file_actions_addopen(&cat_actions, 1, "/dev/null", O_WRONLY, 0);
    cat = spawn({"cat"}, &cat_actions);
    posix_spawn_file_actions_destroy(&cat_actions);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
  }
  expect_success(pid, argv[0].c_str());
  if (cat > 0) expect_success(cat, "cat");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return took.count();
}

}  // namespace

int main() {
  const Scratch scratch;
  const std::string input = scratch.file("input");
  const std::string output = scratch.file("output");
  const mero::Text passphrase("Correct Horse 7 battery, staple!");
  const mero::Text passkey("1011001110");
  write_file(scratch.file("phrase"), passphrase.str() + "\n");
  write_file(scratch.file("key"), passkey.str() + "\n");
  const std::vector<std::string> tr = {"tr", "a-zA-Z", "n-za-mN-ZA-M"};
  const std::vector<std::string> mero = {MERO_BINARY, "-e", "--passphrase-fd", "3",
                                         "--passkey-fd", "4"};
  const std::vector<std::pair<int, std::string>> secrets = {{3, scratch.file("phrase")},
                                                            {4, scratch.file("key")}};

  std::printf("filter: mero -e (secrets from fds) against tr 'a-zA-Z' 'n-za-mN-ZA-M', "
              "about %zu MB of lines, best of %d, wall-clock seconds\n",
              kInputBytes / 1'000'000, kRounds);
  std::printf("%-9s %-12s | %8s | %8s | %6s | %5s | %5s\n", "line", "into", "tr s", "mero s",
              "ratio", "limit", "<=lim");
  int within = 0;
  int cases = 0;
  bool right = true;
  for (const std::size_t length : kLineLengths) {
    const std::vector<std::string> lines = sample_lines(length);
    write_file(input, repeated(lines));
    for (const Into into : {Into::Null, Into::File, Into::Cat}) {
      double tr_best = 1e9;
      double mero_best = 1e9;
      for (int round = 0; round < kRounds; ++round) {
        tr_best = std::min(tr_best, timed_run(tr, input, into, output));
        mero_best = std::min(mero_best, timed_run(mero, input, into, output, secrets));
      }
      const double ratio = mero_best / tr_best;
      ++cases;
      within += ratio <= kLimit;
      const char* name = into == Into::Null ? "/dev/null" : into == Into::File ? "a file" : "| cat";
      std::printf("%-9s %-12s | %8.3f | %8.3f | %6.2f | %5.1f | %5s\n",
                  (std::to_string(length) + " ch").c_str(), name, tr_best, mero_best, ratio,
                  kLimit, ratio <= kLimit ? "yes" : "NO");
      if (into == Into::File) {
        // Each line is one text: what encode_text gives for it, line by line.
        std::vector<std::string> encoded;
        for (const std::string& line : lines) {
          encoded.push_back(mero::encode_text(mero::Text(line), passphrase, passkey).str());
        }
        if (contents(output) != repeated(encoded)) {
          std::fprintf(stderr, "mero -e wrote other lines than encode_text gives (%zu)\n", length);
          right = false;
        }
      }
    }
  }
  std::printf("filter summary: at or below the limit in %d of %d cases\n", within, cases);
  return right ? 0 : 1;
}
