// page_rewriter_test.cpp: which attribute values the pass converts, that every other byte passes
// through, and how read and write failures end it.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "engine/page_rewriter.h"
#include "engine/url/relative_url.h"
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

  // Both counts are the caller's own variables, so a test can preset them and see afterwards
  // whether the pass wrote to them.
  RewriteOutcome Pass(FILE* input, FILE* output, int64_t& url_count, int64_t& byte_count) {
    return RewritePage(page_.Context(), input, output, url_count, byte_count);
  }

  // One whole pass over page with ordinary files. The output is read back while its stream is
  // still open, since ReadBack takes the stream and not a path.
  PassResult Run(const std::string& page) {
    FILE* input = OpenPage(dir_, page);
    FILE* output = OpenOutput(dir_);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a result.
    EXPECT_TRUE(input && output);
    // The byte count starts at -1 so that a pass that never sets it cannot look right, not even
    // for the empty page, whose correct count is 0.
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
  // Three of the six lines change: the href, the background and the cgi of the server directive.
  // The single-quoted value, the link inside the comment and the href outside a tag come out as
  // they went in, and so do the blanks around '=' and the CR LF line ends.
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
  // The byte count is that of the input. The output is shorter here, because /docs/a.html loses
  // six characters while two other values gain only two each.
  EXPECT_EQ(static_cast<int64_t>(page.size()), got.byte_count);
}

TEST_F(PageRewriter, WhichValuesAreConverted) {
  // Each case gives the whole expected output, so a byte lost, doubled or changed outside a link
  // fails it as surely as a wrong link does.
  struct Case {
    const char* what;
    std::string page;
    std::string expected;
    int64_t url_count;
  };
  // With "/docs/" in front this makes 1106 characters, beyond the longest value that is converted,
  // so such a value must come out as read and go uncounted.
  const std::string long_tail(1100, 'x');
  const std::string fits_tail(1017, 'y');  // "/docs/" and these make 1023 characters
  // Cases with a zero byte pass an explicit length, since a string built from a plain literal
  // would end at that byte: 25 counts the zero after the tag too, and 17 is 23 less the six
  // characters of "/docs/". In the over-long case the value ends at the quote after src=, so the
  // /docs/a.html that follows is plain tag text and stays; the next link is converted, which shows
  // that the pass found the value's real end.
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
    // Holds for unconverted and unfinished pages too: the count is the page's size whatever became
    // of its links.
    EXPECT_EQ(static_cast<int64_t>(c.page.size()), got.byte_count);
  }
}

TEST_F(PageRewriter, RewindsTheInputFirst) {
  const std::string page = "<a href=\"/docs/a.html\">";
  FILE* input = OpenPage(dir_, page);
  FILE* output = OpenOutput(dir_);
  ASSERT_TRUE(input && output);
  // Starts the input inside the tag, past "<a hr". A pass that read on from there would lose those
  // bytes from the output and from the count, and would not recognise the attribute.
  ASSERT_EQ(0, fseek(input, 5, SEEK_SET));
  int64_t urls = 0;
  int64_t bytes = 0;
  EXPECT_EQ(kRewriteEndReached, Pass(input, output, urls, bytes));
  EXPECT_EQ("<a href=\"a.html\">", ReadBack(output));
  EXPECT_EQ(static_cast<int64_t>(page.size()), bytes);
  fclose(input);
  fclose(output);
}

// How a failed read or write ends the pass: with the failure's outcome, the input left right
// after the byte whose reading or writing failed, what went out before it kept, and no byte count.
struct FailureCase {
  const char* what;
  std::string page;
  enum Input { kPageFile, kUnreadable, kReadFailsAfter } input;
  // Ten in the case that uses it, the length of "<p>x</p>" with its CR LF, so reading breaks
  // exactly before the link begins.
  size_t good_bytes;  // kReadFailsAfter: the bytes read before the failure
  enum Output { kOutputFile, kReadOnlyFile, kTakesOnly, kBufferedTakesOnly } output;
  size_t accepted;  // kTakesOnly and kBufferedTakesOnly: the bytes the stream takes
  RewriteOutcome outcome;
  // Counted in input bytes, while accepted counts output bytes; the two part ways once a value is
  // converted.
  long stop_after;      // input bytes read when the pass stops; -1 when not asked
  const char* written;  // what went out; nullptr when not asked
};

// True for a case that needs a stream breaking after a set number of bytes, on either side. The
// cases built from ordinary files answer false and so run on every platform.
bool NeedsLimitedStreams(const FailureCase& c) {
  return c.input == FailureCase::kReadFailsAfter || c.output == FailureCase::kTakesOnly ||
         c.output == FailureCase::kBufferedTakesOnly;
}

TEST_F(PageRewriter, FailuresStopThePassAndCountNothing) {
  using C = FailureCase;
  const std::string link = "<a href=\"/docs/a.html\">";
  // Its output, whole: "ab<a href=\"a.html\">cd".
  const std::string midway = "ab<a href=\"/docs/a.html\">cd";
  // In midway the value's opening quote is input byte 11 and its closing quote byte 24. A value is
  // written only when its closing quote has been read, so limits of 11, 16 and 17 output bytes all
  // stop the pass at input byte 24. With 18 accepted, the closing quote has gone out and the '>'
  // fails, which is input byte 25.
  const C cases[] = {
      // A stream that cannot be written to fails at the first byte, on every platform.
      {"write refused from the start", link, C::kPageFile, 0, C::kReadOnlyFile, 0, kRewriteWriteFailed, 1, nullptr},
      {"read refused from the start", link, C::kUnreadable, 0, C::kOutputFile, 0, kRewriteReadFailed, -1, nullptr},
      // A stream that takes only its first bytes: the pass stops right after the input byte whose
      // output failed, also when that output is part of a converted value written at its closing
      // quote.
      {"the first byte fails", midway, C::kPageFile, 0, C::kTakesOnly, 0, kRewriteWriteFailed, 1, ""},
      {"a byte of the tag fails", midway, C::kPageFile, 0, C::kTakesOnly, 5, kRewriteWriteFailed, 6, "ab<a "},
      {"the opening quote fails", midway, C::kPageFile, 0, C::kTakesOnly, 10, kRewriteWriteFailed, 11, "ab<a href="},
      {"the converted value fails", midway, C::kPageFile, 0, C::kTakesOnly, 11, kRewriteWriteFailed, 24,
       "ab<a href=\""},
      {"the last byte of the converted value fails", midway, C::kPageFile, 0, C::kTakesOnly, 16, kRewriteWriteFailed, 24,
       "ab<a href=\"a.htm"},
      {"the closing quote fails", midway, C::kPageFile, 0, C::kTakesOnly, 17, kRewriteWriteFailed, 24,
       "ab<a href=\"a.html"},
      {"the byte after the value fails", midway, C::kPageFile, 0, C::kTakesOnly, 18, kRewriteWriteFailed, 25,
       "ab<a href=\"a.html\""},
      {"the last byte but one fails", midway, C::kPageFile, 0, C::kTakesOnly, 20, kRewriteWriteFailed, 27, "ab<a href=\"a.html\">c"},
      // Buffered output fails only when the buffer is emptied: the pass must still report it
      // before the page is counted.
      {"write failure hidden in the buffer", link, C::kPageFile, 0, C::kBufferedTakesOnly, 4, kRewriteWriteFailed,
       -1, nullptr},
      {"read failure midway keeps what came before", "<p>x</p>\r\n" + link, C::kReadFailsAfter, 10, C::kOutputFile,
       0, kRewriteReadFailed, -1, "<p>x</p>\r\n"},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.what);
    if (NeedsLimitedStreams(c) && !kLimitedStreamsAvailable) continue;
    FILE* input = c.input == C::kPageFile     ? OpenPage(dir_, c.page)
                  : c.input == C::kUnreadable ? OpenUnreadablePage(dir_, c.page)
                                              : OpenLimitedReader(c.page, c.good_bytes);
    std::string sink;
    FILE* output = nullptr;
    if (c.output == C::kOutputFile) {
      output = OpenOutput(dir_);
    } else if (c.output == C::kReadOnlyFile) {
      // The file must exist before it is opened for reading; a stream opened that way refuses
      // every write.
      dir_.Write("readonly.htm", "");
      output = fopen(dir_.Join("readonly.htm").c_str(), "rb");
    } else {
      output = OpenLimitedWriter(&sink, c.accepted, c.output == C::kBufferedTakesOnly);
    }
    ASSERT_TRUE(input && output);
    int64_t urls = 0;
    // Preset to -1 so the check after the pass can tell that a failed pass left the count
    // untouched, where 0 could be mistaken for a count of nothing.
    int64_t bytes = -1;
    EXPECT_EQ(c.outcome, Pass(input, output, urls, bytes));
    if (c.stop_after >= 0) {
      EXPECT_EQ(c.stop_after, ftell(input)) << "the pass must stop right after the failing byte";
    }
    if (c.written) {
      // Read before the streams are closed, so only what had gone out by the end of the pass is
      // compared, not what closing might still send. A limited writer's bytes are in sink; an
      // ordinary file is read back.
      EXPECT_EQ(c.written, c.output == C::kOutputFile ? ReadBack(output) : sink);
    }
    EXPECT_EQ(-1, bytes);
    fclose(input);
    fclose(output);
  }
}

// The stream of the cases above that takes only its first bytes, given room for the whole output.
TEST_F(PageRewriter, AStreamWithRoomForTheWholeOutputTakesIt) {
  // Shows that the limited stream itself does not cause the failures above: with a limit of 21,
  // exactly the length of the output, the same page goes through whole.
  if (!kLimitedStreamsAvailable) GTEST_SKIP() << "no stream with a write limit on this platform";
  const std::string whole = "ab<a href=\"a.html\">cd";
  std::string sink;
  FILE* output = OpenLimitedWriter(&sink, whole.size());
  FILE* input = OpenPage(dir_, "ab<a href=\"/docs/a.html\">cd");
  ASSERT_TRUE(input && output);
  int64_t urls = 0;
  int64_t bytes = 0;
  EXPECT_EQ(kRewriteEndReached, Pass(input, output, urls, bytes));
  // Checked before fclose, so the pass itself must have delivered the last byte to the stream's
  // target.
  EXPECT_EQ(whole, sink);
  EXPECT_EQ(1, urls);
  fclose(input);
  fclose(output);
}

}  // namespace
