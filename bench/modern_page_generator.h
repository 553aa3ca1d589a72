// modern_page_generator.h: seeded generator of pages written the way sites are written today, for
// the extended link forms' benchmark corpus.
#ifndef ZOLVANE_BENCH_MODERN_PAGE_GENERATOR_H
#define ZOLVANE_BENCH_MODERN_PAGE_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/page_generator.h"

struct ModernPageRecipe {
  size_t target_bytes = 16384;
  std::string host = "www.example.com";  // the Base URL, a host alone
  std::string alias = "example.com";     // the site's other address
};

// Where URLs sit on the generated pages. A list attribute (srcset, ping) counts each URL in it.
struct ModernPageStats {
  uint64_t bytes = 0;
  uint64_t value_bytes = 0;         // bytes of the URL-valued attribute values, lists whole
  uint64_t values = 0;              // URLs in those values
  uint64_t site_values = 0;         // of them, the site's in any spelling: the extended pass converts these
  uint64_t style_site_values = 0;   // site URLs in url() of style attributes and <style> blocks
  uint64_t decoys = 0;              // site URLs that must stay: in scripts, comments, text, canonical and og: links
};

// Every decoy URL has this path prefix, spelled after an address of the site, and no other URL has it.
constexpr char kDecoyPath[] = "/keep/";

// Share of page bytes the generator aims to put into URL-valued attributes; today's values are
// longer than the first corpus's, and so is the markup around them.
constexpr double kModernValueShare = 0.05;

// Appends one complete page of about recipe.target_bytes to out.
void GenerateModernPage(BenchRng& rng, const ModernPageRecipe& recipe, std::string& out, ModernPageStats& stats);

#endif
