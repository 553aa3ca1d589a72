// css_links_test.cpp: the URLs of style sheets that the extended pass converts, byte for byte: in
// a whole style sheet file, in <style> and in style attributes, read as the CSS tokenizer reads them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/extended/extended_pass.h"
#include "engine/page_rewriter.h"
#include "platform/platform.h"
#include "tests/engine/page_values.h"
#include "tests/engine/rewrite_streams.h"

namespace {

struct Case {
  const char* what;
  std::string text;
  std::string expected;  // empty: the text comes out as it went in
  int64_t url_count;
};

// A style sheet or page in \docs\ of www.example.com, also known as example.com.
class CssLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    forms_.extended = true;
    forms_.aliases = {"example.com"};
    page_.relative_dir = page_.tree_dir = "\\docs\\";
    page_.link_forms = &forms_;
  }

  std::string Convert(const std::string& text, bool style_sheet, int64_t* urls) {
    PageContext context = page_.Context();
    context.style_sheet = style_sheet;
    std::string output;
    *urls = RewriteTextExtended(context, text.data(), text.size(), &output);
    return output;
  }

  // Each case as a style sheet file and as the text of a <style> element: the two read the same.
  void CheckSheets(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const std::string expected = c.expected.empty() ? c.text : c.expected;
      int64_t urls = -1;
      EXPECT_EQ(expected, Convert(c.text, true, &urls)) << c.what;
      EXPECT_EQ(c.url_count, urls) << c.what;
      EXPECT_EQ("<style>" + expected + "</style>", Convert("<style>" + c.text + "</style>", false, &urls))
          << "in <style>: " << c.what;
      EXPECT_EQ(c.url_count, urls) << "in <style>: " << c.what;
    }
  }

  void CheckPages(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      int64_t urls = -1;
      EXPECT_EQ(c.expected.empty() ? c.text : c.expected, Convert(c.text, false, &urls)) << c.what;
      EXPECT_EQ(c.url_count, urls) << c.what;
    }
  }

  LinkForms forms_;
  PageValues page_;
};

TEST_F(CssLinks, UrlAndImportForms) {
  CheckSheets({
      {"unquoted", "a{background:url(/docs/i.png)}", "a{background:url(i.png)}", 1},
      {"double quotes, https", "a{background:url(\"https://www.example.com/img/i.png\")}",
       "a{background:url(\"../img/i.png\")}", 1},
      {"single quotes, an alias without scheme", "a{background:url('//example.com/docs/i.png?v=2#x')}",
       "a{background:url('i.png?v=2#x')}", 1},
      {"blanks inside the parentheses, line ends kept", "a{b:url(  /docs/i.png\r\n)}\r\nc{b:URL( \"/docs/j.png\"\t)}",
       "a{b:url(  i.png\r\n)}\r\nc{b:URL( \"j.png\"\t)}", 2},
      {"several in one declaration",
       "a{background:url(/docs/1.png),url(/docs/2.png);cursor:url('/docs/c.cur'),auto}",
       "a{background:url(1.png),url(2.png);cursor:url('c.cur'),auto}", 3},
      {"@import in each form", "@import \"/docs/a.css\";@import '/b.css' screen;@IMPORT url(/docs/c.css);@import/**/\"/docs/d.css\";",
       "@import \"a.css\";@import '../b.css' screen;@IMPORT url(c.css);@import/**/\"d.css\";", 4},
      {"the page ends inside url()", "a{background:url(/docs/i.png", "a{background:url(i.png", 1},
      {"markup in a style sheet is not read", "/* <a href='/docs/a.html'> */ a[href=\"/docs/b\"]{}", "", 0},
  });
}

TEST_F(CssLinks, WhereNothingCounts) {
  CheckSheets({
      {"a comment", "/* url(/docs/a.png) @import '/docs/x.css'; */b{background:url(/docs/b.png)}",
       "/* url(/docs/a.png) @import '/docs/x.css'; */b{background:url(b.png)}", 1},
      {"a comment left open", "b{}/* url(/docs/a.png)", "", 0},
      {"other strings", "a::after{content:\"url(/docs/a.png)\"} b{font-family:'@import \"/docs/b.css\"'}", "", 0},
      {"an escaped quote keeps a string going", "a{content:\"a\\\"b url(/docs/a.png)\"}", "", 0},
      {"a string ends at a line break; what follows is read again",
       "a{content:\"x\n url(/docs/a.png)}", "a{content:\"x\n url(a.png)}", 1},
      {"an @import string broken by a line end", "@import \"/docs/a.css\n\";", "", 0},
      {"an escaped ')' keeps url() going: the blank then makes it a bad url", "a{b:url(x\\) url(/docs/a.png))}", "",
       0},
      {"a bad url ends at its ')'", "a{b:url(/docs/a b.png) url(/docs/c.png)}", "a{b:url(/docs/a b.png) url(c.png)}",
       1},
      {"quotes and '(' inside an unquoted url", "a{b:url(/docs/a\"b.png) c:url(/docs/a(b.png)}", "", 0},
      {"written with CSS escapes", "a{b:url(/docs/a\\.png) c:url(\"/docs/\\62.png\") d:u\\72l(/docs/c.png)}", "", 0},
      {"names that are not url", "a{b:xurl(/docs/1) c:-url(/docs/2) d:5url(/docs/3) e:#url(/docs/4) @url(/docs/5)}",
       "", 0},
      {"a hex escape takes the blank after it into the name", "\\41 url(/docs/a.png)", "", 0},
      {"links that are not the site's",
       "a{b:url(https://other.org/a.png) c:url(//cdn.other.org/b.png) d:url(data:image/png;base64,AA==) "
       "e:url(a.png) f:url(#g) g:url()}",
       "", 0},
  });
}

// In the web root a link to the root is ".", the same folder, in every quoting (in CSS an empty
// URL would name nothing).
TEST_F(CssLinks, EmptyResultIsTheSameFolder) {
  page_.relative_dir = page_.tree_dir = "\\";
  CheckSheets({
      {"each quoting and @import", "a{b:url(/) c:url(\"/\") d:url('https://www.example.com')}@import '/';",
       "a{b:url(.) c:url(\".\") d:url('.')}@import '.';", 4},
  });
}

// An index file name may hold parentheses: in an unquoted url() they would end or spoil the URL,
// so that link stays as found; in quotes the name is added.
TEST_F(CssLinks, IndexFileThatWouldBreakAnUnquotedUrl) {
  TempDir root;
  root.Write("docs/index(1).html", "");
  page_.web_root_dir = root.path + kPlatSeparator;
  forms_.index_file = "index(1).html";
  CheckSheets({
      {"unquoted and quoted folder links", "a{b:url(/docs/) c:url('/docs/') d:url(/docs/a.png)}",
       "a{b:url(/docs/) c:url('index(1).html') d:url(a.png)}", 2},
  });
}

TEST_F(CssLinks, StyleAttributesAndElements) {
  CheckPages({
      {"a style attribute in each quoting",
       "<p style=\"background:url('/docs/a.png')\"><p style='background:url(\"/docs/b.png\")'>"
       "<p style=background:url(/docs/c.png)>",
       "<p style=\"background:url('a.png')\"><p style='background:url(\"b.png\")'><p style=background:url(c.png)>", 3},
      {"a style attribute with other values", "<IMG STYLE='list-style:url(/docs/s.gif)' src=/docs/i.png>",
       "<IMG STYLE='list-style:url(s.gif)' src=i.png>", 2},
      {"a duplicate style attribute is dropped", "<p style='x' style='background:url(/docs/a.png)'>", "", 0},
      {"character references are not decoded", "<p style=\"background:url(&quot;/docs/a.png&quot;)\">", "", 0},
      {"the end tag ends the style sheet, even in a CSS string",
       "<style>a{content:\"</STYLE >\"} b{background:url(/docs/b.png)}</style>",
       "", 0},
      {"the markup after a style element is read again",
       "<style media=print>@import url(/docs/p.css);</style><a href=/docs/a.html>",
       "<style media=print>@import url(p.css);</style><a href=a.html>", 2},
      {"url() in text, a script, a textarea, a comment and a title",
       "<p>url(/docs/1)</p><script>s='url(/docs/2)'</script><textarea>url(/docs/3)</textarea>"
       "<!-- <style>url(/docs/4)</style> --><title>url(/docs/5)</title>",
       "", 0},
      {"a style in SVG: its character data, CDATA sections too",
       "<svg><style>.a{fill:url(#g)} .b{background:url(/docs/b.png)}<![CDATA[.c{background:url(/docs/c.png)}]]>"
       "</style><image href=/docs/i.png /></svg>",
       "<svg><style>.a{fill:url(#g)} .b{background:url(b.png)}<![CDATA[.c{background:url(c.png)}]]>"
       "</style><image href=i.png /></svg>",
       3},
      {"a tag in an SVG style is read as markup",
       "<svg><style>.b{background:url(/docs/b.png)}<a href=/docs/a></style></svg>",
       "<svg><style>.b{background:url(b.png)}<a href=a></style></svg>", 2},
      {"a style in HTML inside SVG is raw text",
       "<svg><foreignObject><style>b{background:url(/docs/b.png)}<a href=/docs/a></style></foreignObject></svg>",
       "<svg><foreignObject><style>b{background:url(b.png)}<a href=/docs/a></style></foreignObject></svg>", 1},
      {"a style of MathML styles nothing", "<math><style>b{background:url(/docs/b.png)}</style></math>", "", 0},
      {"an SVG style style attribute", "<svg><rect style='fill:url(/docs/p.svg#g)'/></svg>",
       "<svg><rect style='fill:url(p.svg#g)'/></svg>", 1},
  });
}

// Generated style sheets and pages with style sheets in them: without a '/' nothing can be a URL
// of the site, so each comes out as it went in; with one, the reading must stay inside the text
// (the sanitizer build checks) and keep every byte before the first slash.
TEST_F(CssLinks, GeneratedStyleSheets) {
  const std::vector<std::string> pieces = {"url(", "URL(", "url('", "url(\"", " url( ", ")", "(", "\\", "\\)", "\\41 ", "\"", "'", "/*", "*/",
                                           "@import", "@import url(", " ", "\n", "\r\n", "#", "x", "5", "-",
                                           "<", "</style>", "<style>", "<svg>", "</svg>", "<![CDATA[", "]]>",
                                           "<p style='", "<p style=\"", "<p style=", ">", "<!--", "-->",
                                           std::string(1, '\0'), "a{b:url(", ";", ","};
  std::mt19937 random(7);
  int converting_rounds = 0;
  for (int round = 0; round < 20000; ++round) {
    const bool with_slash = round % 2 == 1;
    const bool style_sheet = round % 4 < 2;
    std::string text;
    const int count = static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      const std::string& piece = pieces[random() % pieces.size()];
      // Even "/*" is a root-relative URL inside url(); without a slash no piece of it may come.
      if (with_slash || piece.find('/') == std::string::npos) text += piece;
      if (with_slash && random() % 3 == 0) text += "/docs/x";
    }
    int64_t urls = -1;
    const std::string output = Convert(text, style_sheet, &urls);
    if (!with_slash || urls == 0) {
      ASSERT_EQ(text, output) << round;
      ASSERT_EQ(0, urls) << round;
    } else {
      ++converting_rounds;
      const size_t first = text.find('/');
      ASSERT_NE(std::string::npos, first) << round;
      ASSERT_EQ(text.substr(0, first), output.substr(0, first)) << round;
    }
  }
  // The texts do reach the conversion, or the rounds above would show nothing.
  EXPECT_GT(converting_rounds, 200);
}

// Without the extension neither a style sheet nor a page changes, through the pass a run uses.
TEST_F(CssLinks, ExtensionOffLeavesCssAlone) {
  forms_.extended = false;
  TempDir dir;
  for (bool style_sheet : {false, true}) {
    const std::string text =
        "<style>b{background:url(/docs/b.png)}</style><p style=\"background:url(/docs/a.png)\">a{b:url('/docs/c')}";
    PageContext context = page_.Context();
    context.style_sheet = style_sheet;
    FILE* input = OpenPage(dir, text);
    FILE* output = OpenOutput(dir);
    int64_t urls = 0, bytes = -1;
    EXPECT_EQ(kRewriteEndReached, RewritePage(context, input, output, urls, bytes));
    EXPECT_EQ(text, ReadBack(output)) << style_sheet;
    EXPECT_EQ(0, urls) << style_sheet;
    fclose(input);
    fclose(output);
  }
}

}  // namespace
