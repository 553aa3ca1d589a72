// page_listing_test.cpp: the links each pass lists for the link report stand where the converted
// text has them, converted or not, and a run without a report gives the same output.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/extended/extended_pass.h"
#include "engine/page_listing.h"
#include "engine/page_rewriter.h"
#include "tests/engine/page_values.h"
#include "tests/engine/rewrite_streams.h"
#include "tests/support/temp_dir.h"

namespace {

struct Listed {
  std::string output;
  std::vector<std::string> links;
  std::vector<uint32_t> lines;
};

// The line of text on which offset stands: one more than the line ends before it (LF, CR LF, or
// CR alone).
uint32_t LineAt(const std::string& text, size_t offset) {
  uint32_t line = 1;
  for (size_t i = 0; i < offset; ++i)
    line += text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'));
  return line;
}

// Each listed value stands in the output in the listing's order, on the line the listing gives.
void ExpectValuesInOutput(const Listed& listed) {
  size_t from = 0;
  for (size_t i = 0; i < listed.links.size(); ++i) {
    const size_t at = listed.output.find(listed.links[i], from);
    ASSERT_NE(std::string::npos, at) << listed.links[i];
    EXPECT_EQ(LineAt(listed.output, at), listed.lines[i]) << listed.links[i];
    from = at + listed.links[i].size();
  }
}

// The page through RewritePage with a listing, and the output of the same run without one.
Listed RunPass(const std::string& page, const PageValues& values, std::string* output_without) {
  TempDir dir;
  PageListing listing;
  Listed result;
  for (bool with_listing : {false, true}) {
    PageContext context = values.Context();
    if (with_listing) context.listing = &listing;
    FILE* input = OpenPage(dir, page);
    FILE* output = OpenOutput(dir);
    int64_t urls = 0, bytes = 0;
    EXPECT_EQ(kRewriteEndReached, RewritePage(context, input, output, urls, bytes));
    (with_listing ? result.output : *output_without) = ReadBack(output);
    fclose(input);
    fclose(output);
  }
  for (const ListedValue& value : listing.values()) {
    result.links.emplace_back(listing.TextOf(value));
    result.lines.push_back(value.line);
  }
  return result;
}

using Links = std::vector<std::string>;

struct Case {
  const char* name;
  std::string page;
  bool extended;
  Links links;
};

}  // namespace

TEST(PageListing, ValuesStandWhereTheOutputHasThem) {
  const std::string long_value = "http://www.example.com/" + std::string(1100, 'a') + ".htm";
  // A value that straddles the pass's block edge, and a converted one after it.
  const std::string straddling = std::string(kRewriteBlockSize - 10, ' ') + "<a href=\"http://www.example.com/edge.htm\">" +
                                 "<img src=\"/x/y.png\">";
  const Case cases[] = {
      {"double-quoted seven, converted and not",
       "<a href=\"http://www.example.com/a.htm\">x</a>\n<img src=\"pic.png\" alt=\"http://www.example.com/\">"
       "<a href=\"mailto:me@example.com\">",
       false,
       {"a.htm", "pic.png", "mailto:me@example.com"}},
      {"single quotes are not the double-quoted pass's", "<a href='/a.htm'><a href=\"/b.htm\">", false, {"b.htm"}},
      {"a value too long stays as read, and is listed whole", "<a href=\"" + long_value + "\">", false, {long_value}},
      {"across the block edge", straddling, false, {"edge.htm", "x/y.png"}},
      {"a value never closed is no link", "<a href=\"/open.htm", false, {}},
      {"extended: every quoting, srcset and CSS",
       "<img src=/a.png srcset=\"/b.png 1x, http://www.example.com/c.png 2x\">"
       "<div style=\"background: url('/d.png')\"></div><p title=\"/not-a-link\">",
       true,
       {"a.png", "b.png", "c.png", "d.png"}},
      {"extended: canonical stays absolute and unlisted",
       "<link rel=canonical href=\"http://www.example.com/a.htm\"><a href=\"http://other.org/\">", true,
       {"http://other.org/"}},
  };
  LinkForms forms;
  forms.extended = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageValues values;
    values.link_forms = c.extended ? &forms : nullptr;
    std::string output_without;
    const Listed listed = RunPass(c.page, values, &output_without);
    EXPECT_EQ(output_without, listed.output);
    EXPECT_EQ(c.links, listed.links);
    ExpectValuesInOutput(listed);
  }
}

// A page read again (a base after a converted link) lists its links once, as the second reading
// has them.
TEST(PageListing, PageReadAgainListsOnce) {
  LinkForms forms;
  forms.extended = true;
  PageValues values;
  values.link_forms = &forms;
  values.relative_dir = values.tree_dir = "\\sub\\";
  const std::string page = "<a href=\"/a.htm\"><base href=\"/other/\"><img src=\"/b.png\">";
  PageListing listing;
  PageContext context = values.Context();
  context.listing = &listing;
  std::string output;
  RewriteTextExtended(context, page.data(), page.size(), &output);
  Links links;
  for (const ListedValue& value : listing.values()) links.emplace_back(listing.TextOf(value));
  EXPECT_EQ((Links{"../a.htm", "../other/", "../b.png"}), links);
}

// A page of megabytes with a few links: the listing holds their texts, not the page's, in both
// passes, whether the extended pass reads the page whole or through its window.
TEST(PageListing, HoldsItsValuesNotThePage) {
  std::string page = "<a href=\"http://www.example.com/a.htm\">\n";
  for (int i = 0; i < 3000; ++i) page += std::string(1000, 'x') + "\r\n";
  page += "<b id=end><img src=\"/x/y.png\">";
  LinkForms forms;
  forms.extended = true;
  for (const size_t window : {size_t{0}, size_t{64} << 10}) {
    for (const bool extended : {false, true}) {
      SCOPED_TRACE(std::string(extended ? "extended" : "classic") + (window ? ", windowed" : ""));
      RewriteSetExtendedWindow(window);
      PageValues values;
      values.link_forms = extended ? &forms : nullptr;
      std::string output_without;
      TempDir dir;
      PageListing listing;
      PageContext context = values.Context();
      context.listing = &listing;
      FILE* input = OpenPage(dir, page);
      FILE* output = OpenOutput(dir);
      int64_t urls = 0, bytes = 0;
      EXPECT_EQ(kRewriteEndReached, RewritePage(context, input, output, urls, bytes));
      fclose(input);
      fclose(output);
      ASSERT_EQ(2u, listing.values().size());
      EXPECT_EQ("a.htm", listing.TextOf(listing.values()[0]));
      EXPECT_EQ("x/y.png", listing.TextOf(listing.values()[1]));
      EXPECT_EQ(3002u, listing.values()[1].line);
      EXPECT_EQ((std::set<std::string>{"end"}), listing.anchors());
      EXPECT_LT(listing.Room(), size_t{64} << 10);
    }
  }
  RewriteSetExtendedWindow(0);
}
