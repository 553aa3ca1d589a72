// link_attributes.h: the attributes whose value is one link, the one list both passes read. The
// double-quoted pass's patterns, its table by last letter and its letter tests (a byte and a vector
// at a time) are worked out from it at compile time (classic/attribute_patterns.h), and so is the
// extended pass's test of a name (extended_values.cpp).
//
// An attribute is one line here. With a classic end, both passes convert its value: the
// double-quoted pass where the look-behind ends with that end, '=' and '"', and the extended pass
// where the name ends with the whole name (lowsrc and xlink:href end in src and href). Without one,
// only the extended pass converts it, where the name is the whole name. The checks below, and the
// double-quoted pass's own in classic/attribute_patterns.h, say at compile time why a line does not
// fit.
#ifndef ZOLVANE_ENGINE_LINK_ATTRIBUTES_H
#define ZOLVANE_ENGINE_LINK_ATTRIBUTES_H

#include <cstddef>
#include <cstdint>

struct LinkAttribute {
  // In small letters, as the extended pass compares it once it has made the page's name small.
  const char* name;
  // The end of the name the double-quoted pass looks for, or nullptr where only the extended
  // pass converts the attribute.
  const char* classic;
};

constexpr LinkAttribute kLinkAttributes[] = {
    {"href", "href"},
    {"src", "src"},
    {"usemap", "usemap"},
    {"cgi", "cgi"},
    {"codebase", "codebase"},
    {"action", "action"},
    {"background", "ckground"},
    {"cite", nullptr},
    {"icon", nullptr},
    {"longdesc", nullptr},
    {"manifest", nullptr},
    {"poster", nullptr},
// A test build adds its lines here, to show that a line is all an attribute needs.
#ifdef ZOLVANE_ADDED_LINK_ATTRIBUTES
#include ZOLVANE_ADDED_LINK_ATTRIBUTES
#endif
};

// The extended pass looks at names shorter than this only (its copy of a name made small).
constexpr size_t kLinkAttributeNameSize = 64;

namespace link_attributes {

constexpr size_t Length(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

constexpr bool IsSmallLetter(char c) { return c >= 'a' && c <= 'z'; }

// Small letters, digits, '-', ':' and '_': no capital (names are compared made small), no blank
// (the look-behind skips blanks) and no byte that acts in markup.
constexpr bool IsNameByte(char c) {
  return IsSmallLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_';
}

constexpr bool SameText(const char* a, const char* b) {
  size_t i = 0;
  while (a[i] != '\0' && a[i] == b[i]) ++i;
  return a[i] == b[i];
}

constexpr bool EndsWith(const char* text, const char* end) {
  const size_t length = Length(text);
  const size_t end_length = Length(end);
  if (end_length > length) return false;
  for (size_t i = 0; i < end_length; ++i)
    if (text[length - end_length + i] != end[i]) return false;
  return true;
}

constexpr char LastByte(const char* text) { return text[Length(text) - 1]; }

// A name, or a classic end, as the passes can compare it: not empty, of name bytes, ending in a
// small letter (the letter tests fold its case with 0x20).
constexpr bool IsWrittenAsName(const char* text) {
  if (text[0] == '\0') return false;
  for (size_t i = 0; text[i] != '\0'; ++i)
    if (!IsNameByte(text[i])) return false;
  return IsSmallLetter(LastByte(text));
}

template <size_t N>
constexpr bool NamesAreWrittenAsNames(const LinkAttribute (&list)[N]) {
  for (const LinkAttribute& attribute : list)
    if (!IsWrittenAsName(attribute.name) || Length(attribute.name) >= kLinkAttributeNameSize) return false;
  return true;
}

template <size_t N>
constexpr bool NamesDiffer(const LinkAttribute (&list)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (SameText(list[i].name, list[j].name)) return false;
  return true;
}

template <size_t N>
constexpr bool ClassicEndsEndTheirNames(const LinkAttribute (&list)[N]) {
  for (const LinkAttribute& attribute : list)
    if (attribute.classic && (!IsWrittenAsName(attribute.classic) || !EndsWith(attribute.name, attribute.classic)))
      return false;
  return true;
}

// The list's entries are bits of a 32-bit set, by their place in it.
template <size_t N>
constexpr bool FitsInBitSet(const LinkAttribute (&)[N]) {
  return N <= 32;
}

}  // namespace link_attributes

static_assert(link_attributes::NamesAreWrittenAsNames(kLinkAttributes),
              "a link attribute's name is of small letters, digits, '-', ':' and '_', ends in a small letter, "
              "and is shorter than kLinkAttributeNameSize");
static_assert(link_attributes::NamesDiffer(kLinkAttributes), "a link attribute is listed once");
static_assert(link_attributes::ClassicEndsEndTheirNames(kLinkAttributes),
              "a classic end is the end of its attribute's name, ending in a small letter");
static_assert(link_attributes::FitsInBitSet(kLinkAttributes), "at most 32 link attributes");

#endif
