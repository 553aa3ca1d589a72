// rewrite_block_test.cpp: the block-wise pass against a byte-at-a-time pass on pages whose
// patterns, comments and values straddle the block edges, and on failures part-way through.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "engine/page_rewriter.h"
#include "engine/pass_helpers.h"
#include "engine/url/relative_url.h"
#include "platform/faults.h"
#include "tests/engine/page_values.h"
#include "tests/engine/random_pages.h"
#include "tests/engine/rewrite_streams.h"

namespace {

// --- The pass as defined, one byte at a time through getc and putc ---------------------------

struct ByteState {
  char look_behind[11];
  bool in_tag = false;
  bool in_comment = false;
  int capture_state = 0;  // 0 copying, 2 opening quote, 1 capturing
  char value[kValueSize];
  int length = 0;
  bool too_long = false;
  bool has_zero = false;
};

bool Blank(int c) { return c == ' ' || (c >= 9 && c <= 13); }

bool Ends(const ByteState& s, const char* pattern) {
  const size_t n = strlen(pattern);
  for (size_t i = 0; i < n; ++i) {
    char a = s.look_behind[10 - n + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != pattern[i]) return false;
  }
  return true;
}

RewriteOutcome BytePass(const PageContext& context, FILE* in, FILE* out, int64_t& url_count, int64_t& byte_count) {
  const char* const patterns[] = {"href=\"", "src=\"", "usemap=\"", "cgi=\"", "codebase=\"", "action=\"", "ckground=\""};
  ByteState s;
  memcpy(s.look_behind, " Hacking? ", 11);
  int64_t bytes = 0;
  rewind(in);
  for (;;) {
    const int c = getc(in);
    if (c == EOF) {
      if (ferror(in)) return kRewriteReadFailed;
      break;
    }
    ++bytes;
    if (!Blank(c)) {
      memmove(s.look_behind, s.look_behind + 1, 9);
      s.look_behind[9] = static_cast<char>(c);
    }
    if (c == '-' && !s.in_comment && Ends(s, "<!-")) s.in_comment = true;
    if (c == '#' && s.in_comment && Ends(s, "<!--#")) s.in_comment = false;
    if (c == '<' && !s.in_comment) s.in_tag = true;
    if (c == '>') {
      if (!s.in_comment) s.in_tag = false;
      else if (Ends(s, "-->")) s.in_tag = s.in_comment = false;
    }
    if (c == '"') {
      if (s.capture_state != 0) {
        s.capture_state = 0;
        if (!s.too_long) {
          s.value[s.length] = '\0';
          if (s.has_zero) {
            fwrite(s.value, 1, static_cast<size_t>(s.length), out);
          } else {
            ConvertUrl(context, s.value, url_count);
            fwrite(s.value, 1, strlen(s.value), out);
          }
        }
        s.length = 0;
        s.too_long = s.has_zero = false;
      } else if (s.in_tag && !s.in_comment) {
        for (const char* p : patterns)
          if (Ends(s, p)) {
            s.capture_state = 2;
            break;
          }
      }
    }
    if (s.capture_state == 0) {
      putc(c, out);
    } else if (s.capture_state == 2) {
      putc(c, out);
      s.capture_state = 1;
    } else if (s.too_long) {
      putc(c, out);
    } else if (s.length == kValueSize - 1) {
      fwrite(s.value, 1, static_cast<size_t>(s.length), out);
      putc(c, out);
      s.too_long = true;
    } else {
      if (c == 0) s.has_zero = true;
      s.value[s.length++] = static_cast<char>(c);
    }
    if (ferror(out)) return kRewriteWriteFailed;
  }
  if (s.capture_state == 1 && !s.too_long) fwrite(s.value, 1, static_cast<size_t>(s.length), out);
  if (fflush(out) != 0 || ferror(out)) return kRewriteWriteFailed;
  byte_count = bytes;
  return kRewriteEndReached;
}

// --- Running both ------------------------------------------------------------------------------

struct Outcome {
  RewriteOutcome outcome;
  std::string output;
  int64_t url_count;
  int64_t byte_count;
  long input_position;
};

enum class Streams { kFiles, kWriterFailsAfter, kReaderFailsAfter };

using Pass = RewriteOutcome (*)(const PageContext&, FILE*, FILE*, int64_t&, int64_t&);

Outcome RunPass(Pass pass, const PageContext& context, const TempDir& dir, const std::string& page, Streams streams,
                size_t limit) {
  Outcome got{kRewriteEndReached, "", 0, -1, -1};
  std::string sink;
  FILE* input = streams == Streams::kReaderFailsAfter ? OpenLimitedReader(page, limit) : OpenPage(dir, page);
  FILE* output = streams == Streams::kWriterFailsAfter ? OpenLimitedWriter(&sink, limit) : OpenOutput(dir);
  EXPECT_TRUE(input && output);
  if (!input || !output) return got;
  got.outcome = pass(context, input, output, got.url_count, got.byte_count);
  if (streams != Streams::kReaderFailsAfter) got.input_position = ftell(input);
  got.output = streams == Streams::kWriterFailsAfter ? sink : ReadBack(output);
  fclose(input);
  fclose(output);
  return got;
}

class RewriteBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.relative_dir = "\\docs\\";
    page_.tree_dir = page_.relative_dir;
  }

  void TearDown() override {
    RewriteLimitSearch(0);
    RewriteSetSegments(size_t{2} << 20, size_t{256} << 10);
  }

  // The block-wise pass must give what the byte-at-a-time pass gives, and count only at the end,
  // with each of its searches for the acting bytes that this build and processor have.
  void ExpectSame(const std::string& page, Streams streams = Streams::kFiles, size_t limit = 0) {
    const Outcome want = RunPass(BytePass, page_.Context(), dir_, page, streams, limit);
    for (int widest : {32, 16, 1}) {
      SCOPED_TRACE("search of " + std::to_string(widest) + " bytes at a time");
      RewriteLimitSearch(widest);
      ExpectSameAs(want, page, streams, limit);
      if (HasFatalFailure()) return;
    }
  }

  void ExpectSameAs(const Outcome& want, const std::string& page, Streams streams, size_t limit) {
    PageContext context = page_.Context();
    context.pass_helpers = helpers_;
    const Outcome got = RunPass(RewritePage, context, dir_, page, streams, limit);
    ASSERT_EQ(want.outcome, got.outcome);
    ASSERT_EQ(want.output.size(), got.output.size());
    ASSERT_TRUE(want.output == got.output) << "first difference at "
                                           << std::mismatch(want.output.begin(), want.output.end(),
                                                            got.output.begin()).first - want.output.begin();
    ASSERT_EQ(want.url_count, got.url_count);
    ASSERT_EQ(want.byte_count, got.byte_count);
    ASSERT_EQ(want.input_position, got.input_position) << "where the pass stopped";
  }

  PageValues page_;
  TempDir dir_;
  // Threads the pass may take for a long page; none unless a test gives some.
  PassHelpers* helpers_ = nullptr;
};

constexpr size_t kBlock = kRewriteBlockSize;

// Filler of plain text that arms nothing and ends with a blank.
std::string Filler(size_t length) {
  std::string text;
  while (text.size() < length) text += "some text, line ";
  text.resize(length);
  if (length > 0) text.back() = ' ';
  return text;
}

// Pieces that move the states over several bytes; each is put across the first block edge at
// every offset, so that every byte of it is once the first byte of the second block.
const char* const kStraddling[] = {
    "<a href=\"/docs/a.html\">",
    "<A HREF \r\n = \t \"http://www.example.com/docs/sub/b.html\">",
    "<body background=\"/img/bg.gif\">",
    "<!-- <a href=\"/old.html\"> -->",
    "<!- - > <a href=\"/in-comment.html\"> - -\n>",
    "<!--#exec cgi=\"/cgi-bin/count\" -->",
    "<a title=\"href=\" href=\"/docs/x-y.html#top\">",
    "<img lowsrc=\"/a<b>c\" src=\"/--> x\">",
    "<a href=\"/<!--\">after</a> <a href=\"/docs/z.html\">",
    // Every pattern, in mixed case, beside attributes that end in the same letters.
    "<td BackGround=\"/b.gif\" id=\"i\"><img UseMap=\"/m.map\"><object CODEBASE=\"/c/\" "
    "classid=\"x\" Name=\"n\"><form Action=\"/f\"><!--#exec CGI=\"/c\" --><a Href=\"/h\" lowSrc=\"/s\">",
};

TEST_F(RewriteBlocks, PiecesAcrossTheBlockEdgeAtEveryOffset) {
  for (const char* piece : kStraddling) {
    const std::string text = piece;
    for (size_t offset = 0; offset <= text.size(); ++offset) {
      SCOPED_TRACE(text + " with the edge before byte " + std::to_string(offset));
      const std::string page = Filler(kBlock - offset) + text + " <a href=\"/docs/end.html\">";
      ExpectSame(page);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(RewriteBlocks, PagesOfAboutOneAndTwoBlocks) {
  const std::string tag = "<a href=\"/docs/a.html\">";
  for (size_t size : {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock - 1, 2 * kBlock, 2 * kBlock + 1}) {
    SCOPED_TRACE("page of " + std::to_string(size) + " bytes");
    std::string page = tag + Filler(size - 2 * tag.size()) + tag;  // a value ends on the last byte
    ASSERT_EQ(size, page.size());
    ExpectSame(page);
    const std::string open = "<a href=\"/docs/open";  // a value still open at the end
    page = tag + Filler(size - tag.size() - open.size()) + open;
    ASSERT_EQ(size, page.size());
    ExpectSame(page);
  }
}

// The look-behind of a quote in the second block must come from the first when only white space
// lies between; a value longer than the work area goes out as read across the edge.
TEST_F(RewriteBlocks, LookBehindAndLongValuesAcrossTheEdge) {
  const std::string blanks(kBlock + 100, ' ');
  const std::string cases[] = {
      "<a href" + blanks + "=\"/docs/a.html\">",
      "<a href=" + blanks + "\"/docs/a.html\">",
      "<a title=" + blanks + "\"/docs/a.html\">",  // not an attribute pattern
      "<!-" + blanks + "- <a href=\"/docs/a.html\"> --" + blanks + "> <a href=\"/docs/b.html\">",
      Filler(kBlock - 500) + "<a href=\"/docs/" + std::string(1020, 'v') + "\">",
      Filler(kBlock - 500) + "<a href=\"/docs/" + std::string(1018, 'v') + "\">",  // just fits
      Filler(kBlock - 1200) + "<a href=\"/" + std::string(3 * kBlock, 'v') + "\"><a href=\"/docs/q\">",
      Filler(kBlock - 10) + "<a href=\"/x" + std::string(1, '\0') + "y\"> <a href=\"/docs/q\">",
  };
  for (const std::string& page : cases) {
    SCOPED_TRACE(page.substr(0, 40));
    ExpectSame(page);
    if (HasFatalFailure()) return;
  }
}

TEST_F(RewriteBlocks, RandomPagesOfSeveralBlocks) {
  std::mt19937 random(7u);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectSame(RandomPage(random, kBlock * (1 + round % 3) + random() % 5000));
    if (HasFatalFailure()) return;
  }
}

// A failed write stops the pass right after the byte whose placing failed, wherever that lies in
// the block; a failed read passes every byte before it, also past a block edge.
TEST_F(RewriteBlocks, FailuresPartWay) {
  if (!kLimitedStreamsAvailable) GTEST_SKIP() << "no streams with limits on this platform";
  std::mt19937 random(11u);
  const std::string page = RandomPage(random, 2 * kBlock + 777);
  std::vector<size_t> limits = {0, 1, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, page.size() - 1};
  for (int i = 0; i < 20; ++i) limits.push_back(random() % page.size());
  // Limits inside converted values and at their closing quotes.
  const size_t value = page.find("\"/docs/a.html\"", kBlock - 200);
  ASSERT_NE(std::string::npos, value);
  for (size_t k = value; k < value + 16; ++k) limits.push_back(k);
  for (size_t limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ExpectSame(page, Streams::kWriterFailsAfter, limit);
    ExpectSame(page, Streams::kReaderFailsAfter, limit);
    if (HasFatalFailure()) return;
  }
}

// Output goes to the stream in big writes, each made of many small pieces (runs and converted
// values): a failure inside any of them is still traced back to the byte at which it happened,
// with url_count as it was then, also when a write was forced early by the number of pieces.
TEST_F(RewriteBlocks, FailuresAmongManySmallPieces) {
  if (!kLimitedStreamsAvailable) GTEST_SKIP() << "no streams with limits on this platform";
  std::string page;
  for (int i = 0; page.size() < 3 * kBlock; ++i)
    page += (i % 3 == 0) ? "<a href=\"/docs/q\">x" : (i % 3 == 1) ? "<img src=\"\">" : "<a href=\"/b\"> ";
  std::mt19937 random(13u);
  std::vector<size_t> limits = {kBlock / 2, kBlock, kBlock + 3, 2 * kBlock + 1};
  for (int i = 0; i < 24; ++i) limits.push_back(random() % page.size());
  for (size_t limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ExpectSame(page, Streams::kWriterFailsAfter, limit);
    if (HasFatalFailure()) return;
  }
}

// A converted value is made straight in the output area when any result fits in the room left
// there, and elsewhere first when not: values that close with about a value area of room left,
// short and long, converted or not, also when the write that makes room fails.
TEST_F(RewriteBlocks, ValuesAsTheOutputAreaFills) {
  const std::string opening = "<a href=\"";
  const std::string values[] = {"/docs/x.html", "/" + std::string(1009, 'v'), "x.html", "/docs/"};
  for (const std::string& value : values) {
    for (size_t room = kValueSize - 1; room <= kValueSize + 1; ++room) {
      for (size_t less : {size_t{0}, value.size() + 2}) {
        SCOPED_TRACE(value.substr(0, 12) + " with room " + std::to_string(room - less));
        const size_t filler = kBlock - room - less - opening.size();
        const std::string page = Filler(filler) + opening + value + "\"> <a href=\"/docs/b.html\">" + Filler(300);
        ExpectSame(page);
        if (kLimitedStreamsAvailable)
          for (size_t limit : {filler + opening.size(), kBlock - less - 1})
            ExpectSame(page, Streams::kWriterFailsAfter, limit);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// --- A long page in segments on several threads ------------------------------------------------

// The segments begin after the first block and are cut small, so that pages of a few blocks have
// many of them, begun in every state: in a comment, in a value, in a tag, after a long stretch
// without '<'. Whichever thread passes a segment, and whether a helper's guess holds or not, the
// output, the counts and where a failure stops the pass are those of the one pass.
class RewriteSegments : public RewriteBlocks {
 protected:
  void SetUp() override {
    RewriteBlocks::SetUp();
    helpers_ = &spare_;
  }
  void TearDown() override {
    // Every helper taken is given back, however the pass ended.
    EXPECT_EQ(3, spare_.Take(4));
    RewriteBlocks::TearDown();
  }
  PassHelpers spare_{3};
};

TEST_F(RewriteSegments, PagesOfEveryKindInSegmentsOfSeveralSizes) {
  std::mt19937 random(17u);
  std::string in_comment = Filler(kBlock) + "<!-- ";
  while (in_comment.size() < 3 * kBlock) in_comment += "<a href=\"/docs/c.html\"> <!- -";
  in_comment += "--> <a href=\"/docs/after.html\">";
  std::string in_values = Filler(kBlock);
  while (in_values.size() < 3 * kBlock) in_values += "<img src=\"/i<b<" + std::string(random() % 3000, 'v') + "\">";
  std::string dense = Filler(kBlock);
  while (dense.size() < 3 * kBlock) dense += "<a href=\"http://www.example.com/docs/d" + std::to_string(random()) + ".html\">";
  const std::string no_markup = Filler(3 * kBlock) + "<a href=\"/docs/end.html\">";
  const struct {
    const char* name;
    std::string page;
  } pages[] = {
      {"random", RandomPage(random, 3 * kBlock + 999)},
      {"a comment over many segments", in_comment},
      {"values holding '<' across the cuts", in_values},
      {"dense links", dense},
      {"no markup", no_markup},
      {"a value open at the end", dense + "<a href=\"/docs/open"},
  };
  for (size_t segment : {size_t{700}, size_t{4096}, kBlock + 13}) {
    RewriteSetSegments(kBlock, segment);
    for (const auto& page : pages) {
      SCOPED_TRACE(std::string(page.name) + " in segments of " + std::to_string(segment));
      ExpectSame(page.page);
      if (HasFatalFailure()) return;
    }
  }
}

// A copy of the converted text asked for beside the output is the output, whole, or is said to lack
// part of it where the page went on in segments; the helpers never touch it, and the output is
// the same as without a copy.
TEST_F(RewriteSegments, TheCopyOfTheOutputIsWholeOrSaidNotToBe) {
  std::mt19937 random(23u);
  std::string page = Filler(kBlock);
  while (page.size() < 3 * kBlock) page += "<a href=\"http://www.example.com/docs/d" + std::to_string(random()) + ".html\">";
  const Outcome want = RunPass(BytePass, page_.Context(), dir_, page, Streams::kFiles, 0);
  for (size_t after : {kBlock, size_t{64} * kBlock}) {  // in segments, and whole on this thread
    SCOPED_TRACE("segments after " + std::to_string(after));
    RewriteSetSegments(after, 4096);
    for (int round = 0; round < 8; ++round) {
      OutputCopy copy;
      copy.text = "left from the page before";
      PageContext context = page_.Context();
      context.pass_helpers = helpers_;
      context.output_copy = &copy;
      const Outcome got = RunPass(RewritePage, context, dir_, page, Streams::kFiles, 0);
      EXPECT_EQ(got.output, want.output);
      EXPECT_EQ(copy.whole, after > kBlock);
      EXPECT_EQ(copy.text, copy.whole ? want.output : std::string());
    }
  }
}

TEST_F(RewriteSegments, FailuresPartWayInSegments) {
  if (!kLimitedStreamsAvailable) GTEST_SKIP() << "no streams with limits on this platform";
  RewriteSetSegments(kBlock, 3000);
  std::mt19937 random(19u);
  std::string page = RandomPage(random, kBlock);
  while (page.size() < 4 * kBlock) page += "<a href=\"/docs/q\">x <img src=\"http://www.example.com/i.gif\">";
  std::vector<size_t> limits = {kBlock, kBlock + 1, 2 * kBlock + 5, page.size() - 1};
  for (int i = 0; i < 24; ++i) limits.push_back(kBlock + random() % (page.size() - kBlock));
  for (size_t limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ExpectSame(page, Streams::kWriterFailsAfter, limit);
    ExpectSame(page, Streams::kReaderFailsAfter, limit);
    if (HasFatalFailure()) return;
  }
}

// Into a file, helpers write their outputs at their places in it while the pass goes on. Each of
// those writes failing in turn fails the page with the write's reason; what the file holds is
// right up to the first byte that write did not place, and the pass stops where the one pass
// stops when the output fails at that byte.
TEST_F(RewriteSegments, AWriteAtItsPlaceFailingFailsThePage) {
  if (!kLimitedStreamsAvailable) GTEST_SKIP() << "no streams with limits on this platform";
  RewriteSetSegments(kBlock, 3000);
  // Long comments have segments begin in them, which this thread passes from the state it
  // reached, not from the guessed one.
  std::string comment = "<!-- ";
  while (comment.size() < 5000) comment += "<b href=\"/docs/no.html\"> ";
  comment += "-->\n";
  std::string page;
  while (page.size() < 4 * kBlock) {
    for (int i = 0; i < 100; ++i) page += "<p><a href=\"/docs/q.html\">x</a> <img src=\"http://www.example.com/i.gif\">\n";
    page += comment;
  }
  PageContext context = page_.Context();
  context.pass_helpers = helpers_;
  const Outcome whole = RunPass(RewritePage, context, dir_, page, Streams::kFiles, 0);
  ASSERT_EQ(kRewriteEndReached, whole.outcome);
  int failures = 0;
  for (long call = 1;; ++call) {
    SCOPED_TRACE("write " + std::to_string(call) + " fails");
    FILE* input = OpenPage(dir_, page);
    FILE* output = OpenOutput(dir_);
    ASSERT_TRUE(input && output);
    int64_t urls = 0;
    int64_t bytes = -1;
    PlatFaultArm(call, ENOSPC);
    errno = 0;
    const RewriteOutcome outcome = RewritePage(context, input, output, urls, bytes);
    const int error = errno;
    const bool fired = PlatFaultFired();
    PlatFaultDisarm();
    const long input_position = ftell(input);
    const std::string written = ReadBack(output);
    fclose(input);
    fclose(output);
    if (!fired) {
      EXPECT_EQ(kRewriteEndReached, outcome);
      EXPECT_TRUE(written == whole.output);
      break;
    }
    ++failures;
    ASSERT_EQ(kRewriteWriteFailed, outcome);
    EXPECT_EQ(ENOSPC, error);
    // Later writes may have gone through: the failed one left a hole of zero bytes, which the
    // page does not have; else the file ends where it failed.
    const size_t placed = std::min(written.find('\0'), written.size());
    ASSERT_LT(placed, whole.output.size());
    EXPECT_TRUE(whole.output.compare(0, placed, written, 0, placed) == 0);
    const Outcome want = RunPass(BytePass, page_.Context(), dir_, page, Streams::kWriterFailsAfter, placed);
    EXPECT_EQ(want.url_count, urls);
    EXPECT_EQ(want.input_position, input_position) << "where the pass stopped";
  }
  // Which segments a helper passes depends on the threads' timing; with this many, some are.
  EXPECT_GT(failures, 0);
}

}  // namespace
