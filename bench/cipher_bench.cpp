// Times encode_text and decode_text on the longest text a Text holds, next to
// a memcpy of the same bytes (the least any transform of them could cost),
// with Google Benchmark, and prints each as a multiple of the memcpy. The run
// fails when decoding does not give the text back.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cipher/transform.h"
#include "text/text.h"

namespace {

// Symbols of the alphabet with some that pass through, mixed at random.
std::string sample_text() {
  const std::string plain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@";
  const std::string passing = "#\t\"$%&()*+[]^_`{|}~\x80\xE9";
  std::mt19937 random(7);
  std::string text;
  while (text.size() < mero::Text::kMaxLength) {
    const auto pick = random();
    text += pick % 10 == 0 ? passing[pick / 10 % passing.size()] : plain[pick / 10 % plain.size()];
  }
  return text;
}

const std::string kText = sample_text();
const mero::Text kPlain(kText);
const mero::Text kPassphrase("Correct Horse 7 battery, staple!");
const mero::Text kPasskey("1011001110");
const mero::Text kEncoded = mero::encode_text(kPlain, kPassphrase, kPasskey);

void Memcpy(benchmark::State& state) {
  std::vector<char> copy(kText.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), kText.data(), kText.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(Memcpy);

void EncodeText(benchmark::State& state) {
  for (auto _ : state) {
    mero::Text encoded = mero::encode_text(kPlain, kPassphrase, kPasskey);
    benchmark::DoNotOptimize(encoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(EncodeText);

void DecodeText(benchmark::State& state) {
  for (auto _ : state) {
    mero::Text decoded = mero::decode_text(kEncoded, kPassphrase, kPasskey);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(DecodeText);

// The console table without colours (it is read as printed), keeping each
// benchmark's time per iteration.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    const auto found = times_.find(name);
    return found == times_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (mero::decode_text(kEncoded, kPassphrase, kPasskey) != kPlain) {
    std::fprintf(stderr, "cipher_bench: decoding does not give the text back\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double copy = reporter.time("Memcpy");
  if (copy > 0) {
    std::printf("%zu bytes: encode_text %.1fx the time of memcpy, decode_text %.1fx\n",
                kText.size(), reporter.time("EncodeText") / copy,
                reporter.time("DecodeText") / copy);
  }
  return 0;
}
