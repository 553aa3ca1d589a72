// differential_test.cpp: the extended pass reads attribute values where an independent HTML parser
// finds them, on generated pages and on the HTML documentation installed on this machine.
#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/extended/extended_pass.h"
#include "tests/engine/page_values.h"

namespace {

using Spans = std::vector<std::pair<size_t, size_t>>;

// The values the other parser gives elements, wherever their attributes come from a start tag of
// the page: an element it made itself holds none but those of a later <html> or <body> tag, and
// the copies of formatting elements hold their original's. Not those made from an end tag.
void CollectParsed(const GumboNode* node, const std::string& page, Spans* spans) {
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
  const GumboElement& element = node->v.element;
  if ((node->parse_flags & GUMBO_INSERTION_CONVERTED_FROM_END_TAG) == 0) {
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      const GumboStringPiece& value = attribute->original_value;
      // An attribute without a value is given its name as its value.
      if (!value.data || value.data == attribute->original_name.data) continue;
      const size_t begin = static_cast<size_t>(value.data - page.data());
      if (begin >= page.size()) continue;
      const bool quoted = value.length >= 2 && (value.data[0] == '"' || value.data[0] == '\'');
      if (quoted) spans->push_back({begin + 1, begin + value.length - 1});
      else spans->push_back({begin, begin + value.length});
    }
  }
  for (unsigned i = 0; i < element.children.length; ++i)
    CollectParsed(static_cast<const GumboNode*>(element.children.data[i]), page, spans);
}

Spans ParsedValues(const std::string& page) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
  Spans spans;
  CollectParsed(output->root, page, &spans);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  std::sort(spans.begin(), spans.end());
  spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
  return spans;
}

Spans ConsideredValues(const std::string& page) {
  LinkForms forms;
  forms.extended = true;
  PageValues values;
  values.link_forms = &forms;
  std::string output;
  std::vector<ValueSpan> considered;
  RewriteTextExtended(values.Context(), page.data(), page.size(), &output, &considered);
  Spans spans;
  for (const ValueSpan& span : considered) spans.push_back({span.begin, span.end});
  std::sort(spans.begin(), spans.end());
  spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
  return spans;
}

// Empty when both read the same values; else the first value only one of them read, in its place.
std::string Difference(const std::string& page) {
  const Spans parsed = ParsedValues(page);
  const Spans considered = ConsideredValues(page);
  if (parsed == considered) return "";
  Spans only_parsed, only_considered;
  std::set_difference(parsed.begin(), parsed.end(), considered.begin(), considered.end(),
                      std::back_inserter(only_parsed));
  std::set_difference(considered.begin(), considered.end(), parsed.begin(), parsed.end(),
                      std::back_inserter(only_considered));
  const bool missed = !only_parsed.empty() && (only_considered.empty() || only_parsed[0] < only_considered[0]);
  const auto span = missed ? only_parsed[0] : only_considered[0];
  const size_t from = span.first > 120 ? span.first - 120 : 0;
  std::ostringstream text;
  text << (missed ? "not read by the pass" : "read by the pass only") << " at " << span.first << ": ..."
       << page.substr(from, span.first - from) << "[[" << page.substr(span.first, span.second - span.first)
       << "]]" << page.substr(span.second, 40) << "...";
  return text.str();
}

// Pages of random markup in the forms the tokenizer distinguishes. Left out, since there the other
// parser follows older rules than the current ones (which the pass follows):
// - inside <select>, anything but option, optgroup and text: the other parser drops other start
//   tags there, and reads the text of <title>, <xmp>, <iframe>, <noembed>, <noframes> and
//   <plaintext> as markup, where the current rules read a select's content as a body's;
// - </br>, and </p> without an open p, in SVG or MathML: the current rules leave foreign content
//   there, the other parser stays in it;
// - a table inside an integration point: after it, the other parser may ignore the integration
//   point's end tag (seen inside tables), which the current rules honour;
// - an end tag with blanks or attributes in SVG or MathML (see Close);
// - an unquoted value that begins with a character reference (see Attributes);
// - "</>", which the tokenizer drops: the other parser then reads the tag after it wrongly;
// - a stray end tag in an integration point (see PointContent), and SVG or MathML inside one
//   (see Flow): around their end tags the other parser strays from the current rules;
// - CDATA inside a table (see Bogus).
// Every element is ended, and none is made self-closing unless void or foreign: around elements
// left open, the reopening of formatting elements and the moving of content out of tables decide
// what the other parser keeps, beyond the tokenizer's reading (which is what the pass follows).
// Left out as well, because the tree drops a start tag's attributes though the tokenizer reads
// them (the pass converts by the tokenizer's reading): a second <html> or <body>, <head>, table
// parts outside a table, a <form> inside a form or a table, a <noscript> inside one in the head.
class MarkupGenerator {
 public:
  explicit MarkupGenerator(unsigned seed) : random_(seed) {}

  std::string Page() {
    out_.clear();
    if (Chance(3)) out_ += Pick({"<!DOCTYPE html>", "<!doctype HTML PUBLIC \"-//x//y\" 'a>b'>", "<!DOCTYPE>"});
    if (Chance(3)) Open("html", false);
    if (Chance(2)) Open(Chance(2) ? "body" : "BODY", false);
    const int count = 1 + Number(8);
    for (int i = 0; i < count; ++i) Flow(0);
    if (Chance(10)) {
      out_ += "<plaintext>";
      Flow(0);
    }
    return out_;
  }

 private:
  bool Chance(int one_in) { return random_() % static_cast<unsigned>(one_in) == 0; }
  int Number(int below) { return static_cast<int>(random_() % static_cast<unsigned>(below)); }
  const char* Pick(std::initializer_list<const char*> choices) { return choices.begin()[Number(static_cast<int>(choices.size()))]; }

  void Blanks() { out_ += Pick({" ", "  ", "\t", "\n", "\r\n", " \f"}); }

  std::string ValueText(const char* extra) {
    std::string text;
    const int count = Number(5);
    for (int i = 0; i < count; ++i) {
      text += Pick({"/docs/a.html", "x", "https://www.example.com/", "&amp;", "1x,", "#f", "?q=1"});
      if (Chance(3)) text += extra;
    }
    return text;
  }

  // The attributes of a tag, in every quoting and spacing, names in any case, duplicates among them.
  void Attributes() {
    const int count = Number(5);
    std::string previous = "href";
    for (int i = 0; i < count; ++i) {
      if (i == 0 || !Chance(4)) Blanks();
      if (Chance(8)) out_ += "/ ";
      std::string name = Chance(5) ? previous
                                   : Pick({"href", "HREF", "Src", "src", "class", "title", "data-x", "srcset",
                                           "xlink:href", "id", "content", "style", "a-b", "on"});
      if (Chance(6)) name[0] = static_cast<char>(toupper(name[0]));
      previous = name;
      out_ += name;
      switch (Number(6)) {
        case 0: break;  // no value
        case 1:
          out_ += "=";
          if (Chance(3)) out_ += "\"\"";
          else out_ += "\"" + ValueText(Pick({"'", ">", "<", " ", "=", "/", "\n"})) + "\"";
          break;
        case 2:
          if (Chance(2)) Blanks();
          out_ += "=";
          if (Chance(2)) Blanks();
          out_ += "'" + ValueText(Pick({"\"", ">", "<", " ", "`"})) + "'";
          break;
        case 3: {
          out_ += "=";
          // The other parser places an unquoted value that begins with a character reference
          // after that reference: such a value begins with another character here.
          const std::string value = ValueText(Pick({"\"", "'", "<", "=", "`", "/"}));
          out_ += value.empty() || value[0] == '&' ? "v" + value : value;
          break;
        }
        case 4: out_ += Chance(2) ? "=" : " = "; break;  // a value left out before the next name or '>'
        default: out_ += "=/docs/b.html"; break;
      }
    }
    if (Chance(3)) Blanks();
  }

  // A start tag; the end of it is "/>" when self_closing.
  void Open(const char* name, bool self_closing) {
    out_ += "<";
    out_ += name;
    Attributes();
    out_ += self_closing ? (Chance(2) ? "/>" : " />") : ">";
  }
  // An end tag. The other parser does not see that one with blanks or attributes ends an SVG or
  // MathML element: plain is set there.
  void Close(const char* name, bool plain = false) {
    out_ += "</";
    out_ += name;
    if (!plain && Chance(5)) out_ += Chance(2) ? " class=x" : "\t";
    out_ += ">";
  }

  void Text() {
    out_ += Pick({"text", " a < b ", "&amp;", "x>y", "<3", "< a href=x>", "</ x href=y>", "<>", "\n", "a=b"});
  }

  void Comment() {
    switch (Number(6)) {
      case 0: out_ += "<!-->"; return;
      case 1: out_ += "<!--->"; return;
      case 2: out_ += "<!---->"; return;
      default: break;
    }
    // A body that would end the comment before its end, or open it with a short form, would
    // leave the generator's markup inside or after it other than meant: another is drawn.
    std::string body;
    do {
      body.clear();
      const int count = 1 + Number(5);
      for (int i = 0; i < count; ++i) body += Pick({" ", "<a href='/x'>", "-", "--", "!", ">", "x", "<!--", "<!", "->"});
    } while (body.find("-->") != std::string::npos || body.find("--!>") != std::string::npos || body[0] == '>' ||
             body.compare(0, 2, "->") == 0);
    out_ += "<!--" + body;
    out_ += Chance(3) ? "--!>" : "-->";
  }

  // In SVG, MathML and an integration point "<![CDATA[" begins a CDATA section; inside a table
  // the other parser fails an assertion on one, so none is generated there.
  void Bogus() {
    const char* piece = Pick({"<?xml href='>' ?>", "<!x href=a>", "</3 href=a>", "<!- <a href=b> ->", "<![CDATA[<a href=c>]]>"});
    if (piece[2] == '[' && table_depth_ > 0) piece = "<!x href=a>";
    out_ += piece;
  }

  // A script whose pieces may end it early, escape it or escape it twice. "--></script>" after
  // its end tag ends it from any of those states, so that what the generator puts after it is
  // markup again. In an integration point a stray end tag is left out (see PointContent), and
  // with it the pieces that could end or escape the script.
  void Script() {
    Open(Chance(2) ? "script" : "SCRIPT", false);
    const int count = Number(6);
    for (int i = 0; i < count; ++i) {
      if (plain_html_)
        out_ += Pick({"var a='<a href=x>';", "-", "<", "x", " ", "<scriptx>"});
      else
        out_ += Pick({"var a='<a href=x>';", "<!--", "-->", "<script>", "</script>", "<script ", "</scriptx>",
                      "<SCRIPT>", "-", "<", "x", "</script\t", "<!-->", " "});
    }
    Close("script");
    if (!plain_html_) out_ += "--></script>";
  }

  void RawText() {
    const char* name = Pick({"style", "xmp", "iframe", "noembed", "noframes", "textarea", "title", "TITLE"});
    Open(name, false);
    const int count = Number(4);
    for (int i = 0; i < count; ++i) {
      out_ += Pick({"<a href=x>", "</", "x", "<!--", "</b>", " "});
      if (Chance(3)) out_ += std::string("</") + name + "x>";
    }
    Close(name);
  }

  void CData() {
    if (table_depth_ > 0) return;  // see Bogus
    out_ += "<![CDATA[";
    if (Chance(2)) out_ += "<a href=c>";
    if (Chance(3)) out_ += "]>]";
    out_ += "]]>";
  }

  void Svg(int depth) {
    ++foreign_depth_;
    Open(Chance(4) ? "SVG" : "svg", false);
    const int count = Number(5);
    for (int i = 0; i < count; ++i) SvgContent(depth + 1);
    Close("svg", true);
    LeaveForeign();
  }

  // Once an HTML element has left foreign content, the SVG or MathML elements still to come would
  // be read as HTML where the generator means them as foreign: none come until the outermost
  // foreign element is ended (its end tags are then stray ones, which change nothing).
  void LeaveForeign() {
    if (--foreign_depth_ == 0) broken_out_ = false;
  }

  void SvgContent(int depth) {
    if (depth > 5 || broken_out_) return;
    switch (Number(9)) {
      case 0: Text(); return;
      case 1: CData(); return;
      case 2: Comment(); return;
      case 3: {
        const char* name = Pick({"title", "desc", "foreignObject", "foreignobject"});
        Open(name, false);
        const int count = Number(4);
        for (int i = 0; i < count; ++i) PointContent(depth + 1);
        Close(name, true);
        return;
      }
      case 4: {
        // Not raw text in SVG: markup inside.
        const char* name = Pick({"style", "script", "textarea", "xmp"});
        Open(name, false);
        SvgContent(depth + 1);
        Close(name, true);
        return;
      }
      case 5:
        // An HTML element leaves foreign content; what follows is read as HTML.
        if (Chance(3) && !plain_html_) {
          // The end tags of the SVG elements still open are stray ones after it: not in an
          // integration point (see PointContent).
          out_ += Pick({"<b>", "<div class=x>", "<p>", "<br>", "<span>", "<font color=red>", "<ul>"});
          broken_out_ = true;
        } else {
          out_ += "<font class=x>";  // without color, face or size it stays SVG
        }
        return;
      default: {
        // <math> right inside SVG would be an SVG element (and <svg> right inside MathML a
        // MathML one): each is reached through an integration point or annotation-xml only.
        const char* name = Pick({"g", "path", "a", "use", "image", "text", "rect", "clipPath", "p2"});
        const bool self_closing = Chance(2);
        Open(name, self_closing);
        if (self_closing) return;
        const int count = Number(3);
        for (int i = 0; i < count; ++i) SvgContent(depth + 1);
        Close(name, true);
      }
    }
  }

  void Math(int depth) {
    ++foreign_depth_;
    Open("math", false);
    const int count = Number(5);
    for (int i = 0; i < count; ++i) MathContent(depth + 1);
    Close("math", true);
    LeaveForeign();
  }

  void MathContent(int depth) {
    if (depth > 5 || broken_out_) return;
    switch (Number(8)) {
      case 0: Text(); return;
      case 1: CData(); return;
      case 2: {
        // Text integration points: HTML inside, but mglyph and malignmark stay MathML.
        const char* name = Pick({"mi", "mo", "mn", "ms", "mtext"});
        Open(name, false);
        const int count = Number(4);
        for (int i = 0; i < count; ++i) {
          if (Chance(4)) {
            const char* glyph = Pick({"mglyph", "malignmark"});
            Open(glyph, false);
            out_ += Pick({"<title><a href=t></title>", table_depth_ > 0 ? "y" : "<![CDATA[<a href=c>]]>", "x"});
            Close(glyph, true);
          } else {
            PointContent(depth + 1);
          }
        }
        Close(name, true);
        return;
      }
      case 3: {
        // An HTML integration point only with one of the two encodings.
        out_ += "<annotation-xml";
        const int encoding = Number(6);
        if (encoding < 5) {
          Blanks();
          out_ += std::string("encoding=") +
                  (encoding == 0 ? "text/html"
                   : encoding == 1 ? "\"TEXT/HTML\""
                   : encoding == 2 ? "'application/xhtml+xml'"
                   : encoding == 3 ? "image/svg+xml"
                                   : "\"text/html \"");
        }
        const bool holds_html = encoding < 3;
        Attributes();
        out_ += ">";
        const int count = Number(4);
        for (int i = 0; i < count; ++i) {
          if (Chance(3)) Svg(depth + 1);  // SVG even where it holds no HTML
          else if (holds_html) PointContent(depth + 1);
          else MathContent(depth + 1);
        }
        Close("annotation-xml", true);
        return;
      }
      default: {
        const char* name = Pick({"mrow", "semantics", "style", "title", "mfrac", "textarea"});
        Open(name, false);
        const int count = Number(3);
        for (int i = 0; i < count; ++i) MathContent(depth + 1);
        Close(name, true);
      }
    }
  }

  void Table(int depth) {
    ++table_depth_;
    Open("table", false);
    const int rows = Number(3);
    for (int r = 0; r < rows; ++r) {
      switch (Number(6)) {
        case 0: Svg(depth + 1); break;  // foster-parented, still SVG
        case 1: Math(depth + 1); break;
        case 2: Chance(2) ? Script() : RawText(); break;
        case 3: Comment(); break;
        default: {
          Open("tr", false);
          const int cells = Number(3);
          for (int c = 0; c < cells; ++c) {
            Open(Chance(3) ? "th" : "td", false);
            const int count = Number(3);
            for (int i = 0; i < count; ++i) Flow(depth + 1);
            if (Chance(2)) Close("td");
          }
          if (Chance(2)) Close("tr");
        }
      }
    }
    Close("table");
    --table_depth_;
  }

  // In a select the attributes are of simple forms: the random ones can end a tag early, and
  // the other parser drops the tags that the rest of it then holds (see above).
  void OpenInSelect(const char* name) {
    out_ += std::string("<") + name + Pick({"", " value=x", " label='a > b'", " VALUE=\"/docs/a.html\"", " Value = v"}) + ">";
  }

  void Select() {
    OpenInSelect("select");
    const int count = Number(4);
    for (int i = 0; i < count; ++i) {
      if (Chance(4)) {
        OpenInSelect("optgroup");
        OpenInSelect("option");
        out_ += "o";
        Close("optgroup");
      } else {
        OpenInSelect("option");
        Text();
        if (Chance(2)) Close("option");
      }
    }
    Close("select");
  }

  void Flow(int depth) {
    if (depth > 6) {
      Text();
      return;
    }
    switch (Number(14)) {
      case 0: Text(); return;
      case 1: Comment(); return;
      case 2: Bogus(); return;
      case 3: Script(); return;
      case 4: RawText(); return;
      // No SVG or MathML inside an integration point: around the end tags of such nested ones the
      // other parser strays from the current rules in several ways.
      case 5: plain_html_ ? Text() : Svg(depth); return;
      case 6: plain_html_ ? Text() : Math(depth); return;
      case 7:
        if (tables_allowed_) Table(depth);
        return;
      case 8: Select(); return;
      case 9: Open(Pick({"img", "br", "input", "link", "meta", "area", "source", "hr", "wbr", "IMG"}), Chance(3)); return;
      default: {
        const char* name = Pick({"a", "div", "span", "p", "b", "i", "object", "video", "q", "ul", "li", "noscript", "font", "A"});
        if (plain_html_ && (strcmp(name, "p") == 0 || strcmp(name, "li") == 0 || toupper(name[0]) == 'A'))
          name = "span";
        const bool noscript = strcmp(name, "noscript") == 0;
        if (noscript && in_noscript_) name = "span";
        Open(name, false);
        in_noscript_ = in_noscript_ || noscript;
        const int count = Number(4);
        for (int i = 0; i < count; ++i) Flow(depth + 1);
        if (noscript) in_noscript_ = false;
        Close(name);
      }
    }
  }

  // The content of an integration point. The pass follows the HTML elements open there by their
  // start and end tags alone; the end tag of the integration point is ignored while one is open.
  // So every element generated there is ended, and none is one that an end tag or a start tag of
  // another ends by itself (p, li, a; tables). No stray end tag comes there either: after one, the
  // other parser ends the integration point at its end tag though an HTML element in it is open,
  // which the current rules do not.
  void PointContent(int depth) {
    const bool allowed = tables_allowed_;
    const bool plain = plain_html_;
    tables_allowed_ = false;
    plain_html_ = true;
    Flow(depth);
    tables_allowed_ = allowed;
    plain_html_ = plain;
  }

  std::mt19937 random_;
  std::string out_;
  int foreign_depth_ = 0;
  int table_depth_ = 0;
  bool broken_out_ = false;
  bool in_noscript_ = false;
  bool plain_html_ = false;
  bool tables_allowed_ = true;
};

TEST(GumboDifferential, GeneratedPages) {
  MarkupGenerator generator(20261222);
  for (int round = 0; round < 20000; ++round) {
    const std::string page = generator.Page();
    ASSERT_EQ("", Difference(page)) << "page " << round << ":\n" << page;
  }
}

// Every .html page of the documentation trees that this machine has (setup installs two of them).
TEST(GumboDifferential, InstalledDocumentation) {
  namespace fs = std::filesystem;
  int pages = 0;
  for (const char* root : {"/usr/share/debian-reference", "/usr/share/developers-reference", "/usr/share/doc"}) {
    std::error_code error;
    if (!fs::is_directory(root, error)) continue;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
      const fs::path& path = it->path();
      if (path.extension() != ".html" || !it->is_regular_file(error)) continue;
      std::ifstream file(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      EXPECT_EQ("", Difference(bytes.str())) << path;
      ++pages;
    }
  }
  if (pages == 0) GTEST_SKIP() << "no documentation tree installed";
}

}  // namespace
