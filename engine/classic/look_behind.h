// look_behind.h: the pass's look-behind (the last ten non-blank bytes), worked out only where an
// acting byte needs it, and its comparison with the attribute patterns (attribute_patterns.h).
//
// The functions have internal linkage: each width of the search compiles its own copy, for the
// instruction set of its own file.
#ifndef ZOLVANE_ENGINE_LOOK_BEHIND_H
#define ZOLVANE_ENGINE_LOOK_BEHIND_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/classic/attribute_patterns.h"
#include "engine/classic/rewrite_pass.h"
#include "engine/text_helpers.h"

namespace rewriter {
namespace {

inline bool IsWhiteSpace(int byte) { return byte == ' ' || (byte >= 9 && byte <= 13); }

// The look-behind at position: the last ten non-blank bytes up to and including it, oldest
// first, continued from the look-behind carried into the block.
inline void LookBehindAt(const PassState& state, size_t position, char* look_behind) {
  const Byte* const block = state.block;
  int filled = kLookBehindLength;
  for (size_t i = position + 1; i > 0 && filled > 0; --i) {
    const Byte byte = block[i - 1];
    if (!IsWhiteSpace(byte)) look_behind[--filled] = static_cast<char>(byte);
  }
  // The rest comes from the newest bytes of the carried look-behind.
  memcpy(look_behind, state.look_behind + (kLookBehindLength - filled), static_cast<size_t>(filled));
  look_behind[kLookBehindLength] = '\0';
}

// Does the look-behind at position end with pattern (at most ten bytes)? The pattern is compared
// from its end with the non-blank bytes going back from position, then with the newest bytes of
// the carried look-behind; the first difference settles it.
inline bool LookBehindEndsWith(const PassState& state, size_t position, const char* pattern, size_t length) {
  const Byte* const block = state.block;
  size_t left = length;
  size_t i = position + 1;
  while (left > 0) {
    while (i > 0 && IsWhiteSpace(block[i - 1])) --i;
    if (i == 0) break;
    if (LowerAscii(static_cast<char>(block[--i])) != LowerAscii(pattern[left - 1])) return false;
    --left;
  }
  for (size_t k = 0; k < left; ++k)
    if (LowerAscii(state.look_behind[kLookBehindLength - left + k]) != LowerAscii(pattern[k])) return false;
  return true;
}

inline bool LookBehindEndsWith(const PassState& state, size_t position, const char* pattern) {
  return LookBehindEndsWith(state, position, pattern, strlen(pattern));
}

// The nearest non-blank byte before position (its place into position), or -1 when it lies
// before the block.
inline int NonBlankBefore(const Byte* block, size_t& position) {
  for (size_t i = position; i > 0; --i) {
    if (!IsWhiteSpace(block[i - 1])) {
      position = i - 1;
      return block[i - 1];
    }
  }
  return -1;
}

// '-' outside a comment: does the look-behind end with "<!-"? Most dashes follow a letter, which
// settles it at once.
inline bool OpensComment(const PassState& state, size_t position) {
  size_t at = position;
  const int before = NonBlankBefore(state.block, at);
  if (before != '!' && before != -1) return false;
  return LookBehindEndsWith(state, position, "<!-");
}

// The one attribute pattern whose letter before '=' is letter (either case), or nullptr.
inline const SpelledPattern* PatternWithLastLetter(int letter) {
  const unsigned small = static_cast<unsigned>((letter | 0x20) - 'a');
  if (small >= 26 || kAttributePatterns.of_letter[small] < 0) return nullptr;
  return &kAttributePatterns.patterns[kAttributePatterns.of_letter[small]];
}

// Do the bytes of the block up to and including position spell pattern, its small letters in
// either case? Then the look-behind ends with it, as none of them is white space. At least eight
// bytes and all of the pattern must lie in the block.
inline bool SpelledUpTo(const Byte* block, size_t position, const SpelledPattern& pattern) {
  uint64_t word, want, fold, care;
  memcpy(&word, block + position - 7, 8);
  memcpy(&want, pattern.want, 8);
  memcpy(&fold, pattern.fold, 8);
  memcpy(&care, pattern.care, 8);
  if (((word | fold) & care) != want) return false;
  const Byte* const first = block + position + 1 - pattern.length;
  for (size_t i = 0; i + 8 < pattern.length; ++i) {
    const Byte byte = static_cast<Byte>(pattern.text[i]);
    if ((byte >= 'a' && byte <= 'z' ? static_cast<Byte>(first[i] | 0x20) : first[i]) != byte) return false;
  }
  return true;
}

// '"' in a tag while copying: does the look-behind end with one of the attribute patterns? All of
// them end in a letter, '=' and the quote, and no two share that letter (attribute_patterns.h
// checks both): the two bytes before the quote settle most quotes (class="x") and leave at most one pattern to compare.
inline bool EndsWithAttributePattern(const PassState& state, size_t position) {
  // Most values follow their attribute's name and '=' directly: the pattern is compared where it
  // lies, and the look-behind is left for the rest (white space within the name, or a name that
  // began in an earlier block).
  if (position >= 2 && state.block[position - 1] == '=' && !IsWhiteSpace(state.block[position - 2])) {
    const SpelledPattern* pattern = PatternWithLastLetter(state.block[position - 2]);
    if (!pattern) return false;
    if (position >= 7 && position + 1 >= pattern->length && SpelledUpTo(state.block, position, *pattern))
      return true;
    return LookBehindEndsWith(state, position, pattern->text, pattern->length);
  }
  size_t at = position;
  const int equals = NonBlankBefore(state.block, at);
  if (equals != '=' && equals != -1) return false;
  if (equals == '=') {
    const int letter = NonBlankBefore(state.block, at);
    if (letter != -1) {
      const SpelledPattern* pattern = PatternWithLastLetter(letter);
      return pattern != nullptr && LookBehindEndsWith(state, position, pattern->text, pattern->length);
    }
  }
  // The bytes before lie in an earlier block: every pattern is compared.
  for (const SpelledPattern& pattern : kAttributePatterns.patterns)
    if (LookBehindEndsWith(state, position, pattern.text, pattern.length)) return true;
  return false;
}

}  // namespace
}  // namespace rewriter

#endif
