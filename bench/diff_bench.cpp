// diff_bench.cpp: the unified diff of a preview on big pages: a 100 MB page with three changed
// lines (the search must stay linear in the page), and pages whose every line changed (where the
// cost limit keeps it from turning quadratic).
#include <benchmark/benchmark.h>

#include <string>

#include "job/unified_diff.h"

namespace {

std::string Page(int lines, const char* word) {
  std::string text;
  text.reserve(static_cast<size_t>(lines) * 52);
  for (int i = 0; i < lines; ++i) {
    std::string line = "<p><a href=\"" + std::string(word) + std::to_string(i) + ".html\">entry</a></p>";
    line.resize(50, ' ');
    text += line + "\n";
  }
  return text;
}

void BM_DiffFewChangesIn100MB(benchmark::State& state) {
  const int lines = 2000000;  // 51 bytes each: about 100 MB
  const std::string before = Page(lines, "page");
  std::string after = before;
  for (size_t at : {size_t{51} * 10, after.size() / 2 / 51 * 51, after.size() - 51 * 3}) after[at + 3] = 'A';
  for (auto _ : state) {
    std::string out;
    AppendUnifiedDiff(before, after, "big.html", out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(before.size()));
}

void BM_DiffEveryLineChanged(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string before = Page(lines, "http://www.example.com/page");
  const std::string after = Page(lines, "page");
  for (auto _ : state) {
    std::string out;
    AppendUnifiedDiff(before, after, "all.html", out);
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(lines);
}

}  // namespace

BENCHMARK(BM_DiffFewChangesIn100MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiffEveryLineChanged)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_MAIN();
