// Times encode_text and decode_text on the longest text a Text holds, next to
// a memcpy of the same bytes (the least any transform of them could cost) and
// a plain loop that looks every byte up in a 256-entry table (the least a
// transform byte by byte could cost), with Google Benchmark. Prints each
// transform as a multiple of both, against its limit of 2x the table loop.
// The run fails when decoding does not give the text back; the times are
// only printed.

#include <benchmark/benchmark.h>

#include <array>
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

// A transform may take this many times the table loop's time.
constexpr double kTableLoopLimit = 2.0;
// Each benchmark runs this many times; its median counts, being the least
// moved by other work on the machine.
constexpr int kRepetitions = 9;

void Memcpy(benchmark::State& state) {
  std::vector<char> copy(kText.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), kText.data(), kText.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(Memcpy)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// out[i] = table[in[i]], into a buffer made once, with a table that is no
// identity (so that the loop cannot become a copy).
void TableLookup(benchmark::State& state) {
  std::array<unsigned char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<unsigned char>(255 - i);
  std::vector<unsigned char> out(kText.size());
  for (auto _ : state) {
    const auto* in = reinterpret_cast<const unsigned char*>(kText.data());
    for (std::size_t i = 0; i < kText.size(); ++i) out[i] = table[in[i]];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(TableLookup)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void EncodeText(benchmark::State& state) {
  for (auto _ : state) {
    mero::Text encoded = mero::encode_text(kPlain, kPassphrase, kPasskey);
    benchmark::DoNotOptimize(encoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(EncodeText)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void DecodeText(benchmark::State& state) {
  for (auto _ : state) {
    mero::Text decoded = mero::decode_text(kEncoded, kPassphrase, kPasskey);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(DecodeText)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// The console table without colours (it is read as printed), keeping each
// benchmark's median CPU time per iteration over the repetitions.
//
// Debian builds its Google Benchmark library with assertions, and the
// library then warns that timings may be affected. Those assertions run in
// the library, between the batches of iterations; the loops timed here are
// this program's own code, built with its optimization. So the context is
// printed without that warning, and with the note why.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(OO_Tabular) {}
  bool ReportContext(const Context& context) override {
    name_field_width_ = context.name_field_width;
    const benchmark::CPUInfo& cpu = context.cpu_info;
    std::printf("Run on %d CPUs at %.0f MHz", cpu.num_cpus, cpu.cycles_per_second / 1e6);
    if (cpu.load_avg.size() == 3) {
      std::printf(", load average %.2f %.2f %.2f", cpu.load_avg[0], cpu.load_avg[1],
                  cpu.load_avg[2]);
    }
    std::printf("\n(the library's assertions run between the timed batches, not in them)\n");
    return true;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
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
  // The repetitions of all four are interleaved at random, so that other work
  // on the machine weighs on each alike.
  std::vector<char*> args(argv, argv + argc);
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleaving.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double copy = reporter.time("Memcpy");
  const double lookup = reporter.time("TableLookup");
  if (copy <= 0 || lookup <= 0) return 0;
  std::printf("\n%zu bytes, median CPU time\n%-16s %10s %10s %12s %7s %s\n", kText.size(), "",
              "ns", "x memcpy", "x table loop", "limit", "at or below the limit");
  for (const char* name : {"EncodeText", "DecodeText"}) {
    const double time = reporter.time(name);
    std::printf("%-16s %10.0f %10.1f %12.2f %7.1f %s\n", name, time, time / copy, time / lookup,
                kTableLoopLimit, time / lookup <= kTableLoopLimit ? "yes" : "NO");
  }
  return 0;
}
