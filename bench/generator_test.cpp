// generator_test.cpp: the benchmark data is what the benchmarks claim it is: seeded, with the stated
// share of recognised values and site URLs, and a tree a crawler can walk whole.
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

namespace {

namespace fs = std::filesystem;

struct ScannedValue {
  std::string text;
};

bool EndsWithAttribute(const std::string& behind) {
  static const char* const kNames[] = {"href=", "src=", "usemap=", "cgi=", "codebase=", "action=", "background="};
  for (const char* name : kNames) {
    std::string n = name;
    if (behind.size() >= n.size() && behind.compare(behind.size() - n.size(), n.size(), n) == 0) return true;
  }
  return false;
}

// An independent reading of the pages: double-quoted values of the recognised attribute names
// inside tags, outside comments ("<!--#" opens a directive, which counts as a tag).
std::vector<ScannedValue> ScanValues(const std::string& page) {
  std::vector<ScannedValue> values;
  std::string behind;  // non-blank characters since the tag opened, lower-cased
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
    } else if (c == '>') {
      in_tag = false;
    } else if (in_tag && c == '"') {
      size_t close = page.find('"', i + 1);
      if (close == std::string::npos) break;
      if (EndsWithAttribute(behind)) values.push_back({page.substr(i + 1, close - i - 1)});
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

TEST(BenchTree, PlanHasTheAskedShape) {
  struct Case {
    uint32_t pages, directories, depth;
  } cases[] = {{20000, 400, 6}, {200000, 4000, 6}, {7, 7, 6}, {50, 3, 2}};
  for (const Case& c : cases) {
    TreeSpec spec;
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
  ScratchDir scratch;
  TreeSpec spec;
  spec.pages = 120;
  spec.directories = 15;
  spec.total_bytes = 120 * 4000;
  spec.host = "127.0.0.1:9";
  PageStats stats;
  uint32_t largest = 0;
  ASSERT_EQ(WriteTree(spec, scratch.path.string(), stats, largest), 0);

  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), scratch.path).generic_string());
  }
  ASSERT_EQ(files.size(), spec.pages);

  // Follow the relative links from the top index as a crawler would.
  std::set<std::string> seen{"index.html"};
  std::vector<std::string> queue{"index.html"};
  while (!queue.empty()) {
    std::string page = queue.back();
    queue.pop_back();
    std::string text = ReadFile(scratch.path / page);
    std::string dir = page.substr(0, page.rfind('/') + 1);
    for (const ScannedValue& v : ScanValues(text)) {
      const std::string& url = v.text;
      if (url.empty() || url.find(':') != std::string::npos || url[0] == '#' || url[0] == '/') continue;
      fs::path target = (fs::path(dir) / url).lexically_normal();
      std::string name = target.generic_string();
      if (files.count(name) && seen.insert(name).second) queue.push_back(name);
    }
    for (const ScannedValue& v : ScanValues(text)) {
      if (!IsSiteUrl(v.text, spec.host)) continue;
      std::string path = v.text[0] == '/' ? v.text : v.text.substr(std::string("http://").size() + spec.host.size());
      path = path.substr(1, path.find('#') == std::string::npos ? std::string::npos : path.find('#') - 1);
      EXPECT_TRUE(files.count(path)) << v.text << " in " << page;
    }
  }
  EXPECT_EQ(seen, files);

  // A second tree is never written over the first.
  PageStats again;
  EXPECT_EQ(WriteTree(spec, scratch.path.string(), again, largest), 1);
}

}  // namespace
