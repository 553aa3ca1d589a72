// look_behind.h: the pass's look-behind (the last ten non-blank bytes) and the patterns it is
// compared with, worked out only where an acting byte needs it.
//
// The functions have internal linkage: each width of the search compiles its own copy, for the
// instruction set of its own file.
#ifndef ZOLVANE_ENGINE_LOOK_BEHIND_H
#define ZOLVANE_ENGINE_LOOK_BEHIND_H

#include <cstring>

#include "engine/rewrite_pass.h"
#include "engine/text_helpers.h"

namespace rewriter {
namespace {

// Tested in this order; the first match decides, and all have the same effect.
const char* const kAttributePatterns[] = {
    "href=\"", "src=\"", "usemap=\"", "cgi=\"", "codebase=\"", "action=\"", "ckground=\"",
};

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
inline bool LookBehindEndsWith(const PassState& state, size_t position, const char* pattern) {
  const Byte* const block = state.block;
  size_t left = strlen(pattern);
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
inline const char* PatternWithLastLetter(int letter) {
  switch (letter | 0x20) {
    case 'f': return kAttributePatterns[0];
    case 'c': return kAttributePatterns[1];
    case 'p': return kAttributePatterns[2];
    case 'i': return kAttributePatterns[3];
    case 'e': return kAttributePatterns[4];
    case 'n': return kAttributePatterns[5];
    case 'd': return kAttributePatterns[6];
    default: return nullptr;
  }
}

// '"' in a tag while copying: does the look-behind end with one of the attribute patterns? All of
// them end in a letter, '=' and the quote, and no two share that letter: the two bytes before the
// quote settle most quotes (class="x") and leave at most one pattern to compare.
inline bool EndsWithAttributePattern(const PassState& state, size_t position) {
  size_t at = position;
  const int equals = NonBlankBefore(state.block, at);
  if (equals != '=' && equals != -1) return false;
  if (equals == '=') {
    const int letter = NonBlankBefore(state.block, at);
    if (letter != -1) {
      const char* pattern = PatternWithLastLetter(letter);
      return pattern != nullptr && LookBehindEndsWith(state, position, pattern);
    }
  }
  // The bytes before lie in an earlier block: every pattern is compared.
  for (const char* pattern : kAttributePatterns)
    if (LookBehindEndsWith(state, position, pattern)) return true;
  return false;
}

}  // namespace
}  // namespace rewriter

#endif
