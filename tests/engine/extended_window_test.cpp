// extended_window_test.cpp: a page bigger than the extended pass's window comes out byte for byte
// as the whole-page reading makes it, with the same counts and the same listing, whatever falls
// on the window's edges; a single piece of markup too long for the window fails the page.
#include <errno.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/extended/extended_pass.h"
#include "engine/page_listing.h"
#include "engine/page_rewriter.h"
#include "engine/placement_errors.h"
#include "tests/engine/page_values.h"
#include "tests/engine/rewrite_streams.h"
#include "tests/support/temp_dir.h"

namespace {

// Whole pieces of markup, each much shorter than half the smallest window below, so that every one
// of them is read where the whole-page reading reads it. A <noscript>'s text is read as markup,
// but a <base> in it is no base, however far its end tag is.
std::vector<std::string> Pieces() {
  const std::string long_text(1500, 'x');
  return {
      "<a href=\"/docs/a.html\">a</a>\n",
      "<img src='/img/x.gif' srcset=\"/a.jpg 1x, https://www.example.com/docs/b.jpg 2x\">",
      "<a href=//example.com/docs/c.html title=x>",
      "<link rel=stylesheet href=\"/css/site.css\"><meta http-equiv=refresh content='0;url=/docs/r.html'>",
      "<!-- <a href=\"/docs/hidden.html\"> -->",
      "<!--#include virtual=\"/docs/inc.html\" -->",
      "<script>var s = \"<a href='/docs/s.html'>\"; <!-- <script> </script> --> </script>",
      "<script src=\"/js/x.js\"></script>",
      "<style>body { background: url(/img/bg.png) }</style>",
      "<svg><title><a href=\"/docs/t.html\"></title><a href=\"/docs/in-svg.html\"/>"
      "<style>x{background:url(/img/s.png)}</style><foreignObject><div><a href='/docs/fo.html'></div>"
      "</foreignObject></svg>",
      "<math><mi><a href=/docs/m.html></mi><annotation-xml encoding=text/html><a href=/docs/ax.html>"
      "</annotation-xml></math>",
      "<textarea><a href=\"/docs/no.html\"></textarea>",
      "<noscript><base href=\"/other/\"><a href=\"/docs/ns.html\"></noscript>",
      "<noscript>" + long_text + long_text + "<base href=/other/><a href=/docs/ns2.html>" + "</noscript>",
      "<template><base href=\"/elsewhere/\"><a href=/docs/tp.html></template>",
      "<table><tr><td><div>",
      "</div></td></tr></table>",
      "<a title=\"" + long_text + "\" href=\"/docs/long.html\">",
      "<!--" + long_text + "-->",
      "<script>" + long_text + "</script>",
      "<p>" + long_text + "</p>\r\n",
      "<? processing ?><!doctype html><![CDATA[ x ]]>",
      "a < b and <3\n",
  };
}

// Where the page's <base href> goes: nowhere, before any link, or after converted links (which
// has the whole-page reading read the page again).
enum BasePlace { kNoBase, kBaseFirst, kBaseLater };

std::string GeneratedPage(std::mt19937& random, size_t size, BasePlace base, bool plaintext_at_end) {
  const std::vector<std::string> pieces = Pieces();
  std::string page;
  if (base == kBaseFirst) page += "<head><base href=\"/docs/sub/\">";
  bool base_placed = base != kBaseLater;
  while (page.size() < size) {
    if (!base_placed && page.size() > size / 3) {
      page += "<base href='/docs/sub/'>";
      base_placed = true;
    }
    page += pieces[random() % pieces.size()];
    page += std::string(random() % 300, "ab \n"[random() % 4]);
  }
  if (plaintext_at_end) page += "<plaintext>" + std::string(9000, 'p') + "<a href=\"/docs/pt.html\">";
  return page;
}

class ExtendedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    forms_.extended = true;
    forms_.aliases = {"example.com"};
    page_.relative_dir = page_.tree_dir = "\\docs\\";
    page_.link_forms = &forms_;
  }
  void TearDown() override { RewriteSetExtendedWindow(0); }

  // The whole-page reading's text, count and listing.
  struct Reading {
    std::string text;
    int64_t urls;
    std::vector<std::string> listed;
  };
  static std::vector<std::string> Listed(const PageListing& listing) {
    std::vector<std::string> listed;
    for (const ListedValue& value : listing.values())
      listed.push_back(std::string(listing.TextOf(value)) + "@" + std::to_string(value.line));
    return listed;
  }
  Reading Whole(const std::string& page) {
    PageListing listing;
    PageContext context = page_.Context();
    context.listing = &listing;
    Reading reading;
    reading.urls = RewriteTextExtended(context, page.data(), page.size(), &reading.text);
    reading.listed = Listed(listing);
    return reading;
  }

  LinkForms forms_;
  PageValues page_;
};

// Pages of ten and more windows, with links, comments, scripts, SVG, MathML, bases and long tags
// falling on the windows' edges: the file written as the window moves, the text made in memory
// and the link report's listing are all the whole-page reading's.
TEST_F(ExtendedWindow, SameAsWholePage) {
  std::mt19937 random(23);
  const size_t windows[] = {4096, 4099, 6000};
  int converted_pages = 0;
  for (int round = 0; round < 36; ++round) {
    const BasePlace base = static_cast<BasePlace>(round % 3);
    const std::string page = GeneratedPage(random, 40000 + random() % 20000, base, round % 4 == 3);
    const Reading whole = Whole(page);
    if (whole.urls > 0) ++converted_pages;
    for (size_t window : windows) {
      RewriteSetExtendedWindow(window);
      const std::string what = "round " + std::to_string(round) + ", window " + std::to_string(window);
      TempDir dir;
      FILE* input = OpenPage(dir, page);
      FILE* output = OpenOutput(dir);
      int64_t urls = 0;
      int64_t bytes = 0;
      // A copy of the converted text kept beside the file is the whole text, or says it is not.
      // The listing takes the text as it goes to the file.
      OutputCopy copy;
      PageListing streamed;
      PageContext copying = page_.Context();
      copying.output_copy = &copy;
      copying.listing = &streamed;
      ASSERT_EQ(kRewriteEndReached, RewritePage(copying, input, output, urls, bytes)) << what;
      EXPECT_EQ(whole.text, ReadBack(output)) << what;
      EXPECT_EQ(whole.listed, Listed(streamed)) << what;
      EXPECT_TRUE(!copy.whole || copy.text == whole.text) << what;
      EXPECT_EQ(whole.urls, urls) << what;
      EXPECT_EQ(static_cast<int64_t>(page.size()), bytes) << what;
      fclose(output);

      PageListing listing;
      PageContext context = page_.Context();
      context.listing = &listing;
      std::string text;
      urls = 0;
      ASSERT_EQ(kRewriteEndReached, RewritePageToText(context, input, &text, urls, bytes)) << what;
      EXPECT_EQ(whole.text, text) << what;
      EXPECT_EQ(whole.urls, urls) << what;
      EXPECT_EQ(whole.listed, Listed(listing)) << what;
      fclose(input);
    }
  }
  EXPECT_GT(converted_pages, 30);  // the pages do hold links of the site
}

// A <base> after a converted link, its name in any case, wherever the end of a piece the page is
// searched in for it cuts it (a window this small is the size of those pieces): the page has its
// base found before it converts, as the whole-page reading does. Without the base the links would
// go another way, so a base missed shows.
TEST_F(ExtendedWindow, BaseCutByTheWindowsEnd) {
  constexpr size_t kWindow = 4096;
  RewriteSetExtendedWindow(kWindow);
  const std::string head = "<a href=\"/docs/first.html\">\n";
  for (const char* base : {"<base href=/docs/sub/>", "<BaSe href=/docs/sub/>"}) {
    // The piece's end falls before the '<', in the name at each of its letters, and after it; and
    // so at the end of a later piece, which keeps the last bytes of the one before.
    for (size_t window_end : {kWindow, 2 * kWindow - 4}) {
      for (size_t cut = 0; cut <= 6; ++cut) {
        std::string page = head + std::string(window_end - cut - head.size(), 'x') + base;
        page += "<a href=\"/docs/after.html\">" + std::string(3 * kWindow, 'y');
        const std::string what = std::string(base) + " cut " + std::to_string(cut) + " at " + std::to_string(window_end);
        const Reading whole = Whole(page);
        ASSERT_NE(std::string::npos, whole.text.find("\"../first.html\"")) << what;  // the base's effect
        TempDir dir;
        FILE* input = OpenPage(dir, page);
        FILE* output = OpenOutput(dir);
        int64_t urls = 0;
        int64_t bytes = 0;
        ASSERT_EQ(kRewriteEndReached, RewritePage(page_.Context(), input, output, urls, bytes)) << what;
        EXPECT_EQ(whole.text, ReadBack(output)) << what;
        EXPECT_EQ(whole.urls, urls) << what;
        fclose(output);
        fclose(input);
      }
    }
  }
}

// A single piece of markup longer than the window (a comment with a server directive, a tag, a
// style sheet) fails the page: it stays as it is, nothing is counted, and the reason says why.
// The same page fits a window of more than twice that length.
TEST_F(ExtendedWindow, MarkupLongerThanWindowFailsThePage) {
  const std::string filler = "<a href=\"/docs/a.html\">" + std::string(3000, 'f') + "\n";
  const std::string long_text(9000, 'x');
  struct Middle {
    std::string text;
    bool closed;  // fits a window of more than twice its length
  };
  const std::vector<Middle> middles = {
      {"<!--#include virtual=\"/docs/i.html\" " + long_text + "-->", true},
      {"<a title=\"" + long_text + "\" href=/docs/b.html>", true},
      {"<style>" + long_text + "</style>", true},
      {"<svg><style>" + long_text + "</style></svg>", true},
  };
  for (const Middle& m : middles) {
    const std::string& middle = m.text;
    std::string page;
    for (int i = 0; i < 6; ++i) page += filler;
    page += middle;
    for (int i = 0; i < 6; ++i) page += filler;
    const Reading whole = Whole(page);
    TempDir dir;
    FILE* input = OpenPage(dir, page);
    FILE* output = OpenOutput(dir);
    RewriteSetExtendedWindow(8192);
    int64_t urls = 7;
    int64_t bytes = 7;
    errno = 0;
    EXPECT_EQ(kRewriteReadFailed, RewritePage(page_.Context(), input, output, urls, bytes)) << middle.substr(0, 12);
    EXPECT_EQ(kErrorMarkupTooLong, errno);
    EXPECT_EQ(7, urls);
    EXPECT_EQ(7, bytes);
    fclose(output);
    if (!m.closed) {
      fclose(input);
      continue;
    }
    RewriteSetExtendedWindow(20480);
    output = OpenOutput(dir);
    urls = 0;
    ASSERT_EQ(kRewriteEndReached, RewritePage(page_.Context(), input, output, urls, bytes)) << middle.substr(0, 12);
    EXPECT_EQ(whole.text, ReadBack(output));
    EXPECT_EQ(whole.urls, urls);
    fclose(output);
    fclose(input);
  }
}

// A comment without a directive, a script and raw text are only looked through for their end,
// however long: ones of several windows, closed in each of their ways with the close on a
// window's edge, or left open to the page's end, come out as the whole page does.
TEST_F(ExtendedWindow, LongCommentsScriptsAndRawTextPassThrough) {
  const std::string links = "<a href=\"/docs/a.html\">" + std::string(700, 'f') + "<img src='/img/x.gif'>\n";
  struct Long {
    const char* open;
    const char* close;
  };
  const Long longs[] = {
      {"<!-- <a href=/docs/in.html> ", "-->"},
      {"<!--", "--!>"},
      {"<!--", "--->"},
      {"<!--", "- -->"},
      {"<!--", "--!->"},
      {"<!--", ""},
      {"<script>", "</script>"},
      {"<script>", "</SCRIPT >"},
      {"<script><!-- <script>", "</script>--></script>"},  // the first end tag closes the inner one
      {"<script><!--", "--></script>"},
      {"<script>", ""},
      {"<textarea><a href=/docs/in.html>", "</textarea/>"},
      {"<title>", "</titlex></title>"},
  };
  // The smallest window, and every length over its span, so that the close falls on each byte of
  // a window's edge.
  RewriteSetExtendedWindow(1024);
  TempDir dir;
  for (const Long& piece : longs) {
    for (size_t length = 3000; length < 3000 + 1030; ++length) {
      std::string page;
      for (int i = 0; i < 3; ++i) page += links;
      page += piece.open + std::string(length, piece.open[1] == '!' ? '-' : 's') + piece.close;
      for (int i = 0; i < 3; ++i) page += links;
      const Reading whole = Whole(page);
      FILE* input = OpenPage(dir, page);
      FILE* output = OpenOutput(dir);
      int64_t urls = 0, bytes = 0;
      const std::string what = std::string(piece.open) + "..." + piece.close + " " + std::to_string(length);
      ASSERT_EQ(kRewriteEndReached, RewritePage(page_.Context(), input, output, urls, bytes)) << what;
      ASSERT_EQ(whole.text, ReadBack(output)) << what;
      ASSERT_EQ(whole.urls, urls) << what;
      fclose(output);
      fclose(input);
    }
  }
}

// Through the window the output is written as it is made: a write that fails after part of it,
// or a read that fails on the way, fails the page without a count (the caller removes what was
// written).
TEST_F(ExtendedWindow, FailingStreamsFailThePage) {
  if (!kLimitedStreamsAvailable) GTEST_SKIP() << "no streams of the program's own here";
  std::mt19937 random(5);
  const std::string page = GeneratedPage(random, 30000, kNoBase, false);
  RewriteSetExtendedWindow(4096);
  for (bool buffered : {false, true}) {
    TempDir dir;
    std::string sink;
    FILE* input = OpenPage(dir, page);
    FILE* output = OpenLimitedWriter(&sink, 10000, buffered);
    int64_t urls = 0, bytes = -1;
    EXPECT_EQ(kRewriteWriteFailed, RewritePage(page_.Context(), input, output, urls, bytes)) << buffered;
    EXPECT_EQ(0, urls);
    EXPECT_EQ(-1, bytes);
    fclose(input);
    fclose(output);
  }
  TempDir dir;
  FILE* input = OpenLimitedReader(page, 20000);
  FILE* output = OpenOutput(dir);
  int64_t urls = 0, bytes = -1;
  EXPECT_EQ(kRewriteReadFailed, RewritePage(page_.Context(), input, output, urls, bytes));
  EXPECT_EQ(0, urls);
  EXPECT_EQ(-1, bytes);
  fclose(input);
  fclose(output);
}

}  // namespace
