// page_rewriter_test.cpp: which attribute values the pass converts, that every other byte passes
// through, and how read and write failures end it.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "engine/page_rewriter.h"
#include "engine/relative_url.h"
#include "tests/engine/page_values.h"
#include "tests/engine/rewrite_streams.h"

namespace {

struct PassResult {
  RewriteOutcome outcome;
  std::string output;
  int64_t url_count;
  int64_t byte_count;
};

// A page in \docs\ of a site without a path part, as the walk sets it up.
class PageRewriter : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.relative_dir = "\\docs\\";
    page_.tree_dir = page_.relative_dir;
  }

  RewriteOutcome Pass(FILE* input, FILE* output, int64_t& url_count, int64_t& byte_count) {
    return RewritePage(page_.Context(), input, output, url_count, byte_count);
  }

  PassResult Run(const std::string& page) {
    FILE* input = OpenPage(dir_, page);
    FILE* output = OpenOutput(dir_);
    EXPECT_TRUE(input && output);
    PassResult result{kRewriteEndReached, "", 0, -1};
    result.outcome = Pass(input, output, result.url_count, result.byte_count);
    result.output = ReadBack(output);
    fclose(input);
    fclose(output);
    return result;
  }

  PageValues page_;
  TempDir dir_;
};

TEST_F(PageRewriter, WorkedExample) {
  const std::string page =
      "<a HREF = \"/docs/a.html\">A</a>\r\n"
      "<img src='/x.gif'>\r\n"
      "<body background=\"/img/bg.gif\">\r\n"
      "<!-- <a href=\"/old.html\">old</a> -->\r\n"
      "<!--#exec cgi=\"/cgi-bin/count\" -->\r\n"
      "<p>href=\"/text.html\"</p>\r\n";
  const std::string expected =
      "<a HREF = \"a.html\">A</a>\r\n"
      "<img src='/x.gif'>\r\n"
      "<body background=\"../img/bg.gif\">\r\n"
      "<!-- <a href=\"/old.html\">old</a> -->\r\n"
      "<!--#exec cgi=\"../cgi-bin/count\" -->\r\n"
      "<p>href=\"/text.html\"</p>\r\n";
  PassResult got = Run(page);
  EXPECT_EQ(kRewriteEndReached, got.outcome);
  EXPECT_EQ(expected, got.output);
  EXPECT_EQ(3, got.url_count);
  EXPECT_EQ(static_cast<int64_t>(page.size()), got.byte_count);
}

TEST_F(PageRewriter, WhichValuesAreConverted) {
  struct Case {
    const char* what;
    std::string page;
    std::string expected;
    int64_t url_count;
  };
  const std::string long_tail(1100, 'x');
  const std::string fits_tail(1017, 'y');  // "/docs/" and these make 1023 characters
  const std::vector<Case> cases = {
      {"empty page", "", "", 0},
      {"first bytes of the page", "<a href=\"/docs/a.html\">", "<a href=\"a.html\">", 1},
      {"the start of the look-behind fakes nothing", "<g=\"/docs/a.html\">", "<g=\"/docs/a.html\">", 0},
      {"blanks and line breaks around '='", "<a\r\nhref \t\r\n=\n \"/docs/a.html\">",
       "<a\r\nhref \t\r\n=\n \"a.html\">", 1},
      {"letter case of the name", "<a Href=\"/docs/a.html\"><img SRC=\"/docs/i.gif\">",
       "<a Href=\"a.html\"><img SRC=\"i.gif\">", 2},
      {"names ending in a pattern", "<img lowsrc=\"/docs/l.gif\" datasrc=\"/docs/d\">",
       "<img lowsrc=\"l.gif\" datasrc=\"d\">", 2},
      {"every attribute",
       "<x usemap=\"/m\" codebase=\"/c/\" action=\"/docs/f.cgi\" BACKGROUND=\"/docs/\">",
       "<x usemap=\"../m\" codebase=\"../c/\" action=\"f.cgi\" BACKGROUND=\".\">", 4},
      {"other attributes", "<a title=\"/docs/a.html\" href2=\"/docs/a.html\">",
       "<a title=\"/docs/a.html\" href2=\"/docs/a.html\">", 0},
      {"single quotes and no quotes", "<a href='/docs/a.html'><a href=/docs/a.html>",
       "<a href='/docs/a.html'><a href=/docs/a.html>", 0},
      {"outside any tag", "<p>href=\"/docs/a.html\"</p>", "<p>href=\"/docs/a.html\"</p>", 0},
      {"a stray '<' leaves the text in a tag", "a < b href=\"/docs/a.html\"", "a < b href=\"a.html\"", 1},
      {"inside a comment, then after it", "<!-- <a href=\"/docs/a.html\"> --><a href=\"/docs/b.html\">",
       "<!-- <a href=\"/docs/a.html\"> --><a href=\"b.html\">", 1},
      {"a single dash opens a comment", "<!- <a href=\"/docs/a.html\">", "<!- <a href=\"/docs/a.html\">", 0},
      {"a '>' not after two dashes leaves the comment open",
       "<!-- x > <a href=\"/docs/a.html\"> -- ->", "<!-- x > <a href=\"/docs/a.html\"> -- ->", 0},
      {"blanks inside the closing dashes", "<!-- x - -\n> <a href=\"/docs/a.html\">",
       "<!-- x - -\n> <a href=\"a.html\">", 1},
      {"a directive is scanned like a tag", "<!--#exec cgi=\"/docs/run.cgi\" -->",
       "<!--#exec cgi=\"run.cgi\" -->", 1},
      {"a directive ends with its '>'", "<!--#include file=\"x\"> href=\"/docs/a.html\"",
       "<!--#include file=\"x\"> href=\"/docs/a.html\"", 0},
      {"two attributes in one tag", "<a href=\"/docs/a.html\" src=\"/docs/b.gif\">",
       "<a href=\"a.html\" src=\"b.gif\">", 2},
      {"the quote closing a value arms nothing", "<a href=\"src=\"/docs/a.html\">",
       "<a href=\"src=\"/docs/a.html\">", 0},
      {"empty value", "<a href=\"\">", "<a href=\"\">", 0},
      {"the states follow the bytes of a value", "<a href=\"/docs/>\" src=\"/docs/b.gif\">",
       "<a href=\">\" src=\"/docs/b.gif\">", 1},
      {"bytes above 127", "<a href=\"/docs/\xE9t\xE9.html\">\xFF\x80", "<a href=\"\xE9t\xE9.html\">\xFF\x80", 1},
      {"value still open at the end", "<p>\r\n<a href=\"/docs/a.html>\r\n", "<p>\r\n<a href=\"/docs/a.html>\r\n", 0},
      {"zero byte in a value", std::string("<a href=\"/docs/a\0.html\">\0", 25),
       std::string("<a href=\"/docs/a\0.html\">\0", 25), 0},
      {"zero byte just before a name", std::string("<a\0href=\"/docs/a.html\">", 23),
       std::string("<a\0href=\"a.html\">", 17), 1},
      {"value of 1023 characters", "<a href=\"/docs/" + fits_tail + "\">", "<a href=\"" + fits_tail + "\">", 1},
      {"over-long value, and the pass stays in step",
       "<a href=\"/docs/" + long_tail + "src=\"/docs/a.html\"><a href=\"/docs/b.html\">",
       "<a href=\"/docs/" + long_tail + "src=\"/docs/a.html\"><a href=\"b.html\">", 1},
      {"over-long value open at the end", "<a href=\"/docs/" + long_tail, "<a href=\"/docs/" + long_tail, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassResult got = Run(c.page);
    EXPECT_EQ(kRewriteEndReached, got.outcome);
    EXPECT_EQ(c.expected, got.output);
    EXPECT_EQ(c.url_count, got.url_count);
    EXPECT_EQ(static_cast<int64_t>(c.page.size()), got.byte_count);
  }
}

TEST_F(PageRewriter, RewindsTheInputFirst) {
  const std::string page = "<a href=\"/docs/a.html\">";
  FILE* input = OpenPage(dir_, page);
  FILE* output = OpenOutput(dir_);
  ASSERT_TRUE(input && output);
  ASSERT_EQ(0, fseek(input, 5, SEEK_SET));
  int64_t urls = 0;
  int64_t bytes = 0;
  EXPECT_EQ(kRewriteEndReached, Pass(input, output, urls, bytes));
  EXPECT_EQ("<a href=\"a.html\">", ReadBack(output));
  EXPECT_EQ(static_cast<int64_t>(page.size()), bytes);
  fclose(input);
  fclose(output);
}

// A stream that cannot be written to fails at the first byte, on every platform.
TEST_F(PageRewriter, WriteFailureStopsAtOnceAndCountsNothing) {
  const std::string page = "<a href=\"/docs/a.html\">";
  FILE* input = OpenPage(dir_, page);
  dir_.Write("readonly.htm", "");
  FILE* output = fopen(dir_.Join("readonly.htm").c_str(), "rb");
  ASSERT_TRUE(input && output);
  int64_t urls = 0;
  int64_t bytes = -1;
  EXPECT_EQ(kRewriteWriteFailed, Pass(input, output, urls, bytes));
  EXPECT_EQ(1, ftell(input)) << "the pass must stop right after the byte whose writing failed";
  EXPECT_EQ(-1, bytes);
  fclose(input);
  fclose(output);
}

TEST_F(PageRewriter, ReadFailureStopsAtOnceAndCountsNothing) {
  FILE* input = OpenUnreadablePage(dir_, "<a href=\"/docs/a.html\">");
  FILE* output = OpenOutput(dir_);
  ASSERT_TRUE(input && output);
  int64_t urls = 0;
  int64_t bytes = -1;
  EXPECT_EQ(kRewriteReadFailed, Pass(input, output, urls, bytes));
  EXPECT_EQ(-1, bytes);
  fclose(input);
  fclose(output);
}

// A stream that takes only its first bytes: the pass must stop right after the input byte whose
// output failed, also when that output is part of a converted value written at its closing quote.
TEST_F(PageRewriter, WriteFailureMidwayStopsAfterTheFailingByte) {
  if (!kLimitedStreamsAvailable) GTEST_SKIP() << "no stream with a write limit on this platform";
  const std::string page = "ab<a href=\"/docs/a.html\">cd";
  const std::string whole = "ab<a href=\"a.html\">cd";
  struct Case {
    size_t accepted;   // bytes the stream takes
    long stop_after;   // input bytes read when the pass stops
  };
  const Case cases[] = {{0, 1}, {5, 6}, {10, 11}, {11, 24}, {16, 24}, {17, 24}, {18, 25}, {20, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE("accepted " + std::to_string(c.accepted));
    FILE* input = OpenPage(dir_, page);
    std::string sink;
    FILE* output = OpenLimitedWriter(&sink, c.accepted);
    ASSERT_TRUE(input && output);
    int64_t urls = 0;
    int64_t bytes = -1;
    EXPECT_EQ(kRewriteWriteFailed, Pass(input, output, urls, bytes));
    EXPECT_EQ(c.stop_after, ftell(input));
    EXPECT_EQ(whole.substr(0, c.accepted), sink);
    EXPECT_EQ(-1, bytes);
    fclose(input);
    fclose(output);
  }
  std::string sink;
  FILE* output = OpenLimitedWriter(&sink, whole.size());
  FILE* input = OpenPage(dir_, page);
  int64_t urls = 0;
  int64_t bytes = 0;
  EXPECT_EQ(kRewriteEndReached, Pass(input, output, urls, bytes));
  EXPECT_EQ(whole, sink);
  fclose(input);
  fclose(output);
}

// Buffered output fails only when the buffer is emptied: the pass must still report it before the
// page is counted.
TEST_F(PageRewriter, WriteFailureHiddenInTheBufferFailsThePass) {
  if (!kLimitedStreamsAvailable) GTEST_SKIP() << "no stream with a write limit on this platform";
  FILE* input = OpenPage(dir_, "<a href=\"/docs/a.html\">");
  std::string sink;
  FILE* output = OpenLimitedWriter(&sink, 4, true);
  ASSERT_TRUE(input && output);
  int64_t urls = 0;
  int64_t bytes = -1;
  EXPECT_EQ(kRewriteWriteFailed, Pass(input, output, urls, bytes));
  EXPECT_EQ(-1, bytes);
  fclose(input);
  fclose(output);
}

TEST_F(PageRewriter, ReadFailureMidwayKeepsWhatCameBefore) {
  if (!kLimitedStreamsAvailable) GTEST_SKIP() << "no stream with a read limit on this platform";
  const std::string page = "<p>x</p>\r\n<a href=\"/docs/a.html\">";
  FILE* input = OpenLimitedReader(page, 10);
  FILE* output = OpenOutput(dir_);
  ASSERT_TRUE(input && output);
  int64_t urls = 0;
  int64_t bytes = -1;
  EXPECT_EQ(kRewriteReadFailed, Pass(input, output, urls, bytes));
  EXPECT_EQ("<p>x</p>\r\n", ReadBack(output));
  EXPECT_EQ(-1, bytes);
  fclose(input);
  fclose(output);
}

TEST(EndsWithNoCase, ComparesTheEndWithAsciiCaseIgnored) {
  struct Case {
    const char* text;
    const char* suffix;
    bool expected;
  };
  const Case cases[] = {
      {"index.htm.BAK", ".bak", true},
      {"index.htm.bak", ".BaK", true},
      {"HREF=\"", "href=\"", true},
      {".bak", ".bak", true},
      {"bak", ".bak", false},  // shorter than the suffix
      {"", "", true},
      {"abc", "", true},
      {"index.bak.htm", ".bak", false},
      {"x@", "`", false},       // only A to Z fold
      {"x[", "{", false},
      {"caf\xC9", "caf\xE9", false},  // bytes above 127 are compared unchanged
      {"caf\xE9", "CAF\xE9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.suffix);
    EXPECT_EQ(c.expected, EndsWithNoCase(c.text, c.suffix));
  }
}

}  // namespace
