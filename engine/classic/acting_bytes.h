// acting_bytes.h: what a search for the acting bytes finds in a chunk of the block, and the
// byte-at-a-time search that every wider one must agree with.
//
// Outside a comment: where '<' and '>' stand, and the '"' and '-' that can act at all, judged by
// the two bytes before them: a quote only after a pattern's last letter and '=', a dash only after
// '!' (white space in between, or control bytes, leave it to the look-behind). Inside a comment:
// the '>' and '#' right after '-' or white space. In a value: every byte that can act there, and
// the zero byte. The two bytes before the block read as white space, which leaves the decision
// there to the look-behind.
#ifndef ZOLVANE_ENGINE_ACTING_BYTES_H
#define ZOLVANE_ENGINE_ACTING_BYTES_H

#include <cstddef>
#include <cstdint>

#include "engine/classic/attribute_patterns.h"
#include "engine/classic/look_behind.h"
#include "engine/classic/rewrite_pass.h"

namespace rewriter {

// Bit sets over one chunk of 64 bytes: bit i stands for the byte at chunk + i.
using Bits = uint64_t;

struct MarkupBits {
  Bits less;
  Bits greater;
  Bits candidates;
};

namespace {

inline int LowestBit(Bits bits) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctzll(bits);
#else
  int bit = 0;
  while (!(bits & 1u)) {
    bits >>= 1;
    ++bit;
  }
  return bit;
#endif
}

// The bytes of the chunk that lie in the block: a last chunk may be loaded past its end.
inline Bits InsideBlock(const PassState& state, size_t chunk) {
  const size_t left = state.length - chunk;
  return left >= kChunk ? ~Bits{0} : (Bits{1} << left) - 1;
}

// White space and every other byte up to 32: a wider set than white space is harmless where it
// only lets the look-behind decide.
inline bool IsBlankOrControl(Byte byte) { return byte <= ' '; }
// The last letters of the attribute patterns, in either case.
inline bool IsPatternLetter(Byte byte) {
  const unsigned letter = static_cast<unsigned>(static_cast<Byte>(byte | 0x20) - 'a');
  return letter < 26 && ((kAttributePatterns.letters >> letter) & 1) != 0;
}
inline bool MayActInMarkup(Byte byte, Byte before, Byte two_before) {
  if (byte == '"')
    return (before == '=' && (IsPatternLetter(two_before) || IsBlankOrControl(two_before))) ||
           (IsBlankOrControl(before) && (two_before == '=' || IsBlankOrControl(two_before)));
  if (byte == '-')
    return before == '!' || (IsBlankOrControl(before) && (two_before == '!' || IsBlankOrControl(two_before)));
  return false;
}
inline bool MayPrecedeInComment(Byte byte) { return byte == '-' || IsWhiteSpace(byte); }

// The bit sets found a byte at a time.
struct ByteAtATime {
  static MarkupBits MarkupBitsAt(const Byte* block, size_t chunk) {
    MarkupBits bits{0, 0, 0};
    for (size_t i = 0; i < kChunk; ++i) {
      const Byte byte = block[chunk + i];
      const Bits bit = Bits{1} << i;
      if (byte == '<') bits.less |= bit;
      if (byte == '>') bits.greater |= bit;
      if (MayActInMarkup(byte, block[chunk + i - 1], block[chunk + i - 2])) bits.candidates |= bit;
    }
    return bits;
  }
  static Bits CommentBitsAt(const Byte* block, size_t chunk) {
    Bits bits = 0;
    for (size_t i = 0; i < kChunk; ++i) {
      const Byte byte = block[chunk + i];
      if ((byte == '>' || byte == '#') && MayPrecedeInComment(block[chunk + i - 1])) bits |= Bits{1} << i;
    }
    return bits;
  }
  // The bytes a value's search looks at first, on their own: the whole chunk here.
  static constexpr size_t kHead = kChunk;
  static Bits ActingHeadBitsAt(const Byte* block, size_t chunk) { return ActingBitsAt(block, chunk); }
  static Bits ActingBitsAt(const Byte* block, size_t chunk) {
    Bits bits = 0;
    for (size_t i = 0; i < kChunk; ++i) {
      const Byte byte = block[chunk + i];
      if (byte == '<' || byte == '>' || byte == '"' || byte == '-' || byte == '#' || byte == '\0')
        bits |= Bits{1} << i;
    }
    return bits;
  }
};

}  // namespace
}  // namespace rewriter

#endif
