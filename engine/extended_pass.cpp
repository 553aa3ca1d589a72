// extended_pass.cpp: the extended page pass. It reads the page the way an HTML tokenizer does
// (scripting off), so that a value counts exactly where a browser would see an attribute: in any
// quoting, never inside a comment, a script, a style sheet or other raw text, with <title> and
// <style> of SVG and MathML read as markup. Server-side include directives in comments keep the
// double-quoted pass's reading.
//
// The page is searched for '<' with memchr; only the markup itself is read byte by byte. Values
// are collected for a whole tag before any is converted, since whether one is converted can depend
// on an attribute after it (<link rel>, <meta http-equiv>). Only the URLs converted are replaced;
// every other byte is copied from the page in whole runs.
#include "engine/extended_pass.h"

#include <errno.h>
#include <string.h>

#include <new>
#include <vector>

#include "engine/relative_url.h"
#include "engine/site_address.h"
#include "engine/text_helpers.h"

namespace {

// Tag names are compared in this many characters at most; longer ones name nothing looked for.
constexpr size_t kNameArea = 16;

// The tokenizer's white space between attributes (a carriage return reads as a line feed).
bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What the pass does with an attribute of a start tag.
enum AttributeKind {
  kOtherAttribute,
  kUrlAttribute,     // one URL
  kObjectData,       // one URL, on <object> only
  kSrcsetAttribute,  // URL candidates with descriptors, separated by commas
  kUrlList,          // URLs separated by white space (ping)
  kRelAttribute,
  kHttpEquiv,
  kContent,
};

struct Attribute {
  size_t name;
  size_t name_end;
  size_t value;      // start of the value's text, quotes excluded
  size_t value_end;
  bool has_value;
  char quote;        // '"', '\'', or 0 for an unquoted value
  AttributeKind kind;
};

// One open element of SVG or MathML. An integration point (svg foreignObject, desc and title;
// MathML's text elements) holds markup read as HTML again.
struct ForeignElement {
  char name[kNameArea];
  bool svg;
  bool integration_point;
};

struct Scan {
  const char* page;
  size_t length;
  const PageContext* context;
  std::string* output;
  size_t copied;  // the page's bytes before this are in output
  int64_t urls;
  std::vector<ForeignElement> foreign;
  std::vector<Attribute> attributes;
};

// A name in lower case, in a terminated area; an empty text when it is too long to be one looked for.
void LowerName(const char* text, size_t length, char* out) {
  if (length >= kNameArea) length = 0;
  for (size_t i = 0; i < length; ++i) out[i] = LowerAscii(text[i]);
  out[length] = '\0';
}

bool SameNoCase(const char* a, size_t a_length, const char* b, size_t b_length) {
  if (a_length != b_length) return false;
  for (size_t i = 0; i < a_length; ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool IsOneOf(const char* name, const char* const* names) {
  for (; *names; ++names)
    if (strcmp(name, *names) == 0) return true;
  return false;
}

// The double-quoted pass recognises a name by its end (lowsrc, datasrc and xlink:href included);
// the extension keeps every value it converts.
const char* const kSpecifiedNameEnds[] = {"href", "src", "usemap", "cgi", "codebase", "action", "background", nullptr};
const char* const kUrlNames[] = {"poster", "cite", "longdesc", "manifest", "icon", nullptr};
const char* const kSrcsetNames[] = {"srcset", "imagesrcset", "data-srcset", nullptr};

bool EndsWithOneOf(const char* name, size_t length, const char* const* ends) {
  for (; *ends; ++ends) {
    const size_t end_length = strlen(*ends);
    if (end_length <= length && memcmp(name + length - end_length, *ends, end_length) == 0) return true;
  }
  return false;
}

AttributeKind KindOf(const char* text, size_t length) {
  // Long names (data-anything) are looked at only as far as their end and their own form.
  char name[64];
  if (length == 0 || length >= sizeof name) return kOtherAttribute;
  for (size_t i = 0; i < length; ++i) name[i] = LowerAscii(text[i]);
  name[length] = '\0';
  if (EndsWithOneOf(name, length, kSpecifiedNameEnds)) return kUrlAttribute;
  if (IsOneOf(name, kUrlNames)) return kUrlAttribute;
  if (IsOneOf(name, kSrcsetNames)) return kSrcsetAttribute;
  if (strcmp(name, "ping") == 0) return kUrlList;
  if (strcmp(name, "data") == 0) return kObjectData;
  if (strcmp(name, "rel") == 0) return kRelAttribute;
  if (strcmp(name, "http-equiv") == 0) return kHttpEquiv;
  if (strcmp(name, "content") == 0) return kContent;
  return kOtherAttribute;
}

// --- converting the URLs of a value ------------------------------------------------------------

// Converts the URL in [begin, end) of the page and puts the result in place of it. In a list, or
// in a value without quotes, an empty result would join the next item or attribute: "./" (the
// same folder) stands for it there.
void ConvertSpan(Scan& scan, size_t begin, size_t end, bool never_empty) {
  const size_t length = end - begin;
  if (length == 0 || length >= static_cast<size_t>(kValueSize)) return;
  if (memchr(scan.page + begin, '\0', length)) return;  // the text ConvertUrl sees would be cut
  char area[kValueSize];
  memcpy(area, scan.page + begin, length);
  area[length] = '\0';
  const int64_t before = scan.urls;
  ConvertUrlExtended(*scan.context, area, scan.urls);
  if (scan.urls == before) return;
  scan.output->append(scan.page + scan.copied, begin - scan.copied);
  scan.output->append(area[0] == '\0' && never_empty ? "./" : area);
  scan.copied = end;
}

bool IsListSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Each URL of a srcset: a run of non-blanks (trailing commas are separators), then descriptors up
// to a comma outside parentheses.
void ConvertSrcset(Scan& scan, size_t begin, size_t end) {
  const char* page = scan.page;
  size_t at = begin;
  for (;;) {
    while (at < end && (IsListSpace(page[at]) || page[at] == ',')) ++at;
    if (at >= end) return;
    const size_t url = at;
    while (at < end && !IsListSpace(page[at])) ++at;
    size_t url_end = at;
    if (page[url_end - 1] == ',') {
      while (url_end > url && page[url_end - 1] == ',') --url_end;
    } else {
      bool in_parentheses = false;
      for (; at < end; ++at) {
        const char c = page[at];
        if (c == '(') in_parentheses = true;
        else if (c == ')') in_parentheses = false;
        else if (c == ',' && !in_parentheses) break;
      }
    }
    ConvertSpan(scan, url, url_end, true);
  }
}

void ConvertUrlList(Scan& scan, size_t begin, size_t end) {
  size_t at = begin;
  for (;;) {
    while (at < end && IsListSpace(scan.page[at])) ++at;
    if (at >= end) return;
    const size_t url = at;
    while (at < end && !IsListSpace(scan.page[at])) ++at;
    ConvertSpan(scan, url, at, true);
  }
}

// The URL of a refresh's content ("5; url=/next.html", with or without "url=" and quotes).
void ConvertRefresh(Scan& scan, size_t begin, size_t end) {
  const char* page = scan.page;
  size_t at = begin;
  while (at < end && IsListSpace(page[at])) ++at;
  const size_t time = at;
  while (at < end && ((page[at] >= '0' && page[at] <= '9') || page[at] == '.')) ++at;
  if (at == time || at >= end) return;
  if (!IsListSpace(page[at]) && page[at] != ';' && page[at] != ',') return;
  while (at < end && IsListSpace(page[at])) ++at;
  if (at < end && (page[at] == ';' || page[at] == ',')) ++at;
  while (at < end && IsListSpace(page[at])) ++at;
  if (end - at >= 3 && StartsWithNoCaseIn(page + at, end - at, "url")) {
    size_t after = at + 3;
    while (after < end && IsListSpace(page[after])) ++after;
    if (after < end && page[after] == '=') {
      at = after + 1;
      while (at < end && IsListSpace(page[at])) ++at;
    }
  }
  size_t url_end = end;
  if (at < end && (page[at] == '"' || page[at] == '\'')) {
    const void* closing = memchr(page + at + 1, page[at], end - at - 1);
    if (closing) url_end = static_cast<size_t>(static_cast<const char*>(closing) - page);
    ++at;
  }
  while (url_end > at && IsListSpace(page[url_end - 1])) --url_end;
  ConvertSpan(scan, at, url_end, true);
}

// Whether the white-space separated list in [begin, end) holds token, without case.
bool HasToken(const char* page, size_t begin, size_t end, const char* token) {
  const size_t token_length = strlen(token);
  size_t at = begin;
  for (;;) {
    while (at < end && IsListSpace(page[at])) ++at;
    if (at >= end) return false;
    const size_t word = at;
    while (at < end && !IsListSpace(page[at])) ++at;
    if (SameNoCase(page + word, at - word, token, token_length)) return true;
  }
}

// The values of a start tag, once the tag is complete. A duplicate attribute is dropped, as the
// tokenizer drops it; the canonical address and alternate versions (feeds, translations) of a
// <link> stay absolute, as they must to mean anything.
void ConvertAttributes(Scan& scan, const char* tag) {
  const char* page = scan.page;
  std::vector<Attribute>& attributes = scan.attributes;
  const Attribute* rel = nullptr;
  const Attribute* http_equiv = nullptr;
  bool any_url = false;
  for (size_t i = 0; i < attributes.size(); ++i) {
    Attribute& attribute = attributes[i];
    attribute.kind = KindOf(page + attribute.name, attribute.name_end - attribute.name);
    if (attribute.kind == kOtherAttribute) continue;
    for (size_t j = 0; j < i; ++j) {
      if (attributes[j].kind != kOtherAttribute &&
          SameNoCase(page + attributes[j].name, attributes[j].name_end - attributes[j].name, page + attribute.name,
                     attribute.name_end - attribute.name)) {
        attribute.kind = kOtherAttribute;
        break;
      }
    }
    if (attribute.kind == kRelAttribute) rel = &attribute;
    else if (attribute.kind == kHttpEquiv) http_equiv = &attribute;
    else if (attribute.kind != kOtherAttribute && attribute.kind != kContent) any_url = true;
  }

  if (strcmp(tag, "link") == 0 && rel) {
    const bool canonical = HasToken(page, rel->value, rel->value_end, "canonical");
    const bool alternate = HasToken(page, rel->value, rel->value_end, "alternate") &&
                           !HasToken(page, rel->value, rel->value_end, "stylesheet");
    if (canonical || alternate) return;
  }
  bool refresh = false;
  if (strcmp(tag, "meta") == 0 && http_equiv) {
    size_t begin = http_equiv->value, end = http_equiv->value_end;
    while (begin < end && IsListSpace(page[begin])) ++begin;
    while (end > begin && IsListSpace(page[end - 1])) --end;
    refresh = SameNoCase(page + begin, end - begin, "refresh", 7);
  }
  if (!any_url && !refresh) return;

  for (const Attribute& attribute : attributes) {
    if (!attribute.has_value) continue;
    const bool never_empty = attribute.quote == 0;
    switch (attribute.kind) {
      case kUrlAttribute: ConvertSpan(scan, attribute.value, attribute.value_end, never_empty); break;
      case kObjectData:
        if (strcmp(tag, "object") == 0) ConvertSpan(scan, attribute.value, attribute.value_end, never_empty);
        break;
      case kSrcsetAttribute: ConvertSrcset(scan, attribute.value, attribute.value_end); break;
      case kUrlList: ConvertUrlList(scan, attribute.value, attribute.value_end); break;
      case kContent:
        if (refresh) ConvertRefresh(scan, attribute.value, attribute.value_end);
        break;
      default: break;
    }
  }
}

// --- the tokenizer -----------------------------------------------------------------------------

struct Tag {
  char name[kNameArea];  // lower case; empty when too long to be one looked for
  size_t end;            // just past its '>'
  bool self_closing;
};

// Reads the tag whose name begins at at, its attributes into scan.attributes. False when the page
// ends inside it: the tokenizer then emits no tag, and nothing of it is converted.
bool ReadTag(Scan& scan, size_t at, Tag* tag) {
  const char* page = scan.page;
  const size_t length = scan.length;
  scan.attributes.clear();
  const size_t name = at;
  while (at < length && !IsTagSpace(page[at]) && page[at] != '/' && page[at] != '>') ++at;
  LowerName(page + name, at - name, tag->name);
  tag->self_closing = false;
  for (;;) {
    while (at < length && IsTagSpace(page[at])) ++at;
    if (at >= length) return false;
    if (page[at] == '>') {
      tag->end = at + 1;
      return true;
    }
    if (page[at] == '/') {
      ++at;
      if (at < length && page[at] == '>') {
        tag->self_closing = true;
        tag->end = at + 1;
        return true;
      }
      continue;
    }
    // An attribute name; a '=' that begins it is a character of the name.
    Attribute attribute{at, at, at, at, false, 0, kOtherAttribute};
    ++at;
    while (at < length && !IsTagSpace(page[at]) && page[at] != '/' && page[at] != '>' && page[at] != '=') ++at;
    attribute.name_end = at;
    while (at < length && IsTagSpace(page[at])) ++at;
    if (at < length && page[at] == '=') {
      ++at;
      while (at < length && IsTagSpace(page[at])) ++at;
      if (at >= length) return false;
      attribute.has_value = true;
      const char c = page[at];
      if (c == '"' || c == '\'') {
        const void* closing = memchr(page + at + 1, c, length - at - 1);
        if (!closing) return false;
        attribute.quote = c;
        attribute.value = at + 1;
        attribute.value_end = static_cast<size_t>(static_cast<const char*>(closing) - page);
        at = attribute.value_end + 1;
      } else if (c == '>') {
        attribute.value = attribute.value_end = at;  // a missing value: the attribute is empty
      } else {
        attribute.value = at;
        while (at < length && !IsTagSpace(page[at]) && page[at] != '>') ++at;
        attribute.value_end = at;
      }
    }
    scan.attributes.push_back(attribute);
  }
}

// Just past the first '>' from at: the end of a bogus comment or a doctype.
size_t PastGreater(const Scan& scan, size_t at) {
  const void* found = memchr(scan.page + at, '>', scan.length - at);
  return found ? static_cast<size_t>(static_cast<const char*>(found) - scan.page) + 1 : scan.length;
}

// Just past the comment whose text begins at body: "-->", "--!>", or the short "<!-->" and "<!--->".
size_t CommentEnd(const Scan& scan, size_t body) {
  const char* page = scan.page;
  const size_t length = scan.length;
  if (body < length && page[body] == '>') return body + 1;
  if (body + 1 < length && page[body] == '-' && page[body + 1] == '>') return body + 2;
  size_t at = body;
  while (at < length) {
    const void* dash = memchr(page + at, '-', length - at);
    if (!dash) break;
    const size_t q = static_cast<size_t>(static_cast<const char*>(dash) - page);
    if (q + 2 < length && page[q + 1] == '-') {
      if (page[q + 2] == '>') return q + 3;
      if (page[q + 2] == '!' && q + 3 < length && page[q + 3] == '>') return q + 4;
    }
    at = q + 1;
  }
  return length;
}

// A server-side include directive is read as the double-quoted pass reads it: a double-quoted
// value whose name (white space around '=' aside) ends in one of that pass's names, up to the
// first '>' outside a value.
void ConvertDirective(Scan& scan, size_t begin, size_t end) {
  const char* page = scan.page;
  size_t at = begin;
  while (at < end) {
    const char c = page[at];
    if (c == '>') return;
    if (c != '"') {
      ++at;
      continue;
    }
    const void* closing = memchr(page + at + 1, '"', end - at - 1);
    if (!closing) return;
    const size_t value_end = static_cast<size_t>(static_cast<const char*>(closing) - page);
    size_t back = at;
    while (back > begin && IsTagSpace(page[back - 1])) --back;
    if (back > begin && page[back - 1] == '=') {
      size_t name_end = back - 1;
      while (name_end > begin && IsTagSpace(page[name_end - 1])) --name_end;
      size_t name = name_end;
      while (name > begin && !IsTagSpace(page[name - 1]) && page[name - 1] != '"' && page[name - 1] != '#') --name;
      char lowered[64];
      const size_t name_length = name_end - name;
      if (name_length > 0 && name_length < sizeof lowered) {
        for (size_t i = 0; i < name_length; ++i) lowered[i] = LowerAscii(page[name + i]);
        lowered[name_length] = '\0';
        if (EndsWithOneOf(lowered, name_length, kSpecifiedNameEnds)) ConvertSpan(scan, at + 1, value_end, false);
      }
    }
    at = value_end + 1;
  }
}

// Where the end tag of a raw text element begins: "</" and its name in any case, followed by white
// space, '/' or '>'; the end of the page when there is none.
size_t RawTextEnd(const Scan& scan, size_t at, const char* name) {
  const char* page = scan.page;
  const size_t length = scan.length;
  const size_t name_length = strlen(name);
  while (at < length) {
    const void* found = memchr(page + at, '<', length - at);
    if (!found) break;
    const size_t q = static_cast<size_t>(static_cast<const char*>(found) - page);
    const size_t after = q + 2 + name_length;
    if (after < length && page[q + 1] == '/' && SameNoCase(page + q + 2, name_length, name, name_length) &&
        (IsTagSpace(page[after]) || page[after] == '/' || page[after] == '>'))
      return q;
    at = q + 1;
  }
  return length;
}

// "<script" or "</script" (closing) at at, followed by white space, '/' or '>'.
bool ScriptTagAt(const Scan& scan, size_t at, bool closing) {
  const size_t name = at + (closing ? 2 : 1);
  const size_t after = name + 6;
  if (after >= scan.length) return false;
  if (closing && scan.page[at + 1] != '/') return false;
  const char c = scan.page[after];
  return SameNoCase(scan.page + name, 6, "script", 6) && (IsTagSpace(c) || c == '/' || c == '>');
}

// Where a script's end tag begins. A "<!--" in the script escapes it, and a "<script" inside the
// escape makes the next "</script" close only that inner one, as the tokenizer's script states do.
size_t ScriptEnd(const Scan& scan, size_t at) {
  const char* page = scan.page;
  const size_t length = scan.length;
  enum { kData, kEscaped, kDoubleEscaped } state = kData;
  while (at < length) {
    const char* from = page + at;
    // Outside an escape only '<' matters; inside one, "-->" as well.
    const void* found = state == kData ? memchr(from, '<', length - at) : nullptr;
    size_t q;
    if (state == kData) {
      if (!found) return length;
      q = static_cast<size_t>(static_cast<const char*>(found) - page);
    } else {
      q = at;
      while (q < length && page[q] != '<' && page[q] != '-') ++q;
      if (q >= length) return length;
    }
    if (page[q] == '-') {
      if (q + 2 < length && page[q + 1] == '-' && page[q + 2] == '>') {
        state = kData;
        at = q + 3;
      } else {
        at = q + 1;
      }
      continue;
    }
    if (state == kData) {
      if (ScriptTagAt(scan, q, true)) return q;
      if (q + 3 < length && page[q + 1] == '!' && page[q + 2] == '-' && page[q + 3] == '-') {
        state = kEscaped;
        at = q + 2;  // its dashes may already close it: "<!-->"
        continue;
      }
    } else if (state == kEscaped) {
      if (ScriptTagAt(scan, q, true)) return q;
      if (ScriptTagAt(scan, q, false)) state = kDoubleEscaped;
    } else if (ScriptTagAt(scan, q, true)) {
      state = kEscaped;
    }
    at = q + 1;
  }
  return length;
}

bool InForeignContent(const Scan& scan) { return !scan.foreign.empty() && !scan.foreign.back().integration_point; }

// HTML start tags that end foreign content where they appear in it.
const char* const kBreakoutTags[] = {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl",
                                     "dt", "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i",
                                     "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s",
                                     "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul",
                                     "var", nullptr};
const char* const kRawTextTags[] = {"style", "xmp", "iframe", "noembed", "noframes", "textarea", "title", nullptr};

bool FontBreaksOut(const Scan& scan) {
  for (const Attribute& attribute : scan.attributes) {
    char name[kNameArea];
    LowerName(scan.page + attribute.name, attribute.name_end - attribute.name, name);
    if (strcmp(name, "color") == 0 || strcmp(name, "face") == 0 || strcmp(name, "size") == 0) return true;
  }
  return false;
}

void LeaveForeignContent(Scan& scan) {
  while (InForeignContent(scan)) scan.foreign.pop_back();
}

// Enters an SVG or MathML element that stays open.
void OpenForeign(Scan& scan, const char* name, bool svg) {
  ForeignElement element{};
  strcpy(element.name, name);
  element.svg = svg;
  static const char* const kSvgPoints[] = {"foreignobject", "desc", "title", nullptr};
  static const char* const kMathPoints[] = {"mi", "mo", "mn", "ms", "mtext", nullptr};
  element.integration_point = IsOneOf(name, svg ? kSvgPoints : kMathPoints);
  scan.foreign.push_back(element);
}

// Where the reading goes on after a start tag: past it, or past the text of a raw text element.
size_t AfterStartTag(Scan& scan, const Tag& tag) {
  if (InForeignContent(scan)) {
    const bool breaks_out = IsOneOf(tag.name, kBreakoutTags) || (strcmp(tag.name, "font") == 0 && FontBreaksOut(scan));
    if (!breaks_out) {
      ConvertAttributes(scan, tag.name);
      const bool svg = strcmp(tag.name, "svg") == 0 || (strcmp(tag.name, "math") != 0 && scan.foreign.back().svg);
      if (!tag.self_closing) OpenForeign(scan, tag.name, svg);
      return tag.end;
    }
    LeaveForeignContent(scan);
  }
  ConvertAttributes(scan, tag.name);
  if (strcmp(tag.name, "svg") == 0 || strcmp(tag.name, "math") == 0) {
    if (!tag.self_closing) OpenForeign(scan, tag.name, tag.name[0] == 's');
    return tag.end;
  }
  if (strcmp(tag.name, "script") == 0) return ScriptEnd(scan, tag.end);
  if (strcmp(tag.name, "plaintext") == 0) return scan.length;
  if (IsOneOf(tag.name, kRawTextTags)) return RawTextEnd(scan, tag.end, tag.name);
  return tag.end;
}

// An end tag closes the foreign element it names, and what was opened inside it; it does not
// reach past an integration point it is not the end of.
void AfterEndTag(Scan& scan, const Tag& tag) {
  if (scan.foreign.empty()) return;
  if (InForeignContent(scan) && (strcmp(tag.name, "br") == 0 || strcmp(tag.name, "p") == 0)) {
    LeaveForeignContent(scan);
    return;
  }
  for (size_t i = scan.foreign.size(); i > 0; --i) {
    const ForeignElement& element = scan.foreign[i - 1];
    if (strcmp(element.name, tag.name) == 0) {
      scan.foreign.resize(i - 1);
      return;
    }
    if (element.integration_point) return;
  }
}

// Reads the markup that a '<' at at begins; returns where the reading goes on.
size_t ReadMarkup(Scan& scan, size_t at) {
  const char* page = scan.page;
  const size_t length = scan.length;
  const size_t next = at + 1;
  if (next >= length) return length;
  const char c = page[next];
  if (IsAsciiAlpha(c)) {
    Tag tag;
    if (!ReadTag(scan, next, &tag)) return length;
    return AfterStartTag(scan, tag);
  }
  if (c == '/') {
    if (next + 1 >= length) return length;
    if (page[next + 1] == '>') return next + 2;
    if (!IsAsciiAlpha(page[next + 1])) return PastGreater(scan, next);
    Tag tag;
    if (!ReadTag(scan, next + 1, &tag)) return length;
    AfterEndTag(scan, tag);
    return tag.end;
  }
  if (c == '!') {
    const size_t rest = length - next - 1;
    if (rest >= 2 && page[next + 1] == '-' && page[next + 2] == '-') {
      const size_t body = next + 3;
      const size_t end = CommentEnd(scan, body);
      size_t directive = body;
      while (directive < end && IsTagSpace(page[directive])) ++directive;
      if (directive < end && page[directive] == '#') ConvertDirective(scan, directive, end);
      return end;
    }
    if (InForeignContent(scan) && rest >= 7 && memcmp(page + next + 1, "[CDATA[", 7) == 0) {
      const size_t body = next + 8;
      for (size_t q = body; q + 2 < length; ++q) {
        const void* found = memchr(page + q, ']', length - q);
        if (!found) break;
        q = static_cast<size_t>(static_cast<const char*>(found) - page);
        if (q + 2 < length && page[q + 1] == ']' && page[q + 2] == '>') return q + 3;
      }
      return length;
    }
    return PastGreater(scan, next);  // a doctype, or a bogus comment
  }
  if (c == '?') return PastGreater(scan, next);
  return next;  // a '<' of the text
}

}  // namespace

int64_t RewriteTextExtended(const PageContext& context, const char* page, size_t length, std::string* output) {
  Scan scan{page, length, &context, output, 0, 0, {}, {}};
  output->clear();
  size_t at = 0;
  while (at < length) {
    const void* found = memchr(page + at, '<', length - at);
    if (!found) break;
    at = ReadMarkup(scan, static_cast<size_t>(static_cast<const char*>(found) - page));
  }
  output->append(page + scan.copied, length - scan.copied);
  return scan.urls;
}

namespace {

// The page's bytes and the converted text; kept from page to page (the worker converts one page at
// a time) so that their room is not asked for anew each time.
std::string page_text;
std::string converted_text;
constexpr size_t kKeptRoom = 16u << 20;

// Reads the whole of input_file from its beginning into page_text; false when reading failed.
bool ReadWholePage(FILE* input_file) {
  rewind(input_file);
  page_text.clear();
  size_t have = 0;
  for (;;) {
    if (page_text.size() - have < 64 * 1024) page_text.resize(page_text.size() * 2 + 64 * 1024);
    const size_t room = page_text.size() - have;
    const size_t got = fread(&page_text[have], 1, room, input_file);
    have += got;
    if (got < room) break;
  }
  page_text.resize(have);
  return !ferror(input_file);
}

}  // namespace

RewriteOutcome RewritePageExtended(const PageContext& context, FILE* input_file, FILE* output_file,
                                   int64_t& url_count, int64_t& byte_count) {
  int64_t urls = 0;
  try {
    if (!ReadWholePage(input_file)) return kRewriteReadFailed;
    urls = RewriteTextExtended(context, page_text.data(), page_text.size(), &converted_text);
  } catch (const std::bad_alloc&) {
    // A page too big for memory is not converted; the page itself stays as it is.
    std::string().swap(page_text);
    std::string().swap(converted_text);
    errno = ENOMEM;
    return kRewriteReadFailed;
  }
  const size_t written = fwrite(converted_text.data(), 1, converted_text.size(), output_file);
  const bool write_failed = written != converted_text.size() || fflush(output_file) != 0 || ferror(output_file);
  const int64_t bytes = static_cast<int64_t>(page_text.size());
  const int write_error = errno;
  // The room of an unusually big page is given back rather than kept for the rest of the run.
  if (page_text.capacity() > kKeptRoom) {
    std::string().swap(page_text);
    std::string().swap(converted_text);
  }
  errno = write_error;  // the write's reason, for the report
  if (write_failed) return kRewriteWriteFailed;
  url_count += urls;
  byte_count = bytes;
  return kRewriteEndReached;
}
