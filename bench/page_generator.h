// page_generator.h: seeded generator of realistic pages, for the benchmarks' corpus and trees.
#ifndef ZOLVANE_BENCH_PAGE_GENERATOR_H
#define ZOLVANE_BENCH_PAGE_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A small, fixed generator: the same seed gives the same bytes with every compiler and library
// (the standard distributions are not specified exactly enough for that).
struct BenchRng {
  uint64_t state;
};
BenchRng MakeRng(uint64_t seed);
uint64_t NextRandom(BenchRng& rng);
// Uniform in [0, n); n > 0.
uint32_t RandomBelow(BenchRng& rng, uint32_t n);
// True with the given probability (0..1).
bool RandomChance(BenchRng& rng, double probability);

// What one page asks of the generator.
struct PageRecipe {
  size_t target_bytes = 8192;
  // Host of the site, as it follows "http://" in the site's absolute URLs.
  std::string host = "www.example.com";
  // Root-relative paths (beginning with '/') that site URLs may point to; when empty, plausible
  // paths are made up.
  const std::vector<std::string>* site_paths = nullptr;
  // Root-relative paths of files that are not pages, for what a page embeds; when empty, the
  // site paths serve.
  const std::vector<std::string>* asset_paths = nullptr;
  // Page names of the page's own directory for its relative links; when empty, made up.
  const std::vector<std::string>* relative_pages = nullptr;
  // Relative links the page must hold (a walk from the top page reaches every page through them).
  std::vector<std::string> required_links;
  // Queries ("?...") in made-up targets; a tree served to a crawler has none, or each would be
  // fetched as another file.
  bool allow_queries = true;
};

// Counts of what the generator put into recognised, double-quoted attribute values inside tags.
struct PageStats {
  uint64_t bytes = 0;
  uint64_t value_bytes = 0;   // bytes between the quotes of recognised values
  uint64_t values = 0;        // recognised values
  uint64_t site_values = 0;   // of them, URLs of the site (absolute with host, or root-relative)
};

// Appends one complete page (it ends outside any tag or comment) of about spec.target_bytes to out.
void GeneratePage(BenchRng& rng, const PageRecipe& spec, std::string& out, PageStats& stats);

// The parts pages are made of, for the other generators: a word of the pages' vocabulary, count
// words with blanks between them, prose of about n bytes (never a bare '<'), and a made-up
// root-relative path of the site (a folder, a page or an asset, sometimes with a query).
const char* RandomWord(BenchRng& rng);
void AppendRandomWords(BenchRng& rng, std::string& out, int count);
void AppendRandomProse(BenchRng& rng, std::string& out, size_t n, const std::string& eol);
std::string RandomSitePath(BenchRng& rng, bool allow_queries);

// Share of page bytes the generator aims to put into recognised values.
constexpr double kTargetValueShare = 0.035;

#endif
