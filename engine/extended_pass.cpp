// extended_pass.cpp: the extended page pass. It reads the page the way an HTML tokenizer does
// (scripting off), so that a value counts exactly where a browser would see an attribute: in any
// quoting, never inside a comment, a script, a style sheet or other raw text, with <title> and
// <style> of SVG and MathML read as markup. Server-side include directives in comments keep the
// double-quoted pass's reading. Style sheets (style attributes, <style> text, whole .css files)
// are read by css_links.cpp.
//
// The page is searched for '<' with memchr; only the markup itself is read byte by byte. Values
// are collected for a whole tag before any is converted, since whether one is converted can depend
// on an attribute after it (<link rel>, <meta http-equiv>); what is converted in them is
// extended_values.cpp. Only the URLs converted are replaced; every other byte is copied from the
// page in whole runs.
#include "engine/extended_pass.h"

#include <errno.h>
#include <string.h>

#include <new>
#include <vector>

#include "engine/css_links.h"
#include "engine/extended_scan.h"
#include "engine/text_helpers.h"

using namespace extended;

namespace {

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
  while (at < length && !IsAsciiSpace(page[at]) && page[at] != '/' && page[at] != '>') ++at;
  LowerName(page + name, at - name, tag->name);
  tag->self_closing = false;
  for (;;) {
    while (at < length && IsAsciiSpace(page[at])) ++at;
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
    while (at < length && !IsAsciiSpace(page[at]) && page[at] != '/' && page[at] != '>' && page[at] != '=') ++at;
    attribute.name_end = at;
    while (at < length && IsAsciiSpace(page[at])) ++at;
    if (at < length && page[at] == '=') {
      ++at;
      while (at < length && IsAsciiSpace(page[at])) ++at;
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
        while (at < length && !IsAsciiSpace(page[at]) && page[at] != '>') ++at;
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
        (IsAsciiSpace(page[after]) || page[after] == '/' || page[after] == '>'))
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
  return SameNoCase(scan.page + name, 6, "script", 6) && (IsAsciiSpace(c) || c == '/' || c == '>');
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
    // The text of a <style> is a style sheet: raw text up to its end tag in HTML, the character
    // data in SVG; a <style> of MathML styles nothing.
    const bool foreign = InForeignContent(scan);
    const bool svg = foreign && scan.foreign.back().svg;
    const size_t after = AfterStartTag(scan, tag);
    if (strcmp(tag.name, "style") != 0) return after;
    if (!foreign) ConvertStyleSheet(scan, tag.end, after);
    else if (svg && !tag.self_closing) return ConvertSvgStyle(scan, tag.end);
    return after;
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
      while (directive < end && IsAsciiSpace(page[directive])) ++directive;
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
  // Converted links are mostly shorter than they were; the rest grows the text as it must.
  output->reserve(length + 4096);
  size_t at = 0;
  if (context.style_sheet) {
    ConvertStyleSheet(scan, 0, length);
    at = length;
  }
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
// The room kept for the next page; a bigger page gives its room back once it is done.
constexpr size_t kKeptRoom = 128u << 20;

// Reads the whole of input_file from its beginning into page_text; false when reading failed.
bool ReadWholePage(FILE* input_file) {
  // The room is taken once for the size the page has now, and one byte more to see it end there;
  // a page that grows meanwhile, or whose size cannot be told, is read on in growing steps.
  page_text.clear();
  if (fseek(input_file, 0, SEEK_END) == 0) {
    const long size = ftell(input_file);
    if (size > 0) page_text.resize(static_cast<size_t>(size) + 1);
  }
  rewind(input_file);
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
