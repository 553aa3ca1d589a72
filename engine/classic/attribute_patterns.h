// attribute_patterns.h: the double-quoted pass's attribute patterns, worked out at compile time
// from the list of link attributes (link_attributes.h): each pattern as the block spells it, the
// one pattern of each last letter, and the letters before '=' that let a quote through the
// searches, as a bit set for the byte-at-a-time test and as runs of letters for the vector test.
//
// The checks say why an attribute's classic end does not fit the pass; everything else here
// follows from them.
#ifndef ZOLVANE_ENGINE_ATTRIBUTE_PATTERNS_H
#define ZOLVANE_ENGINE_ATTRIBUTE_PATTERNS_H

#include <cstddef>
#include <cstdint>

#include "engine/classic/rewrite_pass.h"
#include "engine/link_attributes.h"

namespace rewriter {

// An attribute pattern (its classic end, '=' and '"') as the bytes of the block up to its quote
// spell it: its last eight bytes (all of a shorter one, the bytes before it not cared about) with
// 0x20 where a letter of either case is made small, compared as one word; the bytes before those
// eight one by one.
struct SpelledPattern {
  char text[kLookBehindLength + 1];
  size_t length;
  Byte want[8];
  Byte fold[8];
  Byte care[8];
};

// Small letters first to first + count - 1.
struct LetterRun {
  char first;
  int count;
};

// count patterns, in the list's order: the pass tests them in this order where it must try them
// all, and the first match decides (all have the same effect).
template <size_t count>
struct AttributePatterns {
  SpelledPattern patterns[count];
  // For each small letter, the one pattern whose letter before '=' it is, or -1: a table rather
  // than a branch on the letter, which would be a guess for every value.
  signed char of_letter[26];
  // Bit i: the letter 'a' + i ends a pattern's name.
  uint32_t letters;
  // The same letters as runs, in order: a vector tests a run of two or more with one compare.
  LetterRun runs[13];
  size_t run_count;
};

namespace attribute_patterns {

using link_attributes::LastByte;
using link_attributes::Length;

template <size_t N>
constexpr size_t ClassicCount(const LinkAttribute (&list)[N]) {
  size_t count = 0;
  for (const LinkAttribute& attribute : list)
    if (attribute.classic) ++count;
  return count;
}

// The look-behind holds the last kLookBehindLength non-blank bytes: a pattern is compared with
// it only as far as that.
template <size_t N>
constexpr bool ClassicEndsFitLookBehind(const LinkAttribute (&list)[N]) {
  for (const LinkAttribute& attribute : list)
    if (attribute.classic && Length(attribute.classic) + 2 > static_cast<size_t>(kLookBehindLength)) return false;
  return true;
}

// The two bytes before a quote (a letter and '=') leave at most one pattern to compare.
template <size_t N>
constexpr bool ClassicLastLettersDiffer(const LinkAttribute (&list)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (list[i].classic && list[j].classic && LastByte(list[i].classic) == LastByte(list[j].classic)) return false;
  return true;
}

constexpr SpelledPattern Spelled(const char* end) {
  SpelledPattern pattern{};
  size_t length = 0;
  for (; end[length] != '\0' && length + 2 < sizeof pattern.text; ++length) pattern.text[length] = end[length];
  pattern.text[length++] = '=';
  pattern.text[length++] = '"';
  pattern.length = length;
  for (size_t i = 0; i < 8 && i < length; ++i) {
    const Byte byte = static_cast<Byte>(pattern.text[length - 1 - i]);
    pattern.want[7 - i] = byte;
    pattern.fold[7 - i] = byte >= 'a' && byte <= 'z' ? 0x20 : 0;
    pattern.care[7 - i] = 0xFF;
  }
  return pattern;
}

template <size_t count, size_t N>
constexpr AttributePatterns<count> PatternsOf(const LinkAttribute (&list)[N]) {
  AttributePatterns<count> found{};
  for (signed char& pattern : found.of_letter) pattern = -1;
  size_t next = 0;
  for (const LinkAttribute& attribute : list) {
    if (!attribute.classic) continue;
    const int letter = LastByte(attribute.classic) - 'a';
    found.patterns[next] = Spelled(attribute.classic);
    found.of_letter[letter] = static_cast<signed char>(next);
    found.letters |= uint32_t{1} << letter;
    ++next;
  }
  for (int letter = 0; letter < 26; ++letter) {
    if (!(found.letters & (uint32_t{1} << letter))) continue;
    if (letter > 0 && (found.letters & (uint32_t{1} << (letter - 1)))) {
      ++found.runs[found.run_count - 1].count;
    } else {
      found.runs[found.run_count++] = LetterRun{static_cast<char>('a' + letter), 1};
    }
  }
  return found;
}

}  // namespace attribute_patterns

static_assert(attribute_patterns::ClassicCount(kLinkAttributes) > 0, "the double-quoted pass has a pattern");
static_assert(attribute_patterns::ClassicEndsFitLookBehind(kLinkAttributes),
              "a classic end and its =\" must fit the look-behind (kLookBehindLength bytes): give the attribute "
              "a shorter classic end, or none (the extended pass alone)");
static_assert(attribute_patterns::ClassicLastLettersDiffer(kLinkAttributes),
              "no two classic ends may end in the same letter: the letter before '=' picks the one pattern to "
              "compare; give the attribute no classic end (the extended pass alone)");

constexpr size_t kAttributePatternCount = attribute_patterns::ClassicCount(kLinkAttributes);
constexpr AttributePatterns<kAttributePatternCount> kAttributePatterns =
    attribute_patterns::PatternsOf<kAttributePatternCount>(kLinkAttributes);

}  // namespace rewriter

#endif
