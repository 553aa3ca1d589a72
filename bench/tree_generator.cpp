// tree_generator.cpp: directory layouts of generated sites, their pages written to disk, and the
// single-file corpora the rewriter is measured on.
#include "bench/tree_generator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Page sizes spread evenly over 0.2 to 1.8 times the mean.
size_t PageSize(BenchRng& rng, size_t mean) {
  // Both ends are reachable: a mean of 10000 gives 2000 at 200 permille and 18000 at 1800.
  uint32_t permille = 200 + RandomBelow(rng, 1601);
  return mean * permille / 1000;
}

std::string DirectoryName(uint32_t index) {
  char name[16];
  // Four digits is a minimum width, so index 7 gives s0007 and index 12345 gives s12345. Even a
  // ten-digit index fits the buffer.
  std::snprintf(name, sizeof name, "s%04u", index);
  return name;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands on the left of && so that the file is closed even after a short write. Its
  // result counts because buffered bytes may only reach the disk, and fail there, at the close.
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

std::string AssetName(uint32_t index) {
  char name[24];
  // Every fifth asset is a script: 4, 9, 14 and so on, the first being a004.js. The rest are
  // images.
  std::snprintf(name, sizeof name, index % 5 == 4 ? "a%03u.js" : "a%03u.gif", index);
  return name;
}

std::string PageName(uint32_t index) {
  if (index == 0) return "index.html";
  char name[24];
  std::snprintf(name, sizeof name, "p%04u.html", index);
  return name;
}

TreeLayout PlanTree(const TreeShape& spec) {
  // The layout draws from a seed of its own: seed 1 becomes 7920 here, while WriteTree seeds the
  // page contents with 1 itself.
  BenchRng rng = MakeRng(spec.seed * 7919 + 1);
  TreeLayout layout;
  std::vector<TreeDirectory>& dirs = layout.directories;
  dirs.push_back(TreeDirectory{"", 0, 0, 0, {}});
  std::vector<uint32_t> open_parents{0};  // directories that may still get children
  for (uint32_t i = 1; i < spec.directories; ++i) {
    // The first ones form a chain down to the deepest level, so that level is always reached.
    uint32_t parent = i <= spec.max_depth ? i - 1 : open_parents[RandomBelow(rng, static_cast<uint32_t>(open_parents.size()))];
    // The path and depth are copied out of the parent before the push_back below, which may move
    // the elements of dirs. A child of "s0001/" with index 9 gets "s0001/s0009/".
    TreeDirectory dir{dirs[parent].path + DirectoryName(i) + "/", dirs[parent].depth + 1, parent, 0, {}};
    dirs[parent].children.push_back(i);
    // A directory at max_depth never becomes a candidate, which bounds the random choice above.
    // The top directory is in the list from the start, so the list is never empty.
    if (dir.depth < spec.max_depth) open_parents.push_back(i);
    dirs.push_back(dir);
  }
  // One index page each, the rest spread by weights of 0.5 to 1.5.
  std::vector<uint32_t> weights(dirs.size());
  uint64_t weight_sum = 0;
  for (uint32_t& w : weights) weight_sum += (w = 500 + RandomBelow(rng, 1001));
  // Unsigned, so it would wrap with fewer pages than directories; WriteTree refuses such a shape
  // before calling.
  uint32_t rest = spec.pages - spec.directories;
  uint32_t given = 0;
  for (size_t i = 0; i < dirs.size(); ++i) {
    // The product is taken in 64 bits, since a weight of up to 1500 can push it past 32. The
    // division rounds down: 10 spare pages over weights 500, 1000 and 1500 give 1, 3 and 5,
    // leaving one over.
    uint32_t share = static_cast<uint32_t>(uint64_t{rest} * weights[i] / weight_sum);
    dirs[i].pages = 1 + share;
    given += share;
  }
  // Hands out what rounding lost, one page per directory from the top on. In the example above the
  // first directory gets the tenth page, so the totals add up to spec.pages exactly.
  for (size_t i = 0; given < rest; i = (i + 1) % dirs.size(), ++given) dirs[i].pages += 1;
  return layout;
}

int WriteTree(const TreeShape& spec, const std::string& root, PageStats& stats, uint32_t& largest_directory) {
  if (spec.directories < spec.max_depth + 1 || spec.pages < spec.directories) {
    std::fprintf(stderr, "a tree of %u pages in %u directories cannot be %u deep\n", spec.pages, spec.directories,
                 spec.max_depth);
    return 1;
  }
  std::error_code error;
  if (std::filesystem::exists(root, error) && !std::filesystem::is_empty(root, error)) {
    std::fprintf(stderr, "%s is not empty; remove it first\n", root.c_str());
    return 1;
  }
  TreeLayout layout = PlanTree(spec);
  // Collected for the whole tree before the first page is generated, so that a page can also link
  // to pages written later. The recipes hold pointers to this list and to asset_paths.
  std::vector<std::string> site_paths;
  for (const TreeDirectory& dir : layout.directories) {
    for (uint32_t p = 0; p < dir.pages; ++p) site_paths.push_back("/" + dir.path + PageName(p));
  }

  // One generator serves the assets first and then the pages, so an added or removed draw changes
  // everything generated after it.
  BenchRng rng = MakeRng(spec.seed);
  // The images and scripts the pages embed: a few small files in the top directory.
  std::error_code made;
  std::filesystem::create_directories(root, made);
  std::vector<std::string> asset_paths;
  for (uint32_t i = 0; i < kAssetCount; ++i) {
    std::string name = AssetName(i);
    std::string bytes = name.size() > 4 && name.compare(name.size() - 3, 3, ".js") == 0 ? "var x = 1;\n" : "GIF89a";
    bytes.append(64 + RandomBelow(rng, 512), static_cast<char>(RandomBelow(rng, 256)));
    if (!WriteWholeFile(root + "/" + name, bytes)) return 1;
    asset_paths.push_back("/" + name);
  }
  const size_t mean = static_cast<size_t>(spec.total_bytes / spec.pages);
  largest_directory = 0;
  std::string page;
  for (const TreeDirectory& dir : layout.directories) {
    std::string dir_path = root + "/" + dir.path;
    std::filesystem::create_directories(dir_path, error);
    if (error) {
      std::fprintf(stderr, "cannot create %s: %s\n", dir_path.c_str(), error.message().c_str());
      return 1;
    }
    if (dir.pages > largest_directory) largest_directory = dir.pages;
    std::vector<std::string> relative_pages;
    for (uint32_t p = 0; p < dir.pages; ++p) relative_pages.push_back(PageName(p));
    for (uint32_t p = 0; p < dir.pages; ++p) {
      // Relative links that let a crawler reach everything from the top index: each page to the
      // next of its directory, each index to its subdirectories and back up.
      PageRecipe spec_page;
      spec_page.target_bytes = PageSize(rng, mean);
      spec_page.host = spec.host;
      spec_page.site_paths = &site_paths;
      spec_page.asset_paths = &asset_paths;
      spec_page.relative_pages = &relative_pages;
      spec_page.allow_queries = false;
      // Page 0 names p0001.html, that one p0002.html, and so on; the last page of a directory has
      // no successor.
      if (p + 1 < dir.pages) spec_page.required_links.push_back(PageName(p + 1));
      if (p == 0) {
        for (uint32_t child : dir.children) {
          // Cutting off this directory's own path makes the link relative: from "s0001/", the
          // child "s0001/s0009/" becomes "s0009/index.html".
          spec_page.required_links.push_back(layout.directories[child].path.substr(dir.path.size()) + "index.html");
        }
        if (dir.depth > 0) spec_page.required_links.push_back("../index.html");
      }
      // The buffer is reused from page to page and the generators append to it, so without this
      // each file would also contain the pages before it.
      page.clear();
      if (spec.url_dense) GenerateDensePage(rng, spec_page, page, stats);
      else GeneratePage(rng, spec_page, page, stats);
      if (!WriteWholeFile(dir_path + PageName(p), page)) return 1;
    }
  }
  return 0;
}

namespace {

// Pages until out holds total_bytes or more; append_page(rng, size) appends one of about size bytes.
template <typename AppendPage>
void AppendPages(uint64_t seed, uint64_t total_bytes, size_t mean_page_bytes, std::string& out,
                 AppendPage append_page) {
  BenchRng rng = MakeRng(seed);
  // The last page starts below total_bytes and aims at no more than 1.8 times the mean, so two
  // means of headroom normally spare a reallocation.
  out.reserve(static_cast<size_t>(total_bytes) + 2 * mean_page_bytes);
  // Bytes already in out count towards the total. The loop relies on append_page making out longer
  // each time.
  while (out.size() < total_bytes) {
    const size_t size = PageSize(rng, mean_page_bytes);
    append_page(rng, size);
  }
}

}  // namespace

void GenerateCorpus(uint64_t seed, uint64_t total_bytes, size_t mean_page_bytes, const std::string& host,
                    std::string& out, PageStats& stats) {
  AppendPages(seed, total_bytes, mean_page_bytes, out, [&](BenchRng& rng, size_t size) {
    PageRecipe spec;
    spec.target_bytes = size;
    spec.host = host;
    GeneratePage(rng, spec, out, stats);
  });
}

void GenerateModernCorpus(uint64_t seed, uint64_t total_bytes, size_t mean_page_bytes, const std::string& host,
                          const std::string& alias, std::string& out, ModernPageStats& stats) {
  AppendPages(seed, total_bytes, mean_page_bytes, out, [&](BenchRng& rng, size_t size) {
    ModernPageRecipe recipe;
    recipe.target_bytes = size;
    recipe.host = host;
    recipe.alias = alias;
    GenerateModernPage(rng, recipe, out, stats);
  });
}

void GenerateDenseCorpus(uint64_t seed, uint64_t total_bytes, size_t mean_page_bytes, const std::string& host,
                         std::string& out, PageStats& stats) {
  // PageSize is bypassed here because its spread would miss the total: with both at 1000000, a
  // page could aim at anything from 200000 to 1800000 bytes.
  if (mean_page_bytes >= total_bytes) {
    BenchRng rng = MakeRng(seed);
    PageRecipe spec;
    spec.target_bytes = static_cast<size_t>(total_bytes);
    spec.host = host;
    out.reserve(static_cast<size_t>(total_bytes) + 4096);
    GenerateDensePage(rng, spec, out, stats);
    return;
  }
  AppendPages(seed, total_bytes, mean_page_bytes, out, [&](BenchRng& rng, size_t size) {
    PageRecipe spec;
    spec.target_bytes = size;
    spec.host = host;
    GenerateDensePage(rng, spec, out, stats);
  });
}
