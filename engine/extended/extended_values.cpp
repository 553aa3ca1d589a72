// extended_values.cpp: the URLs inside the attribute values of a tag that the extended pass has
// read: which attributes hold URLs, the lists of srcset and ping, a refresh's url=, the links that
// stay absolute, and the double-quoted values of a server-side include directive.
#include "engine/extended/extended_scan.h"

#include <string.h>

#include "engine/extended/css_links.h"
#include "engine/extended/extended_pass.h"
#include "engine/link_attributes.h"
#include "engine/page_listing.h"
#include "engine/url/relative_url.h"
#include "engine/url/site_address.h"

namespace extended {
namespace {

// The link attributes by the last letter of their name (bit i of a set: kLinkAttributes[i]), and
// the length of each name: a name is compared with the one or two it could be.
struct LinkAttributeIndex {
  uint32_t ending_in[26];
  size_t length[sizeof kLinkAttributes / sizeof kLinkAttributes[0]];
};

constexpr LinkAttributeIndex IndexOfLinkAttributes() {
  LinkAttributeIndex index{};
  for (size_t i = 0; i < sizeof kLinkAttributes / sizeof kLinkAttributes[0]; ++i) {
    index.length[i] = link_attributes::Length(kLinkAttributes[i].name);
    index.ending_in[link_attributes::LastByte(kLinkAttributes[i].name) - 'a'] |= uint32_t{1} << i;
  }
  return index;
}

constexpr LinkAttributeIndex kLinkAttributeIndex = IndexOfLinkAttributes();

unsigned LowestBit(uint32_t bits) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_ctz(bits));
#else
  unsigned bit = 0;
  while (!(bits & 1u)) {
    bits >>= 1;
    ++bit;
  }
  return bit;
#endif
}

// The link attributes whose name is name's, or (for those the double-quoted pass converts too,
// which it recognises by their end) its end; name is small and length is not 0.
uint32_t LinkAttributesNamed(const char* name, size_t length, uint32_t among) {
  const unsigned letter = static_cast<unsigned>(name[length - 1] - 'a');
  if (letter >= 26) return 0;
  uint32_t found = 0;
  for (uint32_t candidates = kLinkAttributeIndex.ending_in[letter] & among; candidates != 0;
       candidates &= candidates - 1) {
    const unsigned i = LowestBit(candidates);
    const size_t end_length = kLinkAttributeIndex.length[i];
    const bool by_end = kLinkAttributes[i].classic != nullptr;
    if ((by_end ? end_length <= length : end_length == length) &&
        memcmp(name + length - end_length, kLinkAttributes[i].name, end_length) == 0)
      found |= uint32_t{1} << i;
  }
  return found;
}

// The attributes the double-quoted pass converts; the extended pass keeps every value it converts.
constexpr uint32_t ClassicAttributes() {
  uint32_t classic = 0;
  for (size_t i = 0; i < sizeof kLinkAttributes / sizeof kLinkAttributes[0]; ++i)
    if (kLinkAttributes[i].classic) classic |= uint32_t{1} << i;
  return classic;
}

bool EndsWithClassicName(const char* name, size_t length) {
  return LinkAttributesNamed(name, length, ClassicAttributes()) != 0;
}

// The kind of the attribute by its name, in any case. The names looked for exactly are found by
// their first letter, since every attribute of every tag is asked about.
AttributeKind KindOf(const char* text, size_t length) {
  // Long names (data-anything) are looked at only as far as their end and their own form.
  char name[kLinkAttributeNameSize];
  if (length == 0 || length >= sizeof name) return kOtherAttribute;
  for (size_t i = 0; i < length; ++i) name[i] = LowerAscii(text[i]);
  name[length] = '\0';
  if (LinkAttributesNamed(name, length, ~uint32_t{0}) != 0) return kUrlAttribute;
  switch (name[0]) {
    case 'c':
      if (strcmp(name, "content") == 0) return kContent;
      break;
    case 'd':
      if (strcmp(name, "data") == 0) return kObjectData;
      if (strcmp(name, "data-srcset") == 0) return kSrcsetAttribute;
      break;
    case 'h':
      if (strcmp(name, "http-equiv") == 0) return kHttpEquiv;
      break;
    case 'i':
      if (strcmp(name, "imagesrcset") == 0) return kSrcsetAttribute;
      break;
    case 'p':
      if (strcmp(name, "ping") == 0) return kUrlList;
      break;
    case 'r':
      if (strcmp(name, "rel") == 0) return kRelAttribute;
      break;
    case 's':
      if (strcmp(name, "srcset") == 0) return kSrcsetAttribute;
      if (strcmp(name, "style") == 0) return kStyleAttribute;
      break;
    default: break;
  }
  return kOtherAttribute;
}

}  // namespace

// --- converting the URLs of a value ------------------------------------------------------------

namespace {

// What converting a value needs of the links' context, worked out again only when that changed.
const PageArithmetic& LinksOf(Scan& scan) {
  if (scan.links_of != scan.context) {
    LookAtPage(*scan.context, scan.links);
    scan.links_of = scan.context;
  }
  return scan.links;
}

}  // namespace

// Converts the URL in [begin, end) of the page and puts the result in place of it. In a list, or
// in a value without quotes, an empty result would join the next item or attribute: "./" (the
// same folder) stands for it there.
void ConvertSpan(Scan& scan, size_t begin, size_t end, bool never_empty, const char* refused) {
  const size_t length = end - begin;
  if (length == 0) return;
  if (memchr(scan.page + begin, '\0', length)) return;  // the text ConvertUrl sees would be cut
  PageListing* listing = scan.page_context ? scan.page_context->listing : nullptr;
  // The output before scan.output has streamed through the listing already.
  const int64_t streamed = listing ? listing->streamed() : 0;
  const int64_t page_at = static_cast<int64_t>(begin);
  // A value left as it is stands in the output where the bytes not yet copied put it.
  const int64_t unchanged_at = streamed + static_cast<int64_t>(scan.output->size() + (begin - scan.copied));
  const int64_t unchanged_end = unchanged_at + static_cast<int64_t>(length);
  if (length >= static_cast<size_t>(kValueSize)) {
    if (listing) listing->AddValue(unchanged_at, unchanged_end, page_at);
    return;
  }
  char area[kValueSize];
  memcpy(area, scan.page + begin, length);
  area[length] = '\0';
  const int64_t before = scan.urls;
  ConvertUrlExtended(*scan.context, LinksOf(scan), area, length, scan.urls);
  if (scan.urls != before && refused && strpbrk(area, refused)) scan.urls = before;
  if (scan.urls == before) {
    if (listing) listing->AddValue(unchanged_at, unchanged_end, page_at);
    return;
  }
  scan.output->append(scan.page + scan.copied, begin - scan.copied);
  const int64_t converted_at = streamed + static_cast<int64_t>(scan.output->size());
  scan.output->append(area[0] == '\0' && never_empty ? "./" : area);
  if (listing) listing->AddValue(converted_at, streamed + static_cast<int64_t>(scan.output->size()), page_at);
  scan.copied = end;
}

namespace {

// Each URL of a srcset: a run of non-blanks (trailing commas are separators), then descriptors up
// to a comma outside parentheses.
void ConvertSrcset(Scan& scan, size_t begin, size_t end) {
  const char* page = scan.page;
  size_t at = begin;
  for (;;) {
    while (at < end && (IsAsciiSpace(page[at]) || page[at] == ',')) ++at;
    if (at >= end) return;
    const size_t url = at;
    while (at < end && !IsAsciiSpace(page[at])) ++at;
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
    while (at < end && IsAsciiSpace(scan.page[at])) ++at;
    if (at >= end) return;
    const size_t url = at;
    while (at < end && !IsAsciiSpace(scan.page[at])) ++at;
    ConvertSpan(scan, url, at, true);
  }
}

// The URL of a refresh's content ("5; url=/next.html", with or without "url=" and quotes).
void ConvertRefresh(Scan& scan, size_t begin, size_t end) {
  const char* page = scan.page;
  size_t at = begin;
  while (at < end && IsAsciiSpace(page[at])) ++at;
  const size_t time = at;
  while (at < end && ((page[at] >= '0' && page[at] <= '9') || page[at] == '.')) ++at;
  if (at == time || at >= end) return;
  if (!IsAsciiSpace(page[at]) && page[at] != ';' && page[at] != ',') return;
  while (at < end && IsAsciiSpace(page[at])) ++at;
  if (at < end && (page[at] == ';' || page[at] == ',')) ++at;
  while (at < end && IsAsciiSpace(page[at])) ++at;
  if (end - at >= 3 && StartsWithNoCaseIn(page + at, end - at, "url")) {
    size_t after = at + 3;
    while (after < end && IsAsciiSpace(page[after])) ++after;
    if (after < end && page[after] == '=') {
      at = after + 1;
      while (at < end && IsAsciiSpace(page[at])) ++at;
    }
  }
  size_t url_end = end;
  if (at < end && (page[at] == '"' || page[at] == '\'')) {
    const void* closing = memchr(page + at + 1, page[at], end - at - 1);
    if (closing) url_end = static_cast<size_t>(static_cast<const char*>(closing) - page);
    ++at;
  }
  while (url_end > at && IsAsciiSpace(page[url_end - 1])) --url_end;
  ConvertSpan(scan, at, url_end, true);
}

// Whether the white-space separated list in [begin, end) holds token, without case.
bool HasToken(const char* page, size_t begin, size_t end, const char* token) {
  const size_t token_length = strlen(token);
  size_t at = begin;
  for (;;) {
    while (at < end && IsAsciiSpace(page[at])) ++at;
    if (at >= end) return false;
    const size_t word = at;
    while (at < end && !IsAsciiSpace(page[at])) ++at;
    if (SameNoCase(page + word, at - word, token, token_length)) return true;
  }
}

}  // namespace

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
    while (begin < end && IsAsciiSpace(page[begin])) ++begin;
    while (end > begin && IsAsciiSpace(page[end - 1])) --end;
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
      case kStyleAttribute: ConvertStyleSheet(scan, attribute.value, attribute.value_end); break;
      case kContent:
        if (refresh) ConvertRefresh(scan, attribute.value, attribute.value_end);
        break;
      default: break;
    }
  }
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
    while (back > begin && IsAsciiSpace(page[back - 1])) --back;
    if (back > begin && page[back - 1] == '=') {
      size_t name_end = back - 1;
      while (name_end > begin && IsAsciiSpace(page[name_end - 1])) --name_end;
      size_t name = name_end;
      while (name > begin && !IsAsciiSpace(page[name - 1]) && page[name - 1] != '"' && page[name - 1] != '#') --name;
      char lowered[64];
      const size_t name_length = name_end - name;
      if (name_length > 0 && name_length < sizeof lowered) {
        for (size_t i = 0; i < name_length; ++i) lowered[i] = LowerAscii(page[name + i]);
        lowered[name_length] = '\0';
        if (EndsWithClassicName(lowered, name_length)) ConvertSpan(scan, at + 1, value_end, false);
      }
    }
    at = value_end + 1;
  }
}

}  // namespace extended

LinkAttributeRole ExtendedAttributeRole(const char* name, size_t length) {
  switch (extended::KindOf(name, length)) {
    case extended::kUrlAttribute: return kOneLink;
    case extended::kSrcsetAttribute:
    case extended::kUrlList: return kLinkList;
    case extended::kStyleAttribute: return kStyleLinks;
    default: return kNotALinkAttribute;
  }
}
