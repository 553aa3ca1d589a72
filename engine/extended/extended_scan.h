// extended_scan.h: what the extended pass's tokenizer and its reading of values share: the page
// being read, the attributes of the tag just read, and the open SVG and MathML elements.
#ifndef ZOLVANE_ENGINE_EXTENDED_SCAN_H
#define ZOLVANE_ENGINE_EXTENDED_SCAN_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/page_context.h"
#include "engine/rewrite_types.h"
#include "engine/text_helpers.h"

namespace extended {

// Tag names are compared in this many characters at most; longer ones name nothing looked for.
constexpr size_t kNameArea = 16;

// ASCII white space as HTML counts it (a carriage return reads as a line feed).
inline bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
inline bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
  kStyleAttribute,   // a style sheet's declarations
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
  size_t html_depth;  // how many of Scan::open_html were open when it was
};

// An open HTML element, as far as an end tag's leaving foreign content needs to know.
struct OpenElement {
  char name[kNameArea];
  unsigned char kind;  // what the pass knows of it (extended_pass.cpp)
};
// The open HTML elements followed; a page nested deeper is followed to this depth.
constexpr size_t kOpenElementsMax = 256;

// The page's links as its first <base href> makes them.
struct BaseContext {
  PageContext links;
  char folder[kPageDirSize];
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
  // When set (by the tests only), the value of each attribute of each start tag read is added here.
  std::vector<ValueSpan>* considered;
  std::vector<OpenElement> open_html;
  // The page's own context, against which its <base> and its server-side directives resolve;
  // context is the one of the base, once that is known.
  const PageContext* page_context = nullptr;
  BaseContext* base_context = nullptr;
  // What converting a value needs of the page, worked out once for the context it was worked out
  // for (links_of) rather than for each value; a base applied clears it, as the base's context is
  // written anew in its place.
  const PageContext* links_of = nullptr;
  PageArithmetic links{};
  bool base_known = false;  // the first <base href> has been read, or there is none to read
  // Links are left as they are: the page's base leads elsewhere.
  bool keep_links = false;
  // A base came after a converted link: the page is read again, with the base known from the start.
  bool restart = false;
  size_t base_href = 0;  // the base's href value in the page, quotes excluded
  size_t base_href_end = 0;
  // Open HTML elements are followed, from the page's first SVG or MathML element on.
  bool follow_html = false;
  // Nothing is converted or recorded: the reading that catches up on the open elements, or that
  // looks for the base alone.
  bool reading_only = false;
  // The reading ends at the first <base href> (base_href and base_href_end).
  bool finding_base = false;
  // HTML <template> elements open: their content is no part of the document's tree.
  unsigned open_templates = 0;
  // Where the text of the last <noscript> read ends (a browser running scripts reads it as text),
  // and where that text begins.
  size_t noscript_end = 0;
  size_t noscript_from = 0;
  // A <plaintext> was read: the rest of the page is its text.
  bool rest_is_text = false;
  // Through a window, the bytes before passed went out as they are and copied was moved there;
  // converted_before tells whether a link had been converted by then.
  size_t passed = 0;
  bool converted_before = false;
  // The start tag just read begins a script or raw text whose text begins at text_from: a script
  // when raw_text is empty, else the raw text element of that name (a style sheet is neither).
  // Set for the reading through a window, which clears text_from before each piece of markup.
  size_t text_from = 0;
  char raw_text[kNameArea] = "";
};

// Whether a link of the page has been converted so far.
inline bool ConvertedAny(const Scan& scan) { return scan.converted_before || scan.copied > scan.passed; }

// A name in lower case, in a terminated area of kNameArea bytes with zeros to its end; an empty
// text when it is too long to be one looked for. The zeros let two names be compared as whole
// areas (SameName).
inline void LowerName(const char* text, size_t length, char* out) {
  if (length >= kNameArea) length = 0;
  memset(out, 0, kNameArea);
  for (size_t i = 0; i < length; ++i) out[i] = LowerAscii(text[i]);
}

// Whether two names that LowerName made (or copied whole from such an area) are the same.
inline bool SameName(const char* a, const char* b) { return memcmp(a, b, kNameArea) == 0; }

inline bool SameNoCase(const char* a, size_t a_length, const char* b, size_t b_length) {
  if (a_length != b_length) return false;
  for (size_t i = 0; i < a_length; ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

inline bool IsOneOf(const char* name, const char* const* names) {
  for (; *names; ++names)
    if (strcmp(name, *names) == 0) return true;
  return false;
}

// Reads the markup that a '<' at at begins; returns where the reading goes on.
size_t ReadMarkup(Scan& scan, size_t at);
// Just past the first "-->" or "--!>" from at, which closes a comment; scan.length when there is
// none.
size_t CommentCloseFrom(const Scan& scan, size_t at);
// The states of a script's text that tell where it ends.
enum ScriptState { kScriptData, kScriptEscaped, kScriptDoubleEscaped };
// Where the end tag of the script whose text goes on at at, in *state, begins; scan.length when
// there is none. A '<' or '-' at decided or after is not read: it is returned, *state the state
// there, for the reading to go on from it once more of the page is at hand.
size_t ScriptEnd(const Scan& scan, size_t at, ScriptState* state, size_t decided);
// Where the end tag of the raw text element name begins from at; scan.length when there is none.
size_t RawTextEnd(const Scan& scan, size_t at, const char* name);
// From here on, the links are converted as a base whose href is the length bytes at href has them
// resolve: relative to its folder, or not at all when it leads elsewhere.
void ApplyBase(Scan& scan, const char* href, size_t length);

// Converts the URLs in the values of the start tag tag (in lower case) that scan.attributes hold.
void ConvertAttributes(Scan& scan, const char* tag);
// Converts the values of the server-side include directive in [begin, end) of the page.
void ConvertDirective(Scan& scan, size_t begin, size_t end);
// Converts the URL in [begin, end) of the page in place; never_empty writes an empty result "./".
// A result holding one of the bytes of refused (an index file name can bring them) would break
// the token it stands in: the URL then stays as found, uncounted.
void ConvertSpan(Scan& scan, size_t begin, size_t end, bool never_empty, const char* refused = nullptr);

}  // namespace extended

#endif
