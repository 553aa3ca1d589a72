// rewrite_random_test.cpp: generated pages through the rewriter, checked against a slow model of
// its states, so that no byte outside a converted value is ever lost, moved or changed.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "engine/page_rewriter.h"
#include "engine/url/relative_url.h"
#include "tests/engine/page_values.h"
#include "tests/engine/rewrite_streams.h"

namespace {

// What the model expects of one page: the full output bytes, and the count that ConvertUrl has
// added up over the page's values.
struct Expected {
  std::string output;
  int64_t url_count;
};

// A zero byte is not blank, so it enters the look-behind and breaks a pattern it falls into.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Only A to Z are folded, whatever the locale; high bytes stay as they are.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The model keeps every non-blank byte seen (after the start text) and looks at the last ten of
// them afresh for every byte; a captured value is a span of the page, decided on when it closes.
Expected Model(const PageContext& context, const std::string& page) {
  // The start text is exactly ten characters long, so the ten-character window below exists from
  // the first byte on.
  std::string seen = " Hacking? ";
  auto ends_with = [&seen](const std::string& pattern) {
    std::string window = LowerAscii(seen.substr(seen.size() - 10));
    // A pattern may have at most ten characters, or the start position wraps below zero and
    // compare throws. codebase=" and ckground=" fill the window exactly; background=" with its
    // twelve would not fit.
    return window.compare(window.size() - pattern.size(), pattern.size(), pattern) == 0;
  };
  const char* const attributes[] = {"href=\"", "src=\"", "usemap=\"", "cgi=\"",
                                    "codebase=\"", "action=\"", "ckground=\""};
  bool in_tag = false;
  bool in_comment = false;
  bool capturing = false;
  size_t value_start = 0;
  Expected expected{"", 0};

  for (size_t i = 0; i < page.size(); ++i) {
    const char c = page[i];
    // The byte joins the look-behind before the tests below, so each pattern includes the byte
    // that completes it. Blanks never join, which is why "- ->" still closes a comment.
    if (!IsBlank(static_cast<unsigned char>(c))) seen += c;
    if (c == '-' && !in_comment && ends_with("<!-")) in_comment = true;
    // in_tag was set by the '<' and is still set here, so a cgi value inside <!--#exec ... -->
    // gets captured.
    if (c == '#' && in_comment && ends_with("<!--#")) in_comment = false;
    if (c == '<' && !in_comment) in_tag = true;
    // The comment and tag states also move on bytes inside a captured value: a value /x>y ends the
    // tag, and /<!-- leaves the page in a comment once the value has closed.
    if (c == '>') {
      if (!in_comment) in_tag = false;
      else if (ends_with("-->")) in_tag = in_comment = false;
    }
    if (c == '"') {
      // A quote closes an open value whatever the tag and comment states have become meanwhile.
      if (capturing) {
        std::string value = page.substr(value_start, i - value_start);
        // The copy needs room for its terminator, and a zero byte would cut it short, so values
        // that are too long or hold a zero go out unchanged and uncounted.
        if (value.size() < static_cast<size_t>(kValueSize) && value.find('\0') == std::string::npos) {
          char area[kValueSize];
          strcpy(area, value.c_str());
          // The same ConvertUrl serves the rewriter's expected result, so the comparison tests
          // which spans are converted, not how a URL is converted.
          ConvertUrl(context, area, expected.url_count);
          value = area;
        }
        expected.output += value;
        capturing = false;
      } else if (in_tag && !in_comment) {
        for (const char* pattern : attributes) {
          if (ends_with(pattern)) {
            // The opening quote is written here because nothing is written while capturing; the
            // closing one falls through to the common append. In <a href="/x"> the quote is byte
            // 8, the value starts at 9, and the quote at 11 closes a span of two.
            expected.output += c;
            capturing = true;
            value_start = i + 1;
            break;
          }
        }
        if (capturing) continue;
      }
    }
    if (!capturing) expected.output += c;
  }
  // A value still open at the end of the page is kept as read, without conversion.
  if (capturing) expected.output += page.substr(value_start);
  return expected;
}

// Pages made of the pieces that move the states, mixed with text, line ends, high and zero bytes.
class PageGenerator {
 public:
  explicit PageGenerator(unsigned seed) : random_(seed) {}

  std::string Page() {
    std::string page;
    // Zero to 39 pieces, so empty pages occur too.
    const int pieces = Pick(40);
    for (int i = 0; i < pieces; ++i) page += Piece();
    return page;
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  template <size_t N>
  const char* OneOf(const char* const (&choices)[N]) { return choices[Pick(N)]; }

  std::string Blanks() {
    const char* const blanks[] = {"", "", "", " ", "\t", "\r\n", " \n "};
    return OneOf(blanks);
  }

  std::string Value() {
    const char* const values[] = {
        "/docs/a.html", "/", "", "/img/x.gif", "/docs/sub/b.html?q=/a/b#f", "/Docs/Sub/",
        "http://www.example.com/docs/b.html", "http://www.example.com", "http://www.example.com/docs",
        "http://www.other.org/", "http://www.example.com.other.org/x", "http:/docs/x.html",
        "a.html", "#top", "mailto:a@b", "/x>y", "/a<b", "/--> x", "/<!--", "'", "/caf\xE9.html",
    };
    std::string value = OneOf(values);
    if (Pick(30) == 0) value += std::string(1000 + Pick(60), 'v');  // around the 1023 limit
    // An empty value becomes a single zero byte here.
    if (Pick(25) == 0) value.insert(value.size() / 2, 1, '\0');
    return value;
  }

  std::string Tag() {
    const char* const names[] = {"a", "img", "IMG", "body", "form", "applet", "map", "x"};
    // The model accepts "hr ef" as href since blanks are skipped, and lowsrc because it ends in
    // src; title and alt match no pattern.
    const char* const attributes[] = {"href", "HREF", "Href", "src", "lowsrc", "usemap", "cgi",
                                      "codebase", "action", "background", "BackGround", "title",
                                      "alt", "hr ef", "ckground"};
    const char* const quotes[] = {"\"", "\"", "\"", "'", ""};
    std::string tag = std::string("<") + OneOf(names);
    const int count = 1 + Pick(3);
    for (int i = 0; i < count; ++i) {
      const std::string quote = OneOf(quotes);
      tag += " " + std::string(OneOf(attributes)) + Blanks() + "=" + Blanks() + quote + Value();
      // The capture of such a value runs on through later pieces until the next double quote.
      if (Pick(12) != 0) tag += quote;  // now and then a value left open
    }
    if (Pick(6) != 0) tag += ">";
    return tag;
  }

  std::string Piece() {
    const char* const text[] = {"Hello, world. ", "href=\"/docs/a.html\" ", "a < b ", "x > y ",
                                "src=", "--", "- -", "\"", "=\"/docs/q\"", "#"};
    const char* const comments[] = {"<!--", "<!-", "<!- -", "-->", "- ->", "--\n>", ">",
                                    "<!--#exec cgi=\"/cgi-bin/count\" -->", "<!--#", "<!-->"};
    const char* const line_ends[] = {"\r\n", "\n", "\r"};
    switch (Pick(9)) {
      case 0:
      case 1:
      case 2:
        return Tag();
      case 3:
        return OneOf(comments);
      case 4:
        return OneOf(text);
      case 5:
        return OneOf(line_ends);
      case 6: {
        std::string high;
        for (int i = Pick(4) + 1; i > 0; --i) high += static_cast<char>(128 + Pick(128));
        return high;
      }
      case 7:
        // The length is given explicitly because a zero byte in a plain literal would end the
        // string.
        return std::string(1 + Pick(2), '\0');
      default:
        return Blanks() + "text" + Blanks();
    }
  }

  std::mt19937 random_;
};

TEST(RewriteRandomPages, EveryByteOutsideConvertedValuesIsKept) {
  TempDir dir;
  PageGenerator generator(20240611u);
  const char* const page_dirs[] = {"\\", "\\docs\\", "\\docs\\sub\\"};
  const char* const base_urls[] = {"www.example.com", "www.example.com/docs"};
  int pages_with_conversions = 0;
  int pages_without = 0;

  for (int round = 0; round < 3000; ++round) {
    PageValues values;
    values.base_url = base_urls[round % 2];
    values.relative_dir = page_dirs[(round / 2) % 3];
    values.tree_dir = values.relative_dir;
    const PageContext context = values.Context();
    const std::string page = generator.Page();
    SCOPED_TRACE("round " + std::to_string(round));

    FILE* input = OpenPage(dir, page);
    FILE* output = OpenOutput(dir);
    ASSERT_TRUE(input && output);
    int64_t url_count = 0;
    // Starting at -1 makes a pass that never sets the count fail even on an empty page.
    int64_t byte_count = -1;
    const RewriteOutcome outcome = RewritePage(context, input, output, url_count, byte_count);
    const std::string written = ReadBack(output);
    // Both streams are closed before the assertions, which leave the test at once on failure.
    fclose(input);
    fclose(output);

    ASSERT_EQ(kRewriteEndReached, outcome);
    ASSERT_EQ(static_cast<int64_t>(page.size()), byte_count);
    // This check needs no model, so it still holds the rewriter to account if both share a mistake
    // about the states.
    if (url_count == 0) {
      ASSERT_EQ(page, written) << "a page without a converted value must come out as it went in";
      ++pages_without;
    } else {
      ++pages_with_conversions;
    }
    const Expected expected = Model(context, page);
    ASSERT_EQ(expected.url_count, url_count);
    ASSERT_EQ(expected.output, written);
  }
  // The generator must exercise both kinds of page, or the checks above prove little.
  EXPECT_GT(pages_with_conversions, 500);
  EXPECT_GT(pages_without, 500);
}

}  // namespace
