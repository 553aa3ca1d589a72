// generator_test.cpp: the benchmark data is what the benchmarks claim it is: seeded, with the stated
// share of recognised values and site URLs (or, URL-dense, the stated spacing of site URLs), and a
// tree a crawler can walk whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/tree_generator.h"
#include "engine/extended/extended_pass.h"
#include "engine/page_rewriter.h"

namespace {

namespace fs = std::filesystem;

struct ScannedValue {
  std::string text;
  size_t at;              // offset of the value's first byte in the page
  std::string tag;        // lower case: "a", "img", "!--#exec", ...
  std::string attribute;  // the recognised name that ends the text before the value
};

const char* const kNames[] = {"href=", "src=", "usemap=", "cgi=", "codebase=", "action=", "background="};

const char* AttributeBefore(const std::string& behind) {
  for (const char* name : kNames) {
    std::string n = name;
    if (behind.size() >= n.size() && behind.compare(behind.size() - n.size(), n.size(), n) == 0) return name;
  }
  return nullptr;
}

// An independent reading of the pages: double-quoted values of the recognised attribute names
// inside tags, outside comments ("<!--#" opens a directive, which counts as a tag).
std::vector<ScannedValue> ScanValues(const std::string& page) {
  std::vector<ScannedValue> values;
  std::string behind;  // non-blank characters since the tag opened, lower-cased
  std::string tag;
  bool in_tag = false, in_comment = false;
  for (size_t i = 0; i < page.size(); ++i) {
    char c = page[i];
    if (in_comment) {
      if (page.compare(i, 3, "-->") == 0) {
        in_comment = false;
        i += 2;
      }
      continue;
    }
    if (c == '<') {
      if (page.compare(i, 4, "<!--") == 0 && page.compare(i, 5, "<!--#") != 0) {
        in_comment = true;
        i += 3;
        continue;
      }
      in_tag = true;
      behind.clear();
      size_t end = page.find_first_of(" \t\r\n>", i + 1);
      tag = page.substr(i + 1, end - i - 1);
      for (char& t : tag) t = static_cast<char>(std::tolower(static_cast<unsigned char>(t)));
    } else if (c == '>') {
      in_tag = false;
    } else if (in_tag && c == '"') {
      size_t close = page.find('"', i + 1);
      if (close == std::string::npos) break;
      if (const char* name = AttributeBefore(behind)) values.push_back({page.substr(i + 1, close - i - 1), i + 1, tag, name});
      behind.clear();
      i = close;
    } else if (in_tag && !std::isspace(static_cast<unsigned char>(c))) {
      behind += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return values;
}

bool IsSiteUrl(const std::string& value, const std::string& host) {
  return (!value.empty() && value[0] == '/') || value.rfind("http://" + host, 0) == 0;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct ScratchDir {
  fs::path path;
  ScratchDir() {
    path = fs::temp_directory_path() / ("zolvane-bench-test-" + std::to_string(::getpid()));
    fs::remove_all(path);
  }
  ~ScratchDir() { fs::remove_all(path); }
};

TEST(BenchCorpus, SameSeedSameBytesOtherSeedOtherBytes) {
  std::string a, b, c;
  PageStats sa, sb, sc;
  GenerateCorpus(7, 200000, 16384, "www.example.com", a, sa);
  GenerateCorpus(7, 200000, 16384, "www.example.com", b, sb);
  GenerateCorpus(8, 200000, 16384, "www.example.com", c, sc);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_GE(a.size(), 200000u);
  EXPECT_LT(a.size(), 200000u + 2 * 16384u);
}

TEST(BenchCorpus, StatsMatchAnIndependentReadingAndTheStatedShares) {
  const std::string host = "www.example.com";
  std::string corpus;
  PageStats stats;
  GenerateCorpus(3, 1 << 20, 16384, host, corpus, stats);

  std::vector<ScannedValue> values = ScanValues(corpus);
  uint64_t value_bytes = 0, site = 0;
  for (const ScannedValue& v : values) {
    value_bytes += v.text.size();
    if (IsSiteUrl(v.text, host)) ++site;
  }
  EXPECT_EQ(stats.bytes, corpus.size());
  EXPECT_EQ(stats.values, values.size());
  EXPECT_EQ(stats.value_bytes, value_bytes);
  EXPECT_EQ(stats.site_values, site);

  double value_share = static_cast<double>(value_bytes) / static_cast<double>(corpus.size());
  double site_share = static_cast<double>(site) / static_cast<double>(values.size());
  EXPECT_GE(value_share, 0.02);
  EXPECT_LE(value_share, 0.05);
  EXPECT_GT(site_share, 0.25);
  EXPECT_LT(site_share, 0.42);
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The modern corpus holds what its counts say: the extended pass converts exactly its site URLs,
// in every spelling and quoting, and none of the URL-like texts that must stay.
TEST(BenchModernCorpus, SeededAndTheExtendedPassConvertsExactlyItsSiteUrls) {
  const std::string host = "www.example.com", alias = "example.com";
  std::string a, b, c;
  ModernPageStats sa, sb, sc;
  GenerateModernCorpus(7, 1 << 20, 16384, host, alias, a, sa);
  GenerateModernCorpus(7, 1 << 20, 16384, host, alias, b, sb);
  GenerateModernCorpus(8, 1 << 20, 16384, host, alias, c, sc);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(sa.bytes, a.size());
  EXPECT_GE(a.size(), 1u << 20);
  EXPECT_LT(a.size(), (1u << 20) + 2 * 16384u);
  const double value_share = static_cast<double>(sa.value_bytes) / static_cast<double>(a.size());
  const double site_share = static_cast<double>(sa.site_values) / static_cast<double>(sa.values);
  EXPECT_GE(value_share, 0.04);
  EXPECT_LE(value_share, 0.07);
  EXPECT_GT(site_share, 0.25);
  EXPECT_LT(site_share, 0.42);
  EXPECT_GT(sa.style_site_values, 0u);
  // Each URL that must stay names the site once, after its decoy path.
  const std::string decoy = alias + kDecoyPath;
  EXPECT_EQ(Occurrences(a, decoy), sa.decoys);

  LinkForms forms;
  forms.extended = true;
  forms.aliases = {alias};
  const PageContext page{host.c_str(), nullptr, "", "\\meeting\\minutes\\notes\\", "/meeting/minutes/notes/", &forms};
  std::string converted;
  const int64_t urls = RewriteTextExtended(page, a.data(), a.size(), &converted);
  // Every site URL is converted, those in style attributes and <style> included.
  EXPECT_EQ(static_cast<int64_t>(sa.site_values + sa.style_site_values), urls);
  EXPECT_EQ(Occurrences(converted, decoy), sa.decoys);
}

// The URL-dense corpus is as dense as it says, seeded, and the double-quoted pass converts exactly
// its site URLs and leaves every other value as it was.
TEST(BenchDenseCorpus, PromisedDensityAndThePassConvertsExactlyItsSiteUrls) {
  const std::string host = "www.example.com";
  std::string a, b, c;
  PageStats sa, sb, sc;
  GenerateDenseCorpus(7, 1 << 20, 16384, host, a, sa);
  GenerateDenseCorpus(7, 1 << 20, 16384, host, b, sb);
  GenerateDenseCorpus(8, 1 << 20, 16384, host, c, sc);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_GE(a.size(), 1u << 20);
  EXPECT_LT(a.size(), (1u << 20) + 2 * 16384u);

  std::vector<ScannedValue> values = ScanValues(a);
  uint64_t value_bytes = 0, site = 0;
  size_t last_site = 0, longest_gap = 0;
  size_t others = 0;
  for (const ScannedValue& v : values) {
    value_bytes += v.text.size();
    if (!IsSiteUrl(v.text, host)) {
      ++others;
      continue;
    }
    ++site;
    longest_gap = std::max(longest_gap, v.at - last_site);
    last_site = v.at;
  }
  EXPECT_EQ(sa.bytes, a.size());
  EXPECT_EQ(sa.values, values.size());
  EXPECT_EQ(sa.value_bytes, value_bytes);
  EXPECT_EQ(sa.site_values, site);
  ASSERT_GT(site, 0u);
  const double spacing = static_cast<double>(a.size()) / static_cast<double>(site);
  const double value_share = static_cast<double>(value_bytes) / static_cast<double>(a.size());
  EXPECT_GE(spacing, 60.0);
  EXPECT_LE(spacing, 100.0);
  EXPECT_GE(value_share, 0.27);
  EXPECT_LE(value_share, 0.33);
  // Evenly spread, not clumped with long stretches between: no gap beyond a few blocks.
  EXPECT_LE(longest_gap, 400u);
  EXPECT_GT(others, values.size() / 20) << "too few values that must stay for the pass to prove anything";

  ScratchDir scratch;
  fs::create_directories(scratch.path);
  const fs::path file = scratch.path / "dense.html";
  { std::ofstream(file, std::ios::binary) << a; }
  FILE* input = std::fopen(file.string().c_str(), "rb");
  ASSERT_NE(input, nullptr);
  const PageContext page{host.c_str(), nullptr, "", "\\meeting\\minutes\\notes\\", "/meeting/minutes/notes/"};
  std::string converted;
  int64_t urls = 0, bytes = 0;
  EXPECT_EQ(RewritePageToText(page, input, &converted, urls, bytes), kRewriteEndReached);
  std::fclose(input);
  EXPECT_EQ(bytes, static_cast<int64_t>(a.size()));
  EXPECT_EQ(urls, static_cast<int64_t>(sa.site_values));
  // Value for value: each site URL converted, every other value the same bytes as before.
  std::vector<ScannedValue> after = ScanValues(converted);
  ASSERT_EQ(after.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    if (IsSiteUrl(values[i].text, host)) EXPECT_FALSE(IsSiteUrl(after[i].text, host)) << after[i].text;
    else EXPECT_EQ(after[i].text, values[i].text);
  }

  // One page as large as asked, as a huge sitemap is.
  std::string one;
  PageStats single;
  GenerateDenseCorpus(1, 300000, 300000, host, one, single);
  EXPECT_EQ(Occurrences(one, "<!DOCTYPE"), 1u);
  EXPECT_GE(one.size(), 300000u - 400u);
  EXPECT_LE(one.size(), 300000u + 400u);
}

TEST(BenchTree, PlanHasTheAskedShape) {
  struct Case {
    uint32_t pages, directories, depth;
  } cases[] = {{20000, 400, 6}, {200000, 4000, 6}, {7, 7, 6}, {50, 3, 2}};
  for (const Case& c : cases) {
    TreeShape spec;
    spec.pages = c.pages;
    spec.directories = c.directories;
    spec.max_depth = c.depth;
    TreeLayout layout = PlanTree(spec);
    ASSERT_EQ(layout.directories.size(), c.directories);
    uint64_t pages = 0;
    uint32_t deepest = 0;
    std::set<std::string> paths;
    for (const TreeDirectory& dir : layout.directories) {
      EXPECT_GE(dir.pages, 1u);
      pages += dir.pages;
      deepest = std::max(deepest, dir.depth);
      EXPECT_TRUE(paths.insert(dir.path).second) << dir.path;
    }
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(deepest, c.depth);
  }
}

TEST(BenchTree, EveryPageIsReachableFromTheTopAndEverySiteUrlExists) {
  for (bool url_dense : {false, true}) {
    SCOPED_TRACE(url_dense ? "URL-dense pages" : "ordinary pages");
    ScratchDir scratch;
    TreeShape spec;
    spec.url_dense = url_dense;
    spec.pages = 120;
    spec.directories = 15;
    spec.total_bytes = 120 * 4000;
    spec.host = "127.0.0.1:9";
    PageStats stats;
    uint32_t largest = 0;
    ASSERT_EQ(WriteTree(spec, scratch.path.string(), stats, largest), 0);

    std::set<std::string> files, pages;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path)) {
      if (!entry.is_regular_file()) continue;
      std::string name = fs::relative(entry.path(), scratch.path).generic_string();
      files.insert(name);
      if (entry.path().extension() == ".html") pages.insert(name);
    }
    ASSERT_EQ(pages.size(), spec.pages);
    ASSERT_EQ(files.size(), spec.pages + kAssetCount);

    // Walk as a crawler does: it follows the links of <a> tags to pages, and fetches what a page
    // embeds without reading links from it. Every page must be reached, and nothing a page embeds
    // may be a page, or the crawler would never read that page's links.
    auto target_of = [&](const std::string& dir, const std::string& url) -> std::string {
      std::string path = url.substr(0, url.find('#'));
      std::string site = "http://" + spec.host;
      if (path.rfind(site, 0) == 0) path = path.substr(site.size());
      if (path.empty() || path.find(':') != std::string::npos) return "";
      fs::path target = path[0] == '/' ? fs::path(path.substr(1)) : fs::path(dir) / path;
      return target.lexically_normal().generic_string();
    };
    std::set<std::string> seen{"index.html"};
    std::vector<std::string> queue{"index.html"};
    while (!queue.empty()) {
      std::string page = queue.back();
      queue.pop_back();
      std::string dir = page.substr(0, page.rfind('/') + 1);
      for (const ScannedValue& v : ScanValues(ReadFile(scratch.path / page))) {
        std::string target = target_of(dir, v.text);
        bool link = v.tag == "a" && std::string(v.attribute) == "href=";
        if (IsSiteUrl(v.text, spec.host)) {
          EXPECT_TRUE(files.count(target)) << v.text << " in " << page;
        }
        if (!link && v.tag != "form") {
          EXPECT_FALSE(pages.count(target)) << "<" << v.tag << " " << v.attribute << v.text << "> in " << page;
        }
        if (link && pages.count(target) && seen.insert(target).second) queue.push_back(target);
      }
    }
    EXPECT_EQ(seen, pages);

    // A second tree is never written over the first.
    PageStats again;
    EXPECT_EQ(WriteTree(spec, scratch.path.string(), again, largest), 1);
    if (url_dense) {
      EXPECT_LE(static_cast<double>(stats.bytes) / static_cast<double>(stats.site_values), 100.0);
    }
  }
}

}  // namespace
