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
#include "engine/extended/extended_pass.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "engine/url/base_href.h"
#include "engine/extended/css_links.h"
#include "engine/extended/extended_scan.h"
#include "engine/page_listing.h"
#include "engine/text_helpers.h"

using namespace extended;

namespace {

// What a tag's name makes of it in HTML, told once per tag: most tags are none of these.
enum TagRole : unsigned char {
  kPlainTag = 0,
  kBaseTag = 1,
  kForeignRoot = 2,  // svg or math
  kScriptTag = 4,
  kPlaintextTag = 8,
  kRawTextTag = 16,  // its text is raw text up to its end tag
  kStyleTag = 32,
  kTemplateTag = 64,
  kNoscriptTag = 128,  // markup to this pass, raw text to a browser that runs scripts
};

// The role of the lower-case name; the first letter picks the few names it could be.
unsigned char RoleOf(const char* name) {
  switch (name[0]) {
    case 'b': return strcmp(name, "base") == 0 ? kBaseTag : kPlainTag;
    case 'i': return strcmp(name, "iframe") == 0 ? kRawTextTag : kPlainTag;
    case 'm': return strcmp(name, "math") == 0 ? kForeignRoot : kPlainTag;
    case 'n':
      if (strcmp(name, "noscript") == 0) return kNoscriptTag;
      return strcmp(name, "noembed") == 0 || strcmp(name, "noframes") == 0 ? kRawTextTag : kPlainTag;
    case 'p': return strcmp(name, "plaintext") == 0 ? kPlaintextTag : kPlainTag;
    case 's':
      if (strcmp(name, "style") == 0) return kRawTextTag | kStyleTag;
      if (strcmp(name, "script") == 0) return kScriptTag;
      return strcmp(name, "svg") == 0 ? kForeignRoot : kPlainTag;
    case 't':
      if (strcmp(name, "template") == 0) return kTemplateTag;
      return strcmp(name, "textarea") == 0 || strcmp(name, "title") == 0 ? kRawTextTag : kPlainTag;
    case 'x': return strcmp(name, "xmp") == 0 ? kRawTextTag : kPlainTag;
    default: return kPlainTag;
  }
}

struct Tag {
  char name[kNameArea];  // lower case (LowerName); empty when too long to be one looked for
  unsigned char role;    // a TagRole set
  unsigned char kind;    // an ElementKind set
  size_t start;          // its '<'
  size_t end;            // just past its '>'
  bool self_closing;
};

void ReadPage(Scan& scan);
void LookUpName(const char* text, size_t length, Tag* tag);

// Reads the tag whose name begins at at, its attributes into scan.attributes. False when the page
// ends inside it: the tokenizer then emits no tag, and nothing of it is converted.
bool ReadTag(Scan& scan, size_t at, Tag* tag) {
  const char* page = scan.page;
  const size_t length = scan.length;
  scan.attributes.clear();
  const size_t name = at;
  while (at < length && !IsAsciiSpace(page[at]) && page[at] != '/' && page[at] != '>') ++at;
  LowerName(page + name, at - name, tag->name);
  LookUpName(page + name, at - name, tag);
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
  return CommentCloseFrom(scan, body);
}

}  // namespace

size_t extended::CommentCloseFrom(const Scan& scan, size_t at) {
  const char* page = scan.page;
  const size_t length = scan.length;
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

// The end tag of a raw text element is "</" and its name in any case, followed by white space,
// '/' or '>'.
size_t extended::RawTextEnd(const Scan& scan, size_t at, const char* name) {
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

namespace {

// "<script" or "</script" (closing) at at, followed by white space, '/' or '>'.
bool ScriptTagAt(const Scan& scan, size_t at, bool closing) {
  const size_t name = at + (closing ? 2 : 1);
  const size_t after = name + 6;
  if (after >= scan.length) return false;
  if (closing && scan.page[at + 1] != '/') return false;
  const char c = scan.page[after];
  return SameNoCase(scan.page + name, 6, "script", 6) && (IsAsciiSpace(c) || c == '/' || c == '>');
}

}  // namespace

// A "<!--" in the script escapes it, and a "<script" inside the escape makes the next "</script"
// close only that inner one, as the tokenizer's script states do.
size_t extended::ScriptEnd(const Scan& scan, size_t at, ScriptState* state_io, size_t decided) {
  const char* page = scan.page;
  const size_t length = scan.length;
  ScriptState state = *state_io;
  while (at < length) {
    const char* from = page + at;
    // Outside an escape only '<' matters; inside one, "-->" as well.
    const void* found = state == kScriptData ? memchr(from, '<', length - at) : nullptr;
    size_t q;
    if (state == kScriptData) {
      if (!found) return length;
      q = static_cast<size_t>(static_cast<const char*>(found) - page);
    } else {
      q = at;
      while (q < length && page[q] != '<' && page[q] != '-') ++q;
      if (q >= length) return length;
    }
    if (q >= decided) {
      *state_io = state;
      return q;  // the window does not show what follows it yet
    }
    if (page[q] == '-') {
      if (q + 2 < length && page[q + 1] == '-' && page[q + 2] == '>') {
        state = kScriptData;
        at = q + 3;
      } else {
        at = q + 1;
      }
      continue;
    }
    if (state == kScriptData) {
      if (ScriptTagAt(scan, q, true)) return q;
      if (q + 3 < length && page[q + 1] == '!' && page[q + 2] == '-' && page[q + 3] == '-') {
        state = kScriptEscaped;
        at = q + 2;  // its dashes may already close it: "<!-->"
        continue;
      }
    } else if (state == kScriptEscaped) {
      if (ScriptTagAt(scan, q, true)) return q;
      if (ScriptTagAt(scan, q, false)) state = kScriptDoubleEscaped;
    } else if (ScriptTagAt(scan, q, true)) {
      state = kScriptEscaped;
    }
    at = q + 1;
  }
  return length;
}

namespace {

// Where a script's end tag begins; the end of the page when there is none.
size_t ScriptEnd(const Scan& scan, size_t at) {
  ScriptState state = kScriptData;
  return ScriptEnd(scan, at, &state, scan.length);
}

bool InForeignContent(const Scan& scan) { return !scan.foreign.empty() && !scan.foreign.back().integration_point; }

// Whether the current node is an SVG or MathML element (an integration point included), not an
// HTML element opened inside one: there "<![CDATA[" begins a CDATA section.
bool ForeignElementIsCurrent(const Scan& scan) {
  return !scan.foreign.empty() && scan.open_html.size() == scan.foreign.back().html_depth;
}

// HTML start tags that end foreign content where they appear in it.
const char* const kBreakoutTags[] = {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl",
                                     "dt", "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i",
                                     "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s",
                                     "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul",
                                     "var", nullptr};
// What an HTML element is to the following of open elements.
enum ElementKind : unsigned char {
  kVoid = 1,         // has no end tag: never left open
  kSpecial = 2,      // bounds the reach of an end tag without a scope of its own
  kScopeBound = 4,   // bounds the scope an end tag looks for an open element in
  kScopedEnd = 8,    // its end tag closes it wherever it is in scope
  kTablePart = 16,   // its end tag closes the cells and rows on the way
  kTableBound = 32,  // bounds the reach of a table part's end tag
};

struct KnownElement {
  const char* name;
  unsigned char kind;
};

// In the order of strcmp, for the binary search.
const KnownElement kKnownElements[] = {
    {"a", kScopedEnd},
    {"address", kSpecial | kScopedEnd},
    {"applet", kSpecial | kScopeBound | kScopedEnd},
    {"area", kVoid | kSpecial},
    {"article", kSpecial | kScopedEnd},
    {"aside", kSpecial | kScopedEnd},
    {"b", kScopedEnd},
    {"base", kVoid | kSpecial},
    {"basefont", kVoid | kSpecial},
    {"bgsound", kVoid | kSpecial},
    {"big", kScopedEnd},
    {"blockquote", kSpecial | kScopedEnd},
    {"body", kSpecial | kScopedEnd},
    {"br", kVoid | kSpecial},
    {"button", kSpecial | kScopedEnd},
    {"caption", kSpecial | kScopeBound | kTablePart},
    {"center", kSpecial | kScopedEnd},
    {"code", kScopedEnd},
    {"col", kVoid | kSpecial},
    {"colgroup", kSpecial},
    {"dd", kSpecial | kScopedEnd},
    {"details", kSpecial | kScopedEnd},
    {"dialog", kScopedEnd},
    {"dir", kSpecial | kScopedEnd},
    {"div", kSpecial | kScopedEnd},
    {"dl", kSpecial | kScopedEnd},
    {"dt", kSpecial | kScopedEnd},
    {"em", kScopedEnd},
    {"embed", kVoid | kSpecial},
    {"fieldset", kSpecial | kScopedEnd},
    {"figcaption", kSpecial | kScopedEnd},
    {"figure", kSpecial | kScopedEnd},
    {"font", kScopedEnd},
    {"footer", kSpecial | kScopedEnd},
    {"form", kSpecial | kScopedEnd},
    {"frame", kVoid | kSpecial},
    {"frameset", kSpecial},
    {"h1", kSpecial | kScopedEnd},
    {"h2", kSpecial | kScopedEnd},
    {"h3", kSpecial | kScopedEnd},
    {"h4", kSpecial | kScopedEnd},
    {"h5", kSpecial | kScopedEnd},
    {"h6", kSpecial | kScopedEnd},
    {"head", kSpecial},
    {"header", kSpecial | kScopedEnd},
    {"hgroup", kSpecial | kScopedEnd},
    {"hr", kVoid | kSpecial},
    {"html", kSpecial | kScopeBound | kScopedEnd | kTableBound},
    {"i", kScopedEnd},
    {"iframe", kSpecial},
    {"img", kVoid | kSpecial},
    {"input", kVoid | kSpecial},
    {"keygen", kVoid | kSpecial},
    {"li", kSpecial | kScopedEnd},
    {"link", kVoid | kSpecial},
    {"listing", kSpecial | kScopedEnd},
    {"main", kSpecial | kScopedEnd},
    {"marquee", kSpecial | kScopeBound | kScopedEnd},
    {"menu", kSpecial | kScopedEnd},
    {"meta", kVoid | kSpecial},
    {"nav", kSpecial | kScopedEnd},
    {"nobr", kScopedEnd},
    {"noembed", kSpecial},
    {"noframes", kSpecial},
    {"noscript", kSpecial},
    {"object", kSpecial | kScopeBound | kScopedEnd},
    {"ol", kSpecial | kScopedEnd},
    {"p", kSpecial | kScopedEnd},
    {"param", kVoid | kSpecial},
    {"plaintext", kSpecial},
    {"pre", kSpecial | kScopedEnd},
    {"s", kScopedEnd},
    {"script", kSpecial},
    {"search", kSpecial | kScopedEnd},
    {"section", kSpecial | kScopedEnd},
    {"select", kSpecial},
    {"small", kScopedEnd},
    {"source", kVoid | kSpecial},
    {"strike", kScopedEnd},
    {"strong", kScopedEnd},
    {"style", kSpecial},
    {"summary", kSpecial | kScopedEnd},
    {"table", kSpecial | kScopeBound | kTablePart | kTableBound},
    {"tbody", kSpecial | kTablePart},
    {"td", kSpecial | kScopeBound | kTablePart},
    {"template", kSpecial | kScopeBound | kScopedEnd | kTableBound},
    {"textarea", kSpecial},
    {"tfoot", kSpecial | kTablePart},
    {"th", kSpecial | kScopeBound | kTablePart},
    {"thead", kSpecial | kTablePart},
    {"title", kSpecial},
    {"tr", kSpecial | kTablePart},
    {"track", kVoid | kSpecial},
    {"tt", kScopedEnd},
    {"u", kScopedEnd},
    {"ul", kSpecial | kScopedEnd},
    {"wbr", kVoid | kSpecial},
    {"xmp", kSpecial},
};

unsigned char KindOfElement(const char* name) {
  size_t low = 0, high = sizeof kKnownElements / sizeof kKnownElements[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const int order = strcmp(kKnownElements[middle].name, name);
    if (order == 0) return kKnownElements[middle].kind;
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return 0;
}

// The role and the kind of every name either knows, in one table: every start and end tag asks,
// and a search of the lists by strcmp cost more than the rest of the tag. Names not in it are
// plain tags of no known kind.
class KnownNames {
 public:
  KnownNames() {
    for (const KnownElement& element : kKnownElements) Add(element.name);
    Add("math");  // the roles' only names that are not known elements
    Add("svg");
  }
  // The name is read from the page (length bytes at text, in any case), not from the area just
  // made of it: reading those bytes back as a word at once would wait for each byte's store.
  void Find(const char* text, size_t length, Tag* tag) const {
    tag->role = kPlainTag;
    tag->kind = 0;
    if (length == 0 || length >= kNameArea) return;
    for (size_t slot = SlotOf(text, length);; slot = (slot + 1) % kSlots) {
      const Slot& at = slots_[slot];
      if (!at.used) return;
      if (at.length == length && SameLowered(at.name, text, length)) {
        tag->role = at.role;
        tag->kind = at.kind;
        return;
      }
    }
  }

 private:
  // Twice as many slots as names or more, so a name not in it meets an empty slot soon.
  static constexpr size_t kSlots = 256;
  struct Slot {
    char name[kNameArea];
    size_t length;
    unsigned char role;
    unsigned char kind;
    bool used;
  };
  // From the length and the first, second and last letters, made small.
  static size_t SlotOf(const char* text, size_t length) {
    const unsigned first = static_cast<unsigned char>(LowerAscii(text[0]));
    const unsigned second = length > 1 ? static_cast<unsigned char>(LowerAscii(text[1])) : 0;
    const unsigned last = static_cast<unsigned char>(LowerAscii(text[length - 1]));
    return (first * 7 + second * 31 + last * 3 + static_cast<unsigned>(length) * 101) % kSlots;
  }
  static bool SameLowered(const char* name, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
      if (name[i] != LowerAscii(text[i])) return false;
    return true;
  }
  void Add(const char* name) {
    Slot entry{};
    entry.length = strlen(name);
    LowerName(name, entry.length, entry.name);
    entry.role = RoleOf(entry.name);
    entry.kind = KindOfElement(entry.name);
    entry.used = true;
    size_t slot = SlotOf(name, entry.length);
    while (slots_[slot].used) slot = (slot + 1) % kSlots;
    slots_[slot] = entry;
  }
  Slot slots_[kSlots] = {};
};
static_assert(sizeof kKnownElements / sizeof kKnownElements[0] + 2 <= 128, "the table of names stays half empty");

const KnownNames known_names;

void LookUpName(const char* text, size_t length, Tag* tag) { known_names.Find(text, length, tag); }

bool HasAttribute(const Scan& scan, const char* wanted) {
  for (const Attribute& attribute : scan.attributes) {
    char name[kNameArea];
    LowerName(scan.page + attribute.name, attribute.name_end - attribute.name, name);
    if (strcmp(name, wanted) == 0) return true;
  }
  return false;
}

bool FontBreaksOut(const Scan& scan) {
  return HasAttribute(scan, "color") || HasAttribute(scan, "face") || HasAttribute(scan, "size");
}

// MathML's annotation-xml holds HTML when its encoding (without case, blanks count) says so.
bool HoldsHtml(const Scan& scan) {
  for (const Attribute& attribute : scan.attributes) {
    if (!SameNoCase(scan.page + attribute.name, attribute.name_end - attribute.name, "encoding", 8)) continue;
    const char* value = scan.page + attribute.value;
    const size_t length = attribute.value_end - attribute.value;
    return SameNoCase(value, length, "text/html", 9) || SameNoCase(value, length, "application/xhtml+xml", 21);
  }
  return false;
}

void LeaveForeignContent(Scan& scan) {
  while (InForeignContent(scan)) scan.foreign.pop_back();
}

// Closes the foreign element at index and everything opened inside it, HTML included.
void CloseForeign(Scan& scan, size_t index) {
  if (scan.open_html.size() > scan.foreign[index].html_depth) scan.open_html.resize(scan.foreign[index].html_depth);
  scan.foreign.resize(index);
}

// Enters an SVG or MathML element that stays open.
void OpenForeign(Scan& scan, const char* name, bool svg) {
  ForeignElement element{};
  memcpy(element.name, name, kNameArea);
  element.svg = svg;
  static const char* const kSvgPoints[] = {"foreignobject", "desc", "title", nullptr};
  static const char* const kMathPoints[] = {"mi", "mo", "mn", "ms", "mtext", nullptr};
  element.integration_point = IsOneOf(name, svg ? kSvgPoints : kMathPoints) ||
                              (!svg && strcmp(name, "annotation-xml") == 0 && HoldsHtml(scan));
  element.html_depth = scan.open_html.size();
  scan.foreign.push_back(element);
}

// Follows an HTML element opened, where the page has SVG or MathML for it to matter to.
void OpenHtml(Scan& scan, const Tag& tag) {
  if (!scan.follow_html || scan.open_html.size() >= kOpenElementsMax) return;
  if (tag.kind & kVoid) return;
  OpenElement element;
  memcpy(element.name, tag.name, kNameArea);
  element.kind = tag.kind;
  scan.open_html.push_back(element);
}

// Where the href of the <base> just read lies; false when it has none.
bool BaseHref(const Scan& scan, size_t* href, size_t* href_end) {
  for (const Attribute& attribute : scan.attributes) {
    if (!SameNoCase(scan.page + attribute.name, attribute.name_end - attribute.name, "href", 4)) continue;
    *href = attribute.value;
    *href_end = attribute.has_value ? attribute.value_end : attribute.value;
    return true;
  }
  return false;
}

// Whether the HTML element of a start tag is one of the document's own, as its <base> must be: not
// in a <template>'s content, nor in the text a <noscript> is to a browser that runs scripts.
// Comments, raw text and SVG or MathML never bring an HTML start tag here.
bool InDocumentTree(const Scan& scan, const Tag& tag) {
  return scan.open_templates == 0 && tag.start >= scan.noscript_end;
}

// The page's base as its href in [href, href_end) of the page has the links resolve.
void ApplyBase(Scan& scan, size_t href, size_t href_end) { extended::ApplyBase(scan, scan.page + href, href_end - href); }

}  // namespace

void extended::ApplyBase(Scan& scan, const char* href, size_t length) {
  BaseContext& base = *scan.base_context;
  bool names_file = false;
  const BaseEffect effect = ResolveBase(*scan.page_context, href, length, base.folder, &names_file);
  if (effect == kBaseInSite) {
    base.links = *scan.page_context;
    base.links.relative_dir = base.folder;
    base.links.base_names_file = names_file;
    scan.context = &base.links;
    scan.links_of = nullptr;
  }
  scan.keep_links = effect == kBaseElsewhere;
}

namespace {

// The attributes of a start tag (html: of an HTML element), converted. A browser resolves every
// relative link of the page against its first <base href>, wherever that is: met after a
// converted link, it has the page read again.
void TakeAttributes(Scan& scan, const Tag& tag, bool html) {
  const bool base = html && (tag.role & kBaseTag) && InDocumentTree(scan, tag);
  if (base && !scan.base_known && BaseHref(scan, &scan.base_href, &scan.base_href_end)) {
    scan.base_known = true;
    if (scan.finding_base) {
      scan.restart = true;  // found: the reading ends here
      return;
    }
    if (ConvertedAny(scan)) {
      scan.restart = true;
      return;
    }
    ApplyBase(scan, scan.base_href, scan.base_href_end);
  }
  if (scan.reading_only || scan.keep_links) return;
  if (!base) {
    ConvertAttributes(scan, tag.name);
    return;
  }
  // The base's own href resolves against the page.
  const PageContext* links = scan.context;
  scan.context = scan.page_context;
  ConvertAttributes(scan, tag.name);
  scan.context = links;
}

// At the page's first SVG or MathML element, which HTML elements are open around it: the page
// before it is read again for them, converting nothing. Pages without either never need them.
void CatchUpOpenElements(Scan& scan, size_t upto) {
  Scan before{scan.page, upto, scan.context, scan.output, 0, 0, {}, {}, nullptr, {}};
  before.base_known = true;
  before.follow_html = true;
  before.reading_only = true;
  ReadPage(before);
  scan.open_html = std::move(before.open_html);
  scan.follow_html = true;
}

// Where the reading goes on after a start tag: past it, or past the text of a raw text element.
size_t AfterStartTag(Scan& scan, const Tag& tag) {
  // In MathML's text elements, mglyph and malignmark are MathML still.
  const bool math_text_child = ForeignElementIsCurrent(scan) && !scan.foreign.back().svg &&
                               strcmp(scan.foreign.back().name, "annotation-xml") != 0 &&
                               (strcmp(tag.name, "mglyph") == 0 || strcmp(tag.name, "malignmark") == 0);
  if (InForeignContent(scan) || math_text_child) {
    const bool breaks_out = !math_text_child && (IsOneOf(tag.name, kBreakoutTags) ||
                                                 (strcmp(tag.name, "font") == 0 && FontBreaksOut(scan)));
    if (!breaks_out) {
      TakeAttributes(scan, tag, false);
      // An element takes the namespace of the one it is in ("<svg><math>" is an SVG element);
      // only annotation-xml lets an <svg> in.
      const ForeignElement& parent = scan.foreign.back();
      const bool svg = parent.svg || (strcmp(parent.name, "annotation-xml") == 0 && strcmp(tag.name, "svg") == 0);
      if (!tag.self_closing) OpenForeign(scan, tag.name, svg);
      return tag.end;
    }
    LeaveForeignContent(scan);
  }
  TakeAttributes(scan, tag, true);
  if (tag.role & kForeignRoot) {
    if (!scan.follow_html) CatchUpOpenElements(scan, tag.start);
    if (!tag.self_closing) OpenForeign(scan, tag.name, tag.name[0] == 's');
    return tag.end;
  }
  OpenHtml(scan, tag);
  if (tag.role & kTemplateTag) ++scan.open_templates;
  if ((tag.role & kNoscriptTag) && tag.end > scan.noscript_end) {
    scan.noscript_from = tag.end;
    scan.noscript_end = RawTextEnd(scan, tag.end, "noscript");
  }
  // Where the text of a script or of raw text begins, for a reading through a window to look on
  // for its end; not a style sheet's, whose text is converted.
  if (tag.role & kScriptTag) {
    scan.text_from = tag.end;
    scan.raw_text[0] = '\0';
    return ScriptEnd(scan, tag.end);
  }
  if (tag.role & kPlaintextTag) {
    scan.rest_is_text = true;
    return scan.length;
  }
  if (tag.role & kRawTextTag) {
    if (!(tag.role & kStyleTag)) {
      scan.text_from = tag.end;
      memcpy(scan.raw_text, tag.name, kNameArea);
    }
    return RawTextEnd(scan, tag.end, tag.name);
  }
  return tag.end;
}

// Whether an end tag of an HTML element below element is out of its reach: the integration
// points and annotation-xml bound the scope the tree looks for an open element in.
bool BoundsScope(const ForeignElement& element) {
  static const char* const kSvgBounds[] = {"foreignobject", "desc", "title", nullptr};
  static const char* const kMathBounds[] = {"mi", "mo", "mn", "ms", "mtext", "annotation-xml", nullptr};
  return IsOneOf(element.name, element.svg ? kSvgBounds : kMathBounds);
}

// The depth just past the open HTML element named name among open_html[lower, upper), or 0 when
// none is in reach: tables, their cells, object, applet, marquee and template bound it as the
// integration points do, and every special element bounds it for an end tag without a scope; a
// table's end tags reach through its cells and rows.
size_t FindOpenHtml(const Scan& scan, const Tag& tag, size_t lower, size_t upper) {
  const unsigned char kind = tag.kind;
  const unsigned char bounds = (kind & kTablePart) ? kTableBound : (kind & kScopedEnd) ? kScopeBound : kSpecial;
  for (size_t k = upper; k > lower; --k) {
    if (SameName(scan.open_html[k - 1].name, tag.name)) return k;
    if (scan.open_html[k - 1].kind & bounds) return 0;
  }
  return 0;
}

// An end tag where a foreign element is the current node closes the nearest one it names, looking
// down through the SVG and MathML elements that hold one another; past them, it closes an HTML
// element it names that holds them, and them with it, when that is in reach, or else is ignored.
// </br> and </p> leave foreign content, as an HTML start tag does. Elsewhere an end tag closes the
// HTML element it names, within the integration point it is in. Which elements an end tag or a
// start tag closes by itself (p, li, a misnested) is not followed.
void AfterEndTag(Scan& scan, const Tag& tag) {
  if (!scan.follow_html) return;
  if (ForeignElementIsCurrent(scan)) {
    if (InForeignContent(scan) && (strcmp(tag.name, "br") == 0 || strcmp(tag.name, "p") == 0)) {
      LeaveForeignContent(scan);
    } else {
      size_t bottom = scan.foreign.size() - 1;
      bool bounded = false;
      for (;;) {
        if (SameName(scan.foreign[bottom].name, tag.name)) {
          CloseForeign(scan, bottom);
          return;
        }
        bounded = bounded || BoundsScope(scan.foreign[bottom]);
        if (bottom == 0 || scan.foreign[bottom].html_depth != scan.foreign[bottom - 1].html_depth) break;
        --bottom;
      }
      if (bounded) return;
      const size_t lower = bottom > 0 ? scan.foreign[bottom - 1].html_depth : 0;
      if (const size_t found = FindOpenHtml(scan, tag, lower, scan.foreign[bottom].html_depth)) {
        scan.foreign.resize(bottom);
        scan.open_html.resize(found - 1);
      }
      return;
    }
  }
  const size_t lower = scan.foreign.empty() ? 0 : scan.foreign.back().html_depth;
  if (const size_t found = FindOpenHtml(scan, tag, lower, scan.open_html.size()))
    scan.open_html.resize(found - 1);
}

// Adds the values of the start tag just read to scan.considered. An unquoted empty value
// ("x=>") is no value to the tokenizer; a later duplicate of a name is dropped.
void RecordValues(Scan& scan) {
  const std::vector<Attribute>& attributes = scan.attributes;
  for (size_t i = 0; i < attributes.size(); ++i) {
    const Attribute& attribute = attributes[i];
    if (!attribute.has_value || (attribute.quote == 0 && attribute.value == attribute.value_end)) continue;
    bool duplicate = false;
    for (size_t j = 0; j < i && !duplicate; ++j)
      duplicate = SameNoCase(scan.page + attributes[j].name, attributes[j].name_end - attributes[j].name,
                             scan.page + attribute.name, attribute.name_end - attribute.name);
    if (!duplicate) scan.considered->push_back({attribute.value, attribute.value_end});
  }
}

}  // namespace

size_t extended::ReadMarkup(Scan& scan, size_t at) {
  const char* page = scan.page;
  const size_t length = scan.length;
  const size_t next = at + 1;
  if (next >= length) return length;
  const char c = page[next];
  if (IsAsciiAlpha(c)) {
    Tag tag;
    if (!ReadTag(scan, next, &tag)) return length;
    tag.start = at;
    if (scan.considered) RecordValues(scan);
    // The text of a <style> is a style sheet: raw text up to its end tag in HTML, the character
    // data in SVG; a <style> of MathML styles nothing.
    const bool foreign = InForeignContent(scan);
    const bool svg = foreign && scan.foreign.back().svg;
    const size_t after = AfterStartTag(scan, tag);
    if (!(tag.role & kStyleTag) || scan.reading_only || scan.keep_links) return after;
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
    tag.start = at;
    if ((tag.role & kTemplateTag) && scan.open_templates > 0) --scan.open_templates;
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
      if (directive < end && page[directive] == '#' && !scan.reading_only) {
        // The server resolves a directive against the page, whatever its base.
        const PageContext* links = scan.context;
        scan.context = scan.page_context;
        ConvertDirective(scan, directive, end);
        scan.context = links;
      }
      return end;
    }
    if (ForeignElementIsCurrent(scan) && rest >= 7 && memcmp(page + next + 1, "[CDATA[", 7) == 0) {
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

int64_t RewriteTextExtended(const PageContext& context, const char* page, size_t length, std::string* output) {
  return RewriteTextExtended(context, page, length, output, nullptr);
}

namespace {

void ReadPage(Scan& scan) {
  size_t at = 0;
  while (at < scan.length && !scan.restart) {
    const void* found = memchr(scan.page + at, '<', scan.length - at);
    if (!found) break;
    at = ReadMarkup(scan, static_cast<size_t>(static_cast<const char*>(found) - scan.page));
  }
}

}  // namespace

int64_t RewriteTextExtended(const PageContext& context, const char* page, size_t length, std::string* output,
                            std::vector<ValueSpan>* considered) {
  output->clear();
  // Converted links are mostly shorter than they were; the rest grows the text as it must.
  output->reserve(length + 4096);
  const size_t recorded = considered ? considered->size() : 0;
  if (context.listing) context.listing->Restart();
  BaseContext base;
  Scan scan{page, length, &context, output, 0, 0, {}, {}, considered, {}};
  scan.page_context = &context;
  scan.base_context = &base;
  if (context.style_sheet) {
    // A style sheet's links are relative to its own folder; it has no markup and no base.
    ConvertStyleSheet(scan, 0, length);
  } else {
    ReadPage(scan);
  }
  if (scan.restart) {
    output->clear();
    if (considered) considered->resize(recorded);
    if (context.listing) context.listing->Restart();
    Scan again{page, length, &context, output, 0, 0, {}, {}, considered, {}};
    again.page_context = &context;
    again.base_context = &base;
    again.base_known = true;
    ApplyBase(again, scan.base_href, scan.base_href_end);
    ReadPage(again);
    scan.copied = again.copied;
    scan.urls = again.urls;
  }
  output->append(page + scan.copied, length - scan.copied);
  // The text is whole only now (a base read late has it made again): it streams through the
  // listing in one piece.
  if (context.listing) {
    context.listing->TakeOutput(output->data(), output->size());
    context.listing->Finish();
  }
  return scan.urls;
}

bool FirstBaseHref(const char* page, size_t length, size_t* href, size_t* href_end) {
  const PageContext none{};
  std::string unused;
  Scan scan{page, length, &none, &unused, 0, 0, {}, {}, nullptr, {}};
  scan.reading_only = true;
  scan.finding_base = true;
  ReadPage(scan);
  if (!scan.base_known) return false;
  *href = scan.base_href;
  *href_end = scan.base_href_end;
  return true;
}
