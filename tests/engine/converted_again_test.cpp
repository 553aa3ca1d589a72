// converted_again_test.cpp: a page converted once and then again with the same settings comes out
// of the second pass as it went in, nothing counted: every converted link is one no pass takes
// for a URL of the site. Both passes, every search width, and a long page passed in segments.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/page_rewriter.h"
#include "engine/pass_helpers.h"
#include "tests/engine/page_values.h"
#include "tests/engine/random_pages.h"
#include "tests/engine/rewrite_streams.h"
#include "tests/support/temp_dir.h"

namespace {

// Values that test what a value becomes: links to a host in a browser's spellings, results that
// would begin with a separator, '?' or '#' or hold a ':' in their first segment, empty ones, and
// references that a result could begin with.
const char* const kValues[] = {
    "/docs/a.html", "/", "/docs/", "/docs", "/docs//x.html", "/docs/\\x.html", "//www.example.com/docs/x/",
    "//www.example.com", "//WWW.Example.com:443/docs/", "//cdn.other.net/x.js", "/\\cdn.other.net/x.js",
    "/\\www.example.com/docs/a.html", "/&#47;www.example.com/docs/", "/&#47;cdn.other.net/", "/&sol;cdn.other.net/",
    "/&#9;/cdn.other.net/", "/\n/www.example.com/", "\\\\www.example.com/img/", "http:/\\www.example.com/docs/",
    "/wiki/Category:Maps", "http://www.example.com/wiki/File:Map.png", "https://example.com/wiki/File:Map.png",
    "/docs/?x=1", "/docs/#top", "/?x=1", "/#top", "http://www.example.com/", "http://www.example.com",
    "https://www.example.com//x", "/docs/&#47;&#47;www.example.com/x", "/docs/&#35;top", "/wiki/Category&#58;Maps",
    "/docs/\t/x", "/img/x.gif", "/docs/sub/b.html?q=/a/b#f", "http:/docs/x.html", "a.html", "#top", "",
};

// A page of links in the double-quoted form and, for the extended pass, in its other forms, around
// the pieces of the random pages that move the pass's states.
std::string LinkPage(std::mt19937& random) {
  std::string page;
  const int links = 1 + static_cast<int>(random() % 30);
  for (int i = 0; i < links; ++i) {
    const std::string value = kValues[random() % (sizeof kValues / sizeof kValues[0])];
    switch (random() % 7) {
      case 0: page += "<a href=\"" + value + "\">"; break;
      case 1: page += "<img src='" + value + "'>"; break;
      case 2: page += "<img srcset=\"" + value + " 1x, " + value + " 2x\">"; break;
      case 3: page += "<p style=\"background:url(" + value + ")\">"; break;
      case 4: page += "<form action=\"" + value + "\">"; break;
      case 5: page += "<!--#exec cgi=\"" + value + "\" -->"; break;
      default: page += RandomPage(random, 1 + random() % 200); break;
    }
    if (random() % 5 == 0) page += "\r\ntext ";
  }
  return page;
}

struct Pass {
  std::string output;
  int64_t urls = 0;
};

class ConvertedAgain : public ::testing::Test {
 protected:
  void TearDown() override {
    RewriteLimitSearch(0);
    RewriteSetSegments(size_t{2} << 20, size_t{256} << 10);
  }

  Pass Convert(const PageContext& context, const std::string& page) {
    Pass pass;
    FILE* input = OpenPage(dir_, page);
    EXPECT_TRUE(input);
    if (!input) return pass;
    int64_t bytes = 0;
    EXPECT_EQ(kRewriteEndReached, RewritePageToText(context, input, &pass.output, pass.urls, bytes));
    fclose(input);
    return pass;
  }

  // Converted once, then the result again: the second pass changes and counts nothing.
  void ExpectSecondPassIdle(const PageContext& context, const std::string& page) {
    const Pass first = Convert(context, page);
    const Pass second = Convert(context, first.output);
    ASSERT_EQ(0, second.urls) << "converted again:\n" << first.output;
    ASSERT_EQ(first.output, second.output);
  }

  TempDir dir_;
};

TEST_F(ConvertedAgain, RandomPagesInBothPassesConvertNothingTheSecondTime) {
  LinkForms extended;
  extended.extended = true;
  extended.aliases = {"example.com"};
  const char* const dirs[] = {"\\", "\\docs\\", "\\docs\\sub\\", "\\wiki\\", "\\img\\"};
  const char* const base_urls[] = {"www.example.com", "www.example.com/docs"};
  std::mt19937 random(23u);
  for (int round = 0; round < 300; ++round) {
    PageValues values;
    values.base_url = base_urls[random() % 2];
    values.relative_dir = values.tree_dir = dirs[random() % (sizeof dirs / sizeof dirs[0])];
    const bool with_extension = round % 2 == 1;
    values.link_forms = with_extension ? &extended : nullptr;
    std::string page = LinkPage(random);
    // A base in the site for some extended pages: its links are converted against it.
    if (with_extension && random() % 4 == 0) page = "<base href=\"/docs/x.html\">" + page;
    SCOPED_TRACE(std::string(with_extension ? "extended" : "double-quoted") + " pass, page in " +
                 values.relative_dir + ", Base URL " + values.base_url + ":\n" + page);
    for (int widest : {32, 16, 1}) {
      RewriteLimitSearch(widest);
      ExpectSecondPassIdle(values.Context(), page);
      if (HasFatalFailure()) return;
    }
  }
}

// A long page of the double-quoted pass, passed in segments on threads to spare.
TEST_F(ConvertedAgain, LongPageInSegmentsConvertsNothingTheSecondTime) {
  PassHelpers spare(3);
  RewriteSetSegments(kRewriteBlockSize, 5000);
  std::mt19937 random(29u);
  std::string page;
  while (page.size() < 3 * kRewriteBlockSize) page += LinkPage(random);
  PageValues values;
  values.relative_dir = values.tree_dir = "\\docs\\";
  PageContext context = values.Context();
  context.pass_helpers = &spare;
  ExpectSecondPassIdle(context, page);
  EXPECT_EQ(3, spare.Take(4));  // every helper given back
}

}  // namespace
