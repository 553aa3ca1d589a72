// report_bench.cpp: what the link report adds to the pages' passes: a generated site tree of 20,000
// pages read through the double-quoted pass (output to the null device), without the report, and
// with it, its links gathered and the report checked and written at the end. The whole run with
// its file placement is timed by scripts/bench.sh; this shows the report's share on its own.
//
// The tree is the one TreeShape describes (seed 1), written to a temporary folder and removed at
// exit; ZOLVANE_BENCH_TREE names one already written instead.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/tree_generator.h"
#include "engine/page_listing.h"
#include "engine/page_rewriter.h"
#include "job/link_report.h"

namespace {

struct Page {
  std::string path;
  std::string relative_dir;  // as the walk hands it: backslashes, lower case
  std::string tree_dir;      // the folder's own spelling
  std::string below;
  std::string name;
};

std::string tree_root;
bool generated = false;
std::vector<Page> site_pages;

bool PrepareTree() {
  TreeShape shape;
  const char* named = std::getenv("ZOLVANE_BENCH_TREE");
  if (named && *named) {
    tree_root = named;
  } else {
    char name[] = "/tmp/zolvane-report-tree-XXXXXX";
    if (!mkdtemp(name)) return false;
    tree_root = name;
    generated = true;
    PageStats stats;
    uint32_t largest = 0;
    if (WriteTree(shape, tree_root + "/site", stats, largest) != 0) return false;
  }
  for (const TreeDirectory& directory : PlanTree(shape).directories) {
    Page page;
    page.tree_dir = "/" + directory.path;
    page.relative_dir = "\\";
    for (char c : directory.path) page.relative_dir += c == '/' ? '\\' : static_cast<char>(std::tolower(c));
    page.below = page.tree_dir;
    for (uint32_t i = 0; i < directory.pages; ++i) {
      page.name = PageName(i);
      page.path = tree_root + "/site/" + directory.path + page.name;
      site_pages.push_back(page);
    }
  }
  return true;
}

// Every page of the tree through the pass, with the report's listing and gathering when asked.
void BM_PagesWithReport(benchmark::State& state) {
  const bool report = state.range(0) != 0;
  FILE* output = std::fopen("/dev/null", "wb");
  if (!output) {
    state.SkipWithError("cannot open the null device");
    return;
  }
  const std::string web_root = tree_root + "/site/";
  const std::string report_path = tree_root + "/links.csv";
  PageListing listing;
  LinkReport link_report;
  size_t rows = 0;
  for (auto _ : state) {
    if (report) link_report.Start(LinkReportRun{web_root, "www.example.com", "*.html", LinkForms()});
    for (const Page& page : site_pages) {
      FILE* input = std::fopen(page.path.c_str(), "rb");
      if (!input) {
        state.SkipWithError("a page of the tree cannot be opened");
        break;
      }
      PageContext context{"www.example.com", nullptr, web_root.c_str(), page.relative_dir.c_str(),
                          page.tree_dir.c_str()};
      if (report) context.listing = &listing;
      int64_t urls = 0, bytes = 0;
      RewritePage(context, input, output, urls, bytes);
      std::fclose(input);
      if (report) link_report.Page(page.below.c_str(), page.name.c_str(), listing);
    }
    if (report && link_report.Write(report_path, &rows) != 0) state.SkipWithError("the report was not written");
    link_report.Off();
  }
  std::fclose(output);
  state.counters["pages"] = static_cast<double>(site_pages.size());
  state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_PagesWithReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const bool ready = PrepareTree();
  if (ready) benchmark::RunSpecifiedBenchmarks();
  else std::fprintf(stderr, "cannot prepare the tree in %s\n", tree_root.c_str());
  benchmark::Shutdown();
  if (generated) std::filesystem::remove_all(tree_root);
  return ready ? 0 : 1;
}
