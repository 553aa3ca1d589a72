// file_filter.cpp: the file-name filter: '*', '?', backslash escapes, case folding, "*.*" and "*.".
#include "job/file_filter.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "engine/text_helpers.h"

namespace {

using Byte = unsigned char;

#ifdef _WIN32

// Names are bytes of the single-byte code page, whose upper half has the Latin-1 layout: every
// byte is one character.
int CharLength(const Byte*) { return 1; }

// The byte rule: ASCII and Latin-1 capitals (0xC0-0xDE, not 0xD7) fold to the small letter by
// setting the 0x20 bit; every other byte stands for itself.
uint32_t FoldByte(Byte c) {
  bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
  return capital ? (c | 0x20u) : c;
}

uint32_t CharValue(const Byte* s, int, bool fold) { return fold ? FoldByte(s[0]) : s[0]; }

#else

// Names are UTF-8 bytes: a character is a whole sequence. A byte that does not begin a complete
// sequence counts as one character, so no step ever passes the terminator.
int CharLength(const Byte* s) {
  int length = s[0] >= 0xC2 && s[0] <= 0xDF ? 2 : s[0] >= 0xE0 && s[0] <= 0xEF ? 3
               : s[0] >= 0xF0 && s[0] <= 0xF4                                ? 4
                                                                              : 1;
  for (int i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 1;
  }
  return length;
}

// The UTF-8 rule, the counterpart of the byte rule on decoded characters: ASCII capitals, and
// U+00C0-U+00DE except U+00D7 (C3 80..C3 9E) fold to the small letter (C3 A0..C3 BE).
uint32_t FoldUtf8(const Byte* s, int length, uint32_t packed) {
  if (length == 1 && s[0] >= 'A' && s[0] <= 'Z') return packed | 0x20u;
  if (length == 2 && s[0] == 0xC3 && s[1] >= 0x80 && s[1] <= 0x9E && s[1] != 0x97) return packed | 0x20u;
  return packed;
}

// One character's bytes packed into a number, so that characters compare as wholes.
uint32_t CharValue(const Byte* s, int length, bool fold) {
  uint32_t packed = 0;
  for (int i = 0; i < length; ++i) packed = (packed << 8) | s[i];
  return fold ? FoldUtf8(s, length, packed) : packed;
}

#endif

int Match(const Byte* p, const Byte* t, bool fold) {
  // The pattern has ended: so must the text.
  if (*p == '\0') return *t == '\0' ? 1 : 0;
  // '?': one character of the text.
  if (*p == '?') {
    if (*t == '\0') return 0;
    return Match(p + 1, t + CharLength(t), fold);
  }
  // '*': the rest against every following position that still holds a character.
  if (*p == '*') {
    // A run of stars is one star: otherwise a trailing "**" would refuse the empty remainder
    // that a single trailing star accepts.
    while (*p == '*') ++p;
    if (*p == '\0') return 1;
    for (; *t != '\0'; t += CharLength(t)) {
      int result = Match(p, t, fold);
      if (result != 0) return result;
    }
    return 2;
  }
  // A backslash takes the next pattern character literally.
  if (*p == '\\') {
    ++p;
    if (*p == '\0') return 0;
  }
  // A literal character.
  if (*t == '\0') return 0;
  int p_length = CharLength(p);
  int t_length = CharLength(t);
  if (CharValue(p, p_length, fold) != CharValue(t, t_length, fold)) return 0;
  return Match(p + p_length, t + t_length, fold);
}

}  // namespace

int WildcardMatch(const char* pattern, const char* text, int fold) {
  if (!pattern || !text) return 0;
  return Match(reinterpret_cast<const Byte*>(pattern), reinterpret_cast<const Byte*>(text), fold != 0);
}

bool MatchesFilter(const char* name, const char* filter) {
  if (!name || !filter) return false;
  try {
    // The two rules of a filter's end are applied to a working copy of it.
    std::string copy = filter;
    if (EndsWithIn(copy.data(), copy.size(), "*.*")) {
      // "*.*": a name matches with or without an extension.
      copy.resize(copy.size() - 2);
    } else if (EndsWithIn(copy.data(), copy.size(), "*.")) {
      // "*.": only names without any dot.
      if (strchr(name, '.')) return false;
      copy.resize(copy.size() - 1);
    }
    // What is left is an ordinary pattern, matched with letter case folded.
    return WildcardMatch(copy.c_str(), name, 1) == 1;
  } catch (const std::bad_alloc&) {
    // No memory for the copy: the filter as it stands, without the two rules.
    return WildcardMatch(filter, name, 1) == 1;
  }
}
