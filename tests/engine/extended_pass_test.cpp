// extended_pass_test.cpp: which values the extended pass converts, byte for byte, and how it
// reports a page it cannot read or write.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/extended/extended_pass.h"
#include "engine/page_rewriter.h"
#include "tests/engine/page_values.h"
#include "tests/engine/rewrite_streams.h"

namespace {

// One row of a table: a page, what the pass must make of it and how many URLs it must count. An
// empty expected value stands for "unchanged", so a row can't demand an empty output from a page
// that isn't empty. The count holds URLs rather than attributes, so a ping list or a srcset can
// add several.
struct Case {
  const char* what;
  std::string page;
  std::string expected;  // empty: the page comes out as it went in
  int64_t url_count;
};

// A page in \docs\ of www.example.com, also known as example.com.
class ExtendedPass : public ::testing::Test {
 protected:
  // googletest builds a fresh fixture for each test, so a test may move the page to another folder
  // without disturbing the others. The folder begins and ends with a backslash, and its depth
  // gives the number of "../" steps to the root: from \docs\, "/img/x.gif" becomes "../img/x.gif".
  void SetUp() override {
    forms_.extended = true;
    forms_.aliases = {"example.com"};
    page_.relative_dir = page_.tree_dir = "\\docs\\";
    // page_ keeps a pointer to forms_, so both are members of the fixture and live equally long.
    // The context handed to the pass reaches the alias and the extended flag through this pointer.
    page_.link_forms = &forms_;
  }

  // Runs each row on the page as the fixture has it now, so a test that needs another folder must
  // set it before this call. The checks are EXPECTs: a failing row is named by its text and the
  // rows after it still run.
  void CheckCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      std::string output;
      // The page goes in as pointer and length rather than as a C string, so a zero byte in it
      // doesn't end it.
      const int64_t urls = RewriteTextExtended(page_.Context(), c.page.data(), c.page.size(), &output);
      EXPECT_EQ(c.expected.empty() ? c.page : c.expected, output) << c.what;
      EXPECT_EQ(c.url_count, urls) << c.what;
    }
  }

  LinkForms forms_;
  PageValues page_;
};

// Only the URL inside a value may change: the quotes, the blanks around "=", the letter case of
// the name and the other attributes must come out as written. A name is matched by its end, so
// lowsrc counts as src and xlink:href as href. A tag or value still open at the end of the page is
// no tag, and nothing in it is converted.
TEST_F(ExtendedPass, QuotingAndNames) {
  // The page's own folder must not come out as nothing. In "<a href=/docs/ title=x>" an empty
  // result would leave "href= title=x", and HTML skips the blank after "=", so "title=x" would
  // become the value. Hence the ".".
  CheckCases({
      {"double quotes", "<a href=\"https://www.example.com/docs/a.html\">", "<a href=\"a.html\">", 1},
      {"single quotes", "<img src='/img/x.gif'>", "<img src='../img/x.gif'>", 1},
      {"no quotes", "<a href=//example.com/docs/a.html title=x>", "<a href=a.html title=x>", 1},
      {"no quotes before >", "<a href=/docs/a.html>", "<a href=a.html>", 1},
      {"name in capitals, blanks and a line break around =", "<A HREF \r\n=\t'/docs/a.html'>",
       "<A HREF \r\n=\t'a.html'>", 1},
      {"two in one tag, the second without a blank before it",
       "<img src=\"/a.gif\"usemap='/docs/m.map'>", "<img src=\"../a.gif\"usemap='m.map'>", 2},
      {"a duplicate attribute is dropped", "<a href='/docs/a.html' HREF='/docs/b.html'>",
       "<a href='a.html' HREF='/docs/b.html'>", 1},
      {"a slash after an unquoted value is part of it", "<img src=/docs/x/>", "<img src=x/>", 1},
      {"self-closing after a quoted value", "<img src='/docs/x.gif'/>", "<img src='x.gif'/>", 1},
      {"a link to the page's own folder", "<a href=/docs/ title=x>", "<a href=. title=x>", 1},
      {"an empty quoted value", "<a href=\"\">", "", 0},
      {"an attribute without a value", "<a href download>", "", 0},
      {"another host", "<a href='https://other.org/docs/a.html'>", "", 0},
      {"another host, protocol-relative", "<script src=//cdn.other.org/x.js></script>", "", 0},
      {"the classic pass's names by their end", "<img lowsrc='/docs/l.gif'><use xlink:href=\"/docs/s.svg#i\">",
       "<img lowsrc='l.gif'><use xlink:href=\"s.svg#i\">", 2},
      {"the page ends inside a tag", "<a href='/docs/a.html'", "", 0},
      {"the page ends inside a value", "<a href='/docs/a.html>x</a>", "", 0},
      {"a value with a character reference is matched as written",
       "<a href='https://www.example.com/docs/a.html?x=1&amp;y=2'>", "<a href='a.html?x=1&amp;y=2'>", 1},
  });
}

// Shows which names hold a URL. "data" depends on the element: it is converted on object and left
// alone on div. In ping each URL is converted and counted by itself while the blanks between them
// stay as they are, so the double space and the tab of that row survive and the count is 3.
TEST_F(ExtendedPass, EveryAttribute) {
  CheckCases({
      {"the seven the classic pass converts too",
       "<a href=/docs/1><img src=/docs/2 usemap=/docs/3><applet codebase=/docs/4><form action=/docs/5>"
       "<body background=/docs/6><x cgi=/docs/7>",
       "<a href=1><img src=2 usemap=3><applet codebase=4><form action=5><body background=6><x cgi=7>", 7},
      {"the modern ones",
       "<video poster=/docs/p.jpg><button formaction=/docs/f><q cite=/docs/c><img longdesc=/docs/l>"
       "<html manifest=/docs/m><menuitem icon=/docs/i><img data-src=/docs/d><a data-href=/docs/h>",
       "<video poster=p.jpg><button formaction=f><q cite=c><img longdesc=l><html manifest=m>"
       "<menuitem icon=i><img data-src=d><a data-href=h>",
       8},
      {"data of object only", "<object data='/docs/o.swf'></object><div data='/docs/x'>",
       "<object data='o.swf'></object><div data='/docs/x'>", 1},
      {"ping, each URL of the list", "<a ping=\"/docs/p1  https://example.com/docs/p2\t/x\">",
       "<a ping=\"p1  p2\t../x\">", 3},
      {"href in svg", "<svg><a href='/docs/a.html'><text>x</text></a></svg>",
       "<svg><a href='a.html'><text>x</text></a></svg>", 1},
  });
}

// A srcset URL runs up to a blank, and only commas at its end separate it from the next item. So
// "/docs/a.jpg,/docs/b.jpg,," holds one URL with a comma inside, and just its front is shortened,
// to "a.jpg,/docs/b.jpg". After a descriptor a comma ends the item even without a blank, as in
// "2x,/c.jpg", but a comma in parentheses does not.
TEST_F(ExtendedPass, SrcsetAndRefresh) {
  // A content value is a refresh only if http-equiv in the same tag says so, and that attribute
  // may come after it. The decision therefore needs the whole tag, not just the attributes read so
  // far.
  CheckCases({
      {"srcset with descriptors",
       "<img srcset=\"/docs/a.jpg 1x, https://www.example.com/docs/b.jpg 2x,/c.jpg 100w\">",
       "<img srcset=\"a.jpg 1x, b.jpg 2x,../c.jpg 100w\">", 3},
      {"srcset, a comma inside a URL, commas ending one and inside descriptors",
       "<img srcset='/docs/a.jpg,/docs/b.jpg,, /docs/c.jpg (x, y), /docs/d.jpg'>",
       "<img srcset='a.jpg,/docs/b.jpg,, c.jpg (x, y), d.jpg'>", 3},
      {"imagesrcset and data-srcset", "<link rel=preload imagesrcset='/docs/a.jpg 1x'><img data-srcset=/docs/b.jpg>",
       "<link rel=preload imagesrcset='a.jpg 1x'><img data-srcset=b.jpg>", 2},
      {"srcset of another host", "<img srcset='https://cdn.org/a.jpg 1x, /docs/b.jpg 2x'>",
       "<img srcset='https://cdn.org/a.jpg 1x, b.jpg 2x'>", 1},
      {"refresh", "<meta http-equiv=\"Refresh\" content=\"5; url=https://www.example.com/docs/next.html\">",
       "<meta http-equiv=\"Refresh\" content=\"5; url=next.html\">", 1},
      {"refresh, content first, URL in quotes", "<meta content=\"0;URL='/docs/n.html'\" http-equiv=refresh>",
       "<meta content=\"0;URL='n.html'\" http-equiv=refresh>", 1},
      {"refresh without url=", "<meta http-equiv=refresh content='3, /docs/n.html'>",
       "<meta http-equiv=refresh content='3, n.html'>", 1},
      {"content of another meta", "<meta name=x content='/docs/n.html'>", "", 0},
  });
}

// These URLs lie on the site and would be shortened in an ordinary link; another attribute of the
// tag (rel, property or name) keeps them absolute. rel is read as a list of words: "alternate"
// alone keeps the URL, while "alternate stylesheet" is converted like any style sheet.
TEST_F(ExtendedPass, LeftAbsolute) {
  CheckCases({
      {"canonical", "<link rel=\"canonical\" href=\"https://www.example.com/docs/a.html\">", "", 0},
      {"a feed", "<link rel='alternate' type='application/rss+xml' href='https://www.example.com/feed.xml'>", "", 0},
      {"an alternate style sheet is a style sheet",
       "<link rel='alternate stylesheet' href='https://www.example.com/docs/s.css'>",
       "<link rel='alternate stylesheet' href='s.css'>", 1},
      {"og and twitter", "<meta property='og:url' content='https://www.example.com/docs/a.html'>"
                         "<meta name='twitter:image' content='https://www.example.com/docs/i.png'>",
       "", 0},
  });
}

// Many rows put one link inside the region that must be left alone and a second one right behind
// it. The first shows that the region is skipped, the second that it ends where it should: a
// scanner that ran on too far would miss the second link and return a count of 0.
TEST_F(ExtendedPass, WhereNothingCounts) {
  // In the row with the escaped script, "<!--" followed by an inner "<script>" makes the first
  // "</script>" close only the inner one. The outer script runs on to the second "</script>", so
  // the link between them is still script text and just the one behind it is converted.
  CheckCases({
      {"a comment", "<!-- <a href='/docs/a.html'> --><a href='/docs/b.html'>",
       "<!-- <a href='/docs/a.html'> --><a href='b.html'>", 1},
      {"a comment closed by --!>", "<!-- x --!><a href=/docs/b>", "<!-- x --!><a href=b>", 1},
      {"short comments", "<!--><a href=/docs/b><!---><a href=/docs/c>", "<!--><a href=b><!---><a href=c>", 2},
      {"a server-side directive", "<!--#exec cgi=\"/cgi-bin/count\" -->", "<!--#exec cgi=\"../cgi-bin/count\" -->",
       1},
      {"a directive's single-quoted value, as the double-quoted pass reads it",
       "<!--#include virtual='/docs/x.shtml' -->", "", 0},
      {"script", "<script>document.write('<a href=\"/docs/a.html\">')</script><a href=/docs/b>",
       "<script>document.write('<a href=\"/docs/a.html\">')</script><a href=b>", 1},
      {"script end tag in any case", "<script>x</SCRIPT ><img src=/docs/i>", "<script>x</SCRIPT ><img src=i>", 1},
      {"an escaped script holding a script",
       "<script><!-- <script></script> <a href=/docs/a> --></script><a href=/docs/b>",
       "<script><!-- <script></script> <a href=/docs/a> --></script><a href=b>", 1},
      {"textarea", "<textarea><a href=/docs/a></textarea><a href=/docs/b>", "<textarea><a href=/docs/a></textarea><a href=b>",
       1},
      {"title", "<title><a href=/docs/a></title >", "", 0},
      {"style", "<style>a[href='/docs/a'] {}</style><a href=/docs/b>", "<style>a[href='/docs/a'] {}</style><a href=b>", 1},
      {"plaintext", "<plaintext><a href=/docs/a>", "", 0},
      {"noscript is markup with scripting off", "<noscript><img src=/docs/i></noscript>", "<noscript><img src=i></noscript>",
       1},
      {"svg title and style are markup", "<svg><title><a href=/docs/a></a></title><style><a href=/docs/b></style></svg>",
       "<svg><title><a href=a></a></title><style><a href=b></style></svg>", 2},
      {"after svg, title is text again", "<svg><g/></svg><title><a href=/docs/a></title>", "", 0},
      {"an HTML element breaks out of svg", "<svg><p><title><a href=/docs/a></title>", "", 0},
      {"CDATA in svg", "<svg><![CDATA[<a href=/docs/a>]]><a href=/docs/b></svg>",
       "<svg><![CDATA[<a href=/docs/a>]]><a href=b></svg>", 1},
      {"not in text or an end tag", "<p>href='/docs/a' < a href=/docs/b></p href=/docs/c>", "", 0},
      {"a doctype and a processing instruction", "<!DOCTYPE html><?xml href='/docs/a'?><a href=/docs/b>",
       "<!DOCTYPE html><?xml href='/docs/a'?><a href=b>", 1},
  });
}

// What SVG and MathML do to the reading: where <title>, <style> and <script> are raw text again,
// where "<![CDATA[" begins a section, and which end tags leave foreign content. "/docs/a" in a raw
// text stays as it is; read as markup, it becomes "a".
TEST_F(ExtendedPass, ForeignContentAndTheTree) {
  // The rows use title, style or script as a probe for where the reader thinks it is. For example,
  // "svg" right inside "math" becomes a MathML element, so its foreignObject is no way back into
  // HTML and the title in it is markup: the link becomes "a". In "<b><svg><desc><svg></b>" the
  // desc bounds the search for an open b, so the end tag is ignored, the inner svg stays open and
  // the title is markup again.
  CheckCases({
      {"annotation-xml holding HTML: its title is raw text",
       "<math><annotation-xml encoding=\"text/html\"><title><a href=/docs/a></title></annotation-xml></math>", "", 0},
      {"annotation-xml holding XHTML, in any case",
       "<math><annotation-xml encoding='Application/XHTML+XML'><style><a href=/docs/a></style>", "", 0},
      {"annotation-xml of another encoding (a blank counts) holds MathML",
       "<math><annotation-xml encoding=\"text/html \"><title><a href=/docs/a></title>",
       "<math><annotation-xml encoding=\"text/html \"><title><a href=a></title>", 1},
      {"svg in annotation-xml is SVG, with its integration points",
       "<math><annotation-xml><svg><foreignObject><title><a href=/docs/a></title>", "", 0},
      {"svg right inside math is a MathML element, and so is what it holds",
       "<math><svg><foreignObject><title><a href=/docs/a></title>",
       "<math><svg><foreignObject><title><a href=a></title>", 1},
      {"math right inside svg is an SVG element", "<svg><math><mi><script><a href=/docs/a></script>",
       "<svg><math><mi><script><a href=a></script>", 1},
      {"mglyph in a MathML text element is MathML", "<math><mi><mglyph><title><a href=/docs/a></title></mglyph></mi>",
       "<math><mi><mglyph><title><a href=a></title></mglyph></mi>", 1},
      {"other elements in it are HTML", "<math><mi><title><a href=/docs/a></title></mi>", "", 0},
      {"CDATA in an integration point", "<svg><foreignObject><![CDATA[ > <a href=/docs/a> ]]><a href=/docs/b>",
       "<svg><foreignObject><![CDATA[ > <a href=/docs/a> ]]><a href=b>", 1},
      {"not in HTML inside it: a bogus comment up to the first '>'",
       "<svg><foreignObject><div><![CDATA[ > <a href=/docs/a> ]]>",
       "<svg><foreignObject><div><![CDATA[ > <a href=a> ]]>", 1},
      {"an end tag of the HTML element around svg leaves it", "<div><svg><g></div><title><a href=/docs/a></title>", "",
       0},
      {"a stray end tag does not", "<div><svg><g></span><title><a href=/docs/a></title>",
       "<div><svg><g></span><title><a href=a></title>", 1},
      {"</br> leaves foreign content", "<p><svg></br><title><a href=/docs/a></title>", "", 0},
      {"</svg> right inside foreignObject closes the svg", "<svg><foreignObject></svg><title><a href=/docs/a></title>",
       "", 0},
      {"an integration point's end tag is ignored while HTML is open in it",
       "<svg><desc><span></desc><title><a href=/docs/a></title>", "", 0},
      {"and closes it otherwise", "<svg><desc></desc><title><a href=/docs/a></title>",
       "<svg><desc></desc><title><a href=a></title>", 1},
      {"an end tag of HTML below an integration point does not reach past it",
       "<b><svg><desc><svg></b><title><a href=/docs/a></title>", "<b><svg><desc><svg></b><title><a href=a></title>", 1},
      {"svg in a table cell", "<table><tr><td><svg><title><a href=/docs/a></title></svg></td></tr></table>",
       "<table><tr><td><svg><title><a href=a></title></svg></td></tr></table>", 1},
      {"svg right in a table, moved out of it, is SVG still", "<table><svg><style><a href=/docs/a></style></svg></table>",
       "<table><svg><style><a href=a></style></svg></table>", 1},
      {"</table> closes its cell and the svg in it", "<table><tr><td><svg><g></table><title><a href=/docs/a></title>", "",
       0},
      {"svg in a select is SVG, as a select's content is read today",
       "<select><svg><title><a href=/docs/a></title></svg></select>",
       "<select><svg><title><a href=a></title></svg></select>", 1},
  });
}

// The path a reference leads to from the page or folder at base (a path from the root): a URL
// of the site (any scheme, or none) gives its path, a relative one is joined to base's folder,
// and the dot segments go.
std::string Resolve(const std::string& base, const std::string& reference) {
  // This helper shares no code with the pass, so it can judge the tables' expected pages
  // independently. It drops the host without looking at it and therefore must be given only URLs
  // of the site. base has to start with a slash.
  std::string path;
  const size_t scheme = reference.find("//");
  // A "//" counts as the start of a host only at the front or right after a colon; elsewhere it is
  // part of the path. Testing for position 0 first also keeps the index scheme - 1 from running
  // below zero.
  if (scheme != std::string::npos && (scheme == 0 || reference[scheme - 1] == ':')) {
    const size_t slash = reference.find('/', scheme + 2);
    path = slash == std::string::npos ? "/" : reference.substr(slash);
  } else if (!reference.empty() && reference[0] == '/') {
    path = reference;
  } else {
    // Everything after the last slash of base is dropped, so a base naming a file counts as its
    // folder. From "/docs/page.html", "../x/" gives "/docs/../x/", which the loop below reduces to
    // "/x/".
    path = base.substr(0, base.rfind('/') + 1) + reference;
  }
  std::vector<std::string> kept;
  // Each of the three branches above yields a path with a leading slash, so the first segment
  // begins at 1.
  size_t at = 1;
  for (;;) {
    const size_t slash = path.find('/', at);
    const std::string segment = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (segment == "..") {
      // A ".." with nothing left to remove is ignored, so a path never climbs above the root.
      if (!kept.empty()) kept.pop_back();
      // A dot segment at the very end names a folder, and the empty segment keeps its closing
      // slash: "/docs/sub/.." gives "/docs/", not "/docs". Without the slash, a link joined to the
      // result would lose "docs" as if it were a file name.
      if (slash == std::string::npos) kept.push_back("");
    } else if (segment == ".") {
      if (slash == std::string::npos) kept.push_back("");
    } else {
      kept.push_back(segment);
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::string resolved;
  for (const std::string& segment : kept) resolved += "/" + segment;
  return resolved.empty() ? "/" : resolved;
}

// The double-quoted values of href and src in order, and the first <base href>.
std::vector<std::string> QuotedLinks(const std::string& page, std::string* base) {
  // A plain text search, not a parser: it knows nothing of comments, SVG or single quotes. It is
  // right only for pages whose links are all double-quoted and whose first "<base href" in the
  // text is also the first in the tree, so the caller must leave the others out.
  std::vector<std::string> links;
  base->clear();
  bool base_seen = false;
  for (size_t at = 0; (at = page.find("=\"", at)) != std::string::npos; at += 2) {
    const size_t end = page.find('"', at + 2);
    const std::string value = page.substr(at + 2, end - at - 2);
    // The nearest "<" before the "=" is taken as the start of the tag the value belongs to, so no
    // double-quoted value may follow a "<" that opens no tag.
    const size_t tag = page.rfind('<', at);
    if (!base_seen && page.compare(tag, 10, "<base href") == 0) {
      *base = value;
      base_seen = true;
    } else if (page.compare(tag, 5, "<base") != 0) {
      links.push_back(value);
    }
  }
  return links;
}

// A page in /docs/ with a <base href>: each converted link, resolved against the converted base
// (itself resolved against the page), leads where the link led from the original base. Links
// that lead elsewhere, or a base that does, leave the page as it is.
TEST_F(ExtendedPass, BaseHref) {
  // Two steps lead to each result: the base is shortened against the page's folder, and the links
  // against the folder the base names. With base "/docs/sub/", the base becomes "sub/",
  // "/docs/a.html" becomes "../a.html" and "/img/x.gif" becomes "../../img/x.gif". The base counts
  // as a URL of its own when it changes, which makes 3 here; "rel.html" is already relative and
  // isn't counted.
  const std::vector<Case> cases = {
      {"a base naming a folder of the site",
       "<base href=\"https://www.example.com/docs/sub/\"><a href=\"/docs/a.html\"><img src=\"https://example.com/img/x.gif\">"
       "<a href=\"rel.html\">",
       "<base href=\"sub/\"><a href=\"../a.html\"><img src=\"../../img/x.gif\"><a href=\"rel.html\">", 3},
      {"after the links it applies to", "<a href=\"/docs/a.html\"><head><base href=\"/other/\">",
       "<a href=\"../docs/a.html\"><head><base href=\"../other/\">", 2},
      {"naming a page: its folder counts", "<base href=\"http://www.example.com/docs/sub/index.html\"><a href=\"/docs/sub/b.html\">",
       "<base href=\"sub/index.html\"><a href=\"b.html\">", 2},
      {"relative to the page", "<base href=\"../x/\"><a href=\"/docs/a.html\"><a href=\"/x/\">",
       "<base href=\"../x/\"><a href=\"../docs/a.html\"><a href=\".\">", 2},
      {"with dot segments", "<base href=\"/docs/sub/../deep/.\"><a href=\"/docs/deep/d.html\">",
       "<base href=\"sub/../deep/.\"><a href=\"d.html\">", 2},
      {"a last segment of \"..\" names a folder", "<base href=\"/docs/sub/..\"><a href=\"/docs/a.html\">",
       "<base href=\"sub/..\"><a href=\"a.html\">", 2},
      {"only the first with an href counts",
       "<base target=\"_top\"><base href=\"/a/\"><base href=\"/b/\"><a href=\"/x.html\">",
       "<base target=\"_top\"><base href=\"../a/\"><base href=\"../b/\"><a href=\"../x.html\">", 3},
      {"naming the page's own folder", "<base href=\"//example.com/docs/\"><a href=\"/docs/a.html\">",
       "<base href=\".\"><a href=\"a.html\">", 2},
      {"an empty one is the page's address", "<base href=\"\"><a href=\"/docs/a.html\">",
       "<base href=\"\"><a href=\"a.html\">", 1},
      {"a base in SVG is not the page's", "<svg><base href=\"/other/\"></base></svg><a href=\"/docs/a.html\">",
       "<svg><base href=\"../other/\"></base></svg><a href=\"a.html\">", 2},
      {"a directive is resolved by the server, against the page",
       "<base href=\"/x/\"><!--#exec cgi=\"/docs/c.cgi\" -->",
       "<base href=\"../x/\"><!--#exec cgi=\"c.cgi\" -->", 2},
      {"links and directives in turns, each against its own",
       "<base href=\"/x/y/\"><a href=\"/x/y/a.html\"><!--#exec cgi=\"/docs/c.cgi\" --><a href=\"/x/b.html\">"
       "<!--#exec cgi=\"/d.cgi\" --><img src=\"/x/y/z/i.gif\">",
       "<base href=\"../x/y/\"><a href=\"a.html\"><!--#exec cgi=\"c.cgi\" --><a href=\"../b.html\">"
       "<!--#exec cgi=\"../d.cgi\" --><img src=\"z/i.gif\">", 6},
      {"a base on another host", "<base href=\"https://cdn.other.org/\"><a href=\"/docs/a.html\"><a href=\"https://www.example.com/b\">",
       "", 0},
      {"a directive still converted under a base elsewhere",
       "<base href=\"https://cdn.other.org/\"><!--#exec cgi=\"/docs/c.cgi\" --><a href=\"/docs/a.html\">",
       "<base href=\"https://cdn.other.org/\"><!--#exec cgi=\"c.cgi\" --><a href=\"/docs/a.html\">", 1},
      {"the same, the base after it",
       "<!--#exec cgi=\"/docs/c.cgi\" --><a href=\"/docs/a.html\"><base href=\"https://cdn.other.org/\">",
       "<!--#exec cgi=\"c.cgi\" --><a href=\"/docs/a.html\"><base href=\"https://cdn.other.org/\">", 1},
      {"protocol-relative, on another host", "<base href=\"//other.org/docs/\"><a href=\"/docs/a.html\">", "", 0},
      {"another scheme", "<base href=\"file:///c:/site/\"><a href=\"/docs/a.html\">", "", 0},
      {"one above the web root", "<base href=\"/../x/\"><a href=\"/docs/a.html\">", "", 0},
      {"one with an empty segment", "<base href=\"/x//y/\"><a href=\"/docs/a.html\">", "", 0},
      {"a style sheet before the base resolves against it too",
       "<style>p{background:url(/docs/sub/p.png)}</style><base href=\"/docs/sub/\"><p style='background:url(/img/x.gif)'>",
       "<style>p{background:url(p.png)}</style><base href=\"sub/\"><p style='background:url(../../img/x.gif)'>", 3},
      {"style sheets kept under a base elsewhere",
       "<style>p{background:url(/docs/p.png)}</style><base href=\"https://cdn.other.org/\"><p style='background:url(/img/x.gif)'>",
       "", 0},
  };
  // This compares the pass with the table. The loop below then checks the table itself, since it
  // reads the expected pages and not the output: a wrong expectation can't pass just because the
  // pass makes the same mistake.
  CheckCases(cases);
  const std::string page_address = "/docs/page.html";
  for (const Case& c : cases) {
    // Unchanged rows would only be compared with themselves. Rows with directives or SVG would
    // mislead QuotedLinks: under base "/x/" it would take the directive's "c.cgi" for a link to
    // "/x/c.cgi", though it is relative to the page and means "/docs/c.cgi".
    if (c.expected.empty() || c.page.find("<!--") != std::string::npos || c.page.find("<svg>") != std::string::npos)
      continue;
    std::string base_before, base_after;
    const std::vector<std::string> before = QuotedLinks(c.page, &base_before);
    const std::vector<std::string> after = QuotedLinks(c.expected, &base_after);
    // The loop below indexes both lists by the size of the first, so a difference in size has to
    // end the test here.
    ASSERT_EQ(before.size(), after.size()) << c.what;
    // An empty base means either that no base has an href or that the href is empty; in both cases
    // links start from the page's own address. Passing "" on to Resolve would give the folder
    // "/docs/" instead of the page.
    const std::string resolved_before = Resolve(page_address, base_before.empty() ? page_address : base_before);
    const std::string resolved_after = Resolve(page_address, base_after.empty() ? page_address : base_after);
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(Resolve(resolved_before, before[i]), Resolve(resolved_after, after[i])) << c.what << ": " << before[i];
  }
}

// In the web root a link to the root comes out empty: where that would join the next item or
// attribute, it is written as the same folder.
// As a browser has it, only the first <base href> of the document's tree counts: one in a
// template's content, a comment, SVG or MathML, raw text, or a <noscript> (raw text to a browser
// that runs scripts) is no base, and its href, where it is read as markup, is a link of the page.
TEST_F(ExtendedPass, OnlyTheDocumentsFirstBaseCounts) {
  page_.relative_dir = page_.tree_dir = "\\docs\\sub\\";
  const std::string link = "<a href=\"/img/x.png\">";
  const std::string converted = "<a href=\"../../img/x.png\">";
  std::vector<Case> cases = {
      {"in a template", "<template><base href=\"/other/\"></template>" + link,
       "<template><base href=\"../../other/\"></template>" + converted, 2},
      {"in a template never closed, also for the links before it", link + "<template><base href=\"/other/\">",
       converted + "<template><base href=\"../../other/\">", 2},
      {"in a template within a template", "<template><template></template><base href=\"/other/\"></template>" + link,
       "<template><template></template><base href=\"../../other/\"></template>" + converted, 2},
      {"in a comment", "<!--<base href=\"/other/\">-->" + link, "<!--<base href=\"/other/\">-->" + converted, 1},
      {"in MathML", "<math><base href=\"/other/\"></math>" + link, "<math><base href=\"../../other/\"></math>" + converted,
       2},
      {"in a noscript", "<noscript><base href=\"/other/\"></noscript>" + link,
       "<noscript><base href=\"../../other/\"></noscript>" + converted, 2},
      // The next base of the tree is the page's, for the links before it too.
      {"a base after one in a template", "<template><base href=\"/a/\"></template><base href=\"/docs/\"><a href=\"/docs/x.html\">",
       "<template><base href=\"../a/\"></template><base href=\"../\"><a href=\"x.html\">", 3},
      {"a base after a closed template", "<template></template><base href=\"/docs/\"><a href=\"/docs/x.html\">",
       "<template></template><base href=\"../\"><a href=\"x.html\">", 2},
      {"a base after a noscript", "<noscript><p></noscript><base href=\"/docs/\"><a href=\"/docs/x.html\">",
       "<noscript><p></noscript><base href=\"../\"><a href=\"x.html\">", 2},
      // An HTML element in SVG's foreignObject is one of the document's.
      {"in a foreignObject", "<svg><foreignObject><base href=\"/docs/\"></foreignObject></svg><a href=\"/docs/x.html\">",
       "<svg><foreignObject><base href=\"../\"></foreignObject></svg><a href=\"x.html\">", 2},
  };
  // In these elements the base is plain text, so its href stays as written and just the link
  // behind the element counts: 1, against 2 for a template, where the base's href is converted as
  // a link.
  for (const char* raw : {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"}) {
    const std::string element = raw;
    const std::string inside = "<" + element + "><base href=\"/other/\"></" + element + ">";
    // The row keeps the pointer raw, which points to a string literal and stays valid; a pointer
    // into the local string element would dangle once this round ends.
    cases.push_back({raw, inside + link, inside + converted, 1});
  }
  CheckCases(cases);
}

// Under a base that names a file, an empty link would name that file: the folder is "./".
TEST_F(ExtendedPass, EmptyResultUnderABaseNamingAFile) {
  // Two folders deep, the base itself gets "../../" in front. The link names the bare host, that
  // is the root, which is also the folder of the base "/x<y": nothing is left to write, so the
  // form chosen has to name the folder explicitly. The "<" in that base also shows that a quoted
  // value may hold one without starting a tag.
  page_.relative_dir = page_.tree_dir = "\\docs\\sub\\";
  CheckCases({
      {"a file of the web root", "<base href='/x<y'><a href='http://www.example.com'>",
       "<base href='../../x<y'><a href='./'>", 2},
      {"a folder of the web root", "<base href='/'><a href='http://www.example.com'>",
       "<base href='../../'><a href='.'>", 2},
      {"a file in a folder: its folder is no empty result", "<base href='/docs/x.html'><a href='/docs/'>",
       "<base href='../x.html'><a href='.'>", 2},
  });
}

// A link to the web root from a page there is "." in every quoting: it never comes out empty.
TEST_F(ExtendedPass, EmptyResultsKeepTheirPlace) {
  page_.relative_dir = page_.tree_dir = "\\";
  CheckCases({
      {"unquoted", "<a href=/ title=x>", "<a href=. title=x>", 1},
      {"in a srcset", "<img srcset='https://example.com 1x, /b.jpg 2x'>", "<img srcset='. 1x, b.jpg 2x'>", 2},
      // An empty value would name the page itself.
      {"in quotes", "<a href='/'>", "<a href='.'>", 1},
  });
}

// Without any extended link, every byte of the page comes out as it went in, line ends and all.
TEST_F(ExtendedPass, PageWithoutLinksIsCopied) {
  using namespace std::string_literals;
  // The s suffix takes the length from the literal, so the zero bytes are part of the page;
  // without it the string would end at the first one. The page also holds line ends of different
  // kinds and stops right after a "<", so the pass has to cope with a tag start that has nothing
  // behind it.
  const std::string page = "\xEF\xBB\xBF<html>\r\n<a href='other.html'>x</a>\n\0<p a=b>\r\0\xFF<"s;
  std::string output;
  EXPECT_EQ(0, RewriteTextExtended(page_.Context(), page.data(), page.size(), &output));
  EXPECT_EQ(page, output);
}

// Generated pages of markup fragments: without a '/' no value can be a URL of the site, so every
// page comes out as it went in; with one, the pass must still read only inside the page (the
// sanitizer build checks) and keep every byte before the first converted value.
TEST_F(ExtendedPass, GeneratedMarkup) {
  // Many pieces are halves, such as an opening quote, "<!--" or "<title>", so that random joins
  // leave values, comments and raw text open at the end of the page. The zero byte is built by
  // length, as a literal "\0" would convert to an empty string.
  const std::vector<std::string> pieces = {"<", ">", "</", "<!--", "-->", "--!>", "<!", "<?", "<![CDATA[", "]]>",
                                           "\"", "'", "=", " ", "\t", "\r\n", "a", "href", "src", "srcset",
                                           "ping", "script", "svg", "title", "style", "math", "foreignObject",
                                           "meta", "http-equiv", "refresh", "content", "url", ";", ",", "1x", "#",
                                           "link", "rel", "canonical", "object", "data", "textarea", "p", std::string(1, '\0'),
                                           "<a href=", "<img src='", "<img srcset=\"", " ping=", "<svg>", "<title>",
                                           "<script>", "</script>", "<meta http-equiv=refresh content='0;url="};
  // The seed is fixed and the standard defines the numbers this generator yields, so a failing
  // round comes back with the same page on every run. The plain remainder is used below because
  // library distributions may give different results on different platforms.
  std::mt19937 random(13);
  int converting_rounds = 0;
  for (int round = 0; round < 20000; ++round) {
    // Even rounds have no site path and must not change; odd rounds may convert. That makes 10000
    // pages of each kind.
    const bool with_slash = round % 2 == 1;
    std::string page;
    // From 0 to 39 pieces: a count of 0 gives the empty page, which the pass must accept as well.
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      page += pieces[random() % pieces.size()];
      if (with_slash && random() % 3 == 0) page += "/docs/x";
    }
    std::string output;
    const int64_t urls = RewriteTextExtended(page_.Context(), page.data(), page.size(), &output);
    if (!with_slash) {
      // ASSERT stops at the first bad page, so a fault doesn't fill the log with thousands of
      // failures; the round printed is enough to find the page again.
      ASSERT_EQ(page, output) << round;
      ASSERT_EQ(0, urls) << round;
    } else if (urls == 0) {
      // A count of 0 must mean that the page is untouched, even if site paths stand in it where
      // they are no links.
      ASSERT_EQ(page, output) << round;
    } else {
      ++converting_rounds;
      // The first "/docs/x" in the text stands at or before the first converted value, so the
      // bytes ahead of it must be the same in both. What follows isn't checked here, because the
      // right result depends on how the random markup reads.
      const size_t first = page.find("/docs/x");
      ASSERT_NE(std::string::npos, first) << round;
      ASSERT_EQ(page.substr(0, first), output.substr(0, first)) << round;
    }
  }
  // The pages do reach the conversion, or the rounds above would show nothing.
  EXPECT_GT(converting_rounds, 500);
}

// The extended pass is chosen by the link forms, and reports as the double-quoted pass does.
TEST_F(ExtendedPass, RewritePageChoosesItAndReportsFailures) {
  TempDir dir;
  const std::string page = "<img src='/docs/x.gif'>";
  {
    FILE* input = OpenPage(dir, page);
    FILE* output = OpenOutput(dir);
    // bytes starts at -1, a value no page can have, so the failure cases below can tell "left
    // alone" from "set to 0".
    int64_t urls = 0, bytes = -1;
    EXPECT_EQ(kRewriteEndReached, RewritePage(page_.Context(), input, output, urls, bytes));
    EXPECT_EQ("<img src='x.gif'>", ReadBack(output));
    EXPECT_EQ(1, urls);
    // bytes reports the size of the page read, 23, not that of the 17 bytes written.
    EXPECT_EQ(static_cast<int64_t>(page.size()), bytes);
    fclose(input);
    fclose(output);
  }
  {
    FILE* input = OpenUnreadablePage(dir, page);
    FILE* output = OpenOutput(dir);
    int64_t urls = 0, bytes = -1;
    EXPECT_EQ(kRewriteReadFailed, RewritePage(page_.Context(), input, output, urls, bytes));
    EXPECT_EQ(0, urls);
    EXPECT_EQ(-1, bytes);
    fclose(input);
    fclose(output);
  }
  // Streams that fail part of the way aren't available everywhere, so these cases run only where
  // they are.
  if (kLimitedStreamsAvailable) {
    // Without a buffer the write itself fails. With one, a stdio write can succeed and the error
    // show only when the buffer is flushed, so the pass has to notice both before it reports
    // success.
    for (bool buffered : {false, true}) {
      // The writer holds a pointer to sink, and closing the stream may still flush into it, so
      // sink must outlive the fclose at the end of the round.
      std::string sink;
      FILE* input = OpenPage(dir, page);
      FILE* output = OpenLimitedWriter(&sink, 5, buffered);
      int64_t urls = 0, bytes = -1;
      EXPECT_EQ(kRewriteWriteFailed, RewritePage(page_.Context(), input, output, urls, bytes)) << buffered;
      // A URL was converted before the write failed, yet the count stays 0: a page that wasn't
      // written in full adds nothing to the totals.
      EXPECT_EQ(0, urls);
      EXPECT_EQ(-1, bytes);
      fclose(input);
      fclose(output);
    }
    std::string sink;
    // Here reading breaks off inside the page instead of at its start. The output must stay empty
    // all the same, so the page has to be read to its end before the first byte is written; a base
    // found late can change links before it anyway.
    FILE* input = OpenLimitedReader(page, 4);
    FILE* output = OpenOutput(dir);
    int64_t urls = 0, bytes = -1;
    EXPECT_EQ(kRewriteReadFailed, RewritePage(page_.Context(), input, output, urls, bytes));
    EXPECT_EQ("", ReadBack(output)) << "nothing of a page that could not be read is written";
    fclose(input);
    fclose(output);
  }
}

}  // namespace
