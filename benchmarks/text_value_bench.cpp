// TextValue (the software extended real) against the C library's strtold and, on x86, against
// the same conversion computed with the x87's long double arithmetic, on the same command tails:
// everyday arguments and the edge cases (long mantissas, extreme exponents, radix prefixes).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "text/text_value.h"
#ifdef DUNROVIK_X87_REFERENCE
#include "text/x87_text_value.h"
#endif

namespace dunrovik {
namespace {

// Order matters: the single-tail benchmarks select an entry by index, so index 3 is "/P", and
// inserting a tail renumbers those after it. Keep this list above the registrations, which read
// its size during static initialisation.
const std::vector<std::string> kTails = {
    "",
    "250",
    "250 /P",
    "/P",
    " 12 ",
    "2147483647",
    "12abc",
    "0.5",
    "1e3",
    "-0",
    "&H10",
    "&HFFFF&",
    "3.14159265358979323846",
    "2.5000000000000000001",
    "1000000000000000000000",
    "1e4931",
    "1e-4914",
    "0.000000000000000000000000000000000000001",
};

void BM_TextValue_AllTails(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& tail : kTails) benchmark::DoNotOptimize(TextValue(tail));
  }
  // Counts one item per tail, 18 per iteration, so the reported rate is conversions per second
  // rather than passes over the list.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTails.size()));
}
BENCHMARK(BM_TextValue_AllTails);

void BM_Strtold_AllTails(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& tail : kTails) {
      // Tails such as "/P" and "&H10" have no prefix strtold accepts, so it returns 0 after very
      // little work; the mixed total includes these early exits.
      benchmark::DoNotOptimize(std::strtold(tail.c_str(), nullptr));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTails.size()));
}
BENCHMARK(BM_Strtold_AllTails);

#ifdef DUNROVIK_X87_REFERENCE
void BM_X87TextValue_AllTails(benchmark::State& state) {
  // Constructed before the timed loop and alive until the function returns, so its setup is not
  // counted in each iteration.
  const X87Control reference;
  for (auto _ : state) {
    for (const std::string& tail : kTails) benchmark::DoNotOptimize(X87TextValue(tail));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTails.size()));
}
BENCHMARK(BM_X87TextValue_AllTails);
#endif

void BM_TextValue(benchmark::State& state) {
  // The index is unchecked; the registered range keeps it within 0 to 17.
  const std::string& tail = kTails[static_cast<std::size_t>(state.range(0))];
  // Quotes keep the empty tail and the blanks of " 12 " visible in the report.
  state.SetLabel("\"" + tail + "\"");
  for (auto _ : state) benchmark::DoNotOptimize(TextValue(tail));
}
// DenseRange includes both ends, hence the size minus one.
BENCHMARK(BM_TextValue)->DenseRange(0, static_cast<int>(kTails.size()) - 1);

void BM_Strtold(benchmark::State& state) {
  const std::string& tail = kTails[static_cast<std::size_t>(state.range(0))];
  state.SetLabel("\"" + tail + "\"");
  for (auto _ : state) benchmark::DoNotOptimize(std::strtold(tail.c_str(), nullptr));
}
BENCHMARK(BM_Strtold)->DenseRange(0, static_cast<int>(kTails.size()) - 1);

#ifdef DUNROVIK_X87_REFERENCE
void BM_X87TextValue(benchmark::State& state) {
  const X87Control reference;
  const std::string& tail = kTails[static_cast<std::size_t>(state.range(0))];
  state.SetLabel("\"" + tail + "\"");
  for (auto _ : state) benchmark::DoNotOptimize(X87TextValue(tail));
}
BENCHMARK(BM_X87TextValue)->DenseRange(0, static_cast<int>(kTails.size()) - 1);
#endif

}  // namespace
}  // namespace dunrovik
