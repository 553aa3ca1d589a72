// dense_page_generator.h: seeded generator of URL-dense pages, as generated documentation, indexes and
// sitemaps are: long lists of links and tables of contents, a site URL every 60 to 100 bytes.
#ifndef ZOLVANE_BENCH_DENSE_PAGE_GENERATOR_H
#define ZOLVANE_BENCH_DENSE_PAGE_GENERATOR_H

#include <string>

#include "bench/page_generator.h"

// Mean bytes from one site URL to the next that the generator aims at.
constexpr double kDenseSiteUrlSpacing = 84.0;
// Share of page bytes the generator aims to put into recognised values (site URLs and the
// anchors, relative and foreign links around them).
constexpr double kDenseValueShare = 0.30;

// Appends one complete page of about spec.target_bytes to out, its recognised values in double
// quotes only, counted in stats as GeneratePage counts them. The recipe's site, asset and relative
// paths serve as in GeneratePage; without site paths, short documentation paths are made up.
void GenerateDensePage(BenchRng& rng, const PageRecipe& spec, std::string& out, PageStats& stats);

#endif
