// tree_generator.h: seeded site trees and corpora of generated pages for the benchmarks.
#ifndef ZOLVANE_BENCH_TREE_GENERATOR_H
#define ZOLVANE_BENCH_TREE_GENERATOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "bench/dense_page_generator.h"
#include "bench/modern_page_generator.h"
#include "bench/page_generator.h"

struct TreeShape {
  uint32_t pages = 20000;        // pages in all, one index.html in every directory among them
  uint32_t directories = 400;    // the top directory included
  uint32_t max_depth = 6;        // levels below the top directory; the deepest is always reached
  uint64_t total_bytes = 200000000;
  uint64_t seed = 1;
  std::string host = "www.example.com";
  bool url_dense = false;        // the pages of dense_page_generator.h rather than the ordinary ones
};

struct TreeDirectory {
  std::string path;  // below the top, with '/' and a trailing '/'; "" for the top itself
  uint32_t depth;
  uint32_t parent;   // index of the parent; the top is its own parent
  uint32_t pages;
  std::vector<uint32_t> children;
};

struct TreeLayout {
  std::vector<TreeDirectory> directories;
};

// Lays the directories and the number of pages in each out; nothing is written. Needs pages >=
// directories >= max_depth + 1.
TreeLayout PlanTree(const TreeShape& spec);
// Files that are not pages, in the top directory: what the pages embed.
constexpr uint32_t kAssetCount = 40;
std::string AssetName(uint32_t index);

// File name of the i-th page of a directory: index.html first, then p0001.html, ...
std::string PageName(uint32_t index);

// Writes the tree below root, which must not exist yet or be empty. 0 on success; 1 with a
// message on stderr otherwise. stats receives the sums of every page.
int WriteTree(const TreeShape& spec, const std::string& root, PageStats& stats, uint32_t& largest_directory);

// Appends pages of about mean_page_bytes each to out until it holds total_bytes or more.
void GenerateCorpus(uint64_t seed, uint64_t total_bytes, size_t mean_page_bytes, const std::string& host,
                    std::string& out, PageStats& stats);
// The same for pages in today's forms, with alias as the site's other address.
void GenerateModernCorpus(uint64_t seed, uint64_t total_bytes, size_t mean_page_bytes, const std::string& host,
                          const std::string& alias, std::string& out, ModernPageStats& stats);
// The same for URL-dense pages; with mean_page_bytes at total_bytes or more, one page of about
// total_bytes.
void GenerateDenseCorpus(uint64_t seed, uint64_t total_bytes, size_t mean_page_bytes, const std::string& host,
                         std::string& out, PageStats& stats);

#endif
