// rewrite_bench.cpp: RewritePage's throughput over the generated corpus, beside plain copies of the
// same bytes through the same kind of streams (input from a file, output to the null device).
//
// The corpus is the file named by ZOLVANE_BENCH_CORPUS, or 64 MiB generated here with seed 1.
// The pages are one file: they are well formed, so one pass over all of them does what one pass
// over each would, without the cost of opening files (the whole-run benchmark has that).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/tree_generator.h"
#include "engine/page_rewriter.h"

namespace {

constexpr uint64_t kCorpusBytes = 64ull << 20;
constexpr char kHost[] = "www.example.com";

std::string corpus_path;
std::string generated_path;  // removed at exit when the corpus was made here
int64_t corpus_bytes = 0;

bool PrepareCorpus() {
  const char* named = std::getenv("ZOLVANE_BENCH_CORPUS");
  if (named && *named) {
    corpus_path = named;
  } else {
    std::string corpus;
    PageStats stats;
    GenerateCorpus(1, kCorpusBytes, 16384, kHost, corpus, stats);
    char name[] = "/tmp/zolvane-corpus-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return false;
    FILE* file = fdopen(fd, "wb");
    bool ok = file && std::fwrite(corpus.data(), 1, corpus.size(), file) == corpus.size();
    ok = file && std::fclose(file) == 0 && ok;
    generated_path = corpus_path = name;
    if (!ok) return false;
  }
  FILE* file = std::fopen(corpus_path.c_str(), "rb");
  if (!file) return false;
  std::fseek(file, 0, SEEK_END);
  corpus_bytes = std::ftell(file);
  std::fclose(file);
  return corpus_bytes > 0;
}

// A page in a directory three levels down, against a Base URL without a path: every site URL
// takes the whole conversion with its upward search.
const PageContext kPage{kHost, nullptr, "", "\\meeting\\minutes\\notes\\", "/meeting/minutes/notes/"};

struct Streams {
  FILE* input;
  FILE* output;
};

bool OpenStreams(benchmark::State& state, Streams& streams) {
  streams.input = std::fopen(corpus_path.c_str(), "rb");
  streams.output = std::fopen("/dev/null", "wb");
  if (!streams.input || !streams.output) {
    state.SkipWithError("cannot open the corpus or the null device");
    return false;
  }
  return true;
}

void CloseStreams(benchmark::State& state, Streams& streams) {
  std::fclose(streams.input);
  std::fclose(streams.output);
  state.SetBytesProcessed(state.iterations() * corpus_bytes);
}

// One pass over the whole corpus for each iteration, as the page context chooses it.
void RewriteCorpus(benchmark::State& state, const PageContext& page) {
  Streams streams;
  if (!OpenStreams(state, streams)) return;
  int64_t urls = 0;
  for (auto _ : state) {
    int64_t url_count = 0, byte_count = 0;
    if (RewritePage(page, streams.input, streams.output, url_count, byte_count) != kRewriteEndReached ||
        byte_count != corpus_bytes) {
      state.SkipWithError("the pass did not reach the end of the corpus");
      break;
    }
    urls = url_count;
  }
  state.counters["urls"] = static_cast<double>(urls);
  CloseStreams(state, streams);
}

void BM_RewritePage(benchmark::State& state) { RewriteCorpus(state, kPage); }

// The same corpus through the extended pass (read whole, tokenized, written in one piece).
void BM_RewritePageExtended(benchmark::State& state) {
  LinkForms forms;
  forms.extended = true;
  PageContext page = kPage;
  page.link_forms = &forms;
  RewriteCorpus(state, page);
}

// The floor to compare the pass with: a plain buffered copy in 64 KiB blocks.
void BM_BufferedCopy(benchmark::State& state) {
  Streams streams;
  if (!OpenStreams(state, streams)) return;
  static char block[1 << 16];
  for (auto _ : state) {
    std::rewind(streams.input);
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, streams.input)) > 0) std::fwrite(block, 1, got, streams.output);
    std::fflush(streams.output);
    benchmark::DoNotOptimize(block[0]);
  }
  CloseStreams(state, streams);
}

// The same copy one byte at a time with getc and putc, as the rewriter reads and writes.
void BM_PerByteCopy(benchmark::State& state) {
  Streams streams;
  if (!OpenStreams(state, streams)) return;
  for (auto _ : state) {
    std::rewind(streams.input);
    int c;
    while ((c = getc(streams.input)) != EOF) putc(c, streams.output);
    std::fflush(streams.output);
  }
  CloseStreams(state, streams);
}

BENCHMARK(BM_RewritePage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RewritePageExtended)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BufferedCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PerByteCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!PrepareCorpus()) {
    std::fprintf(stderr, "cannot prepare the corpus %s\n", corpus_path.c_str());
    if (!generated_path.empty()) std::remove(generated_path.c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!generated_path.empty()) std::remove(generated_path.c_str());
  return 0;
}
