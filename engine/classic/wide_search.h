// wide_search.h: the search for the acting bytes of a chunk, many bytes at a time, written once
// for every vector width; Ops gives the width's vector type and its few byte-wise operations.
//
// Each width's file instantiates it with its own Ops, compiled for its own instruction set; the
// result is the bit sets that ByteAtATime finds.
#ifndef ZOLVANE_ENGINE_WIDE_SEARCH_H
#define ZOLVANE_ENGINE_WIDE_SEARCH_H

#include <cstddef>
#include <cstdint>

#include "engine/classic/acting_bytes.h"
#include "engine/classic/attribute_patterns.h"
#include "engine/classic/rewrite_pass.h"

namespace rewriter {
namespace {

// Ops has: Vector, kWidth (bytes in a Vector), Load(const Byte*), Splat(char), and the byte-wise
// Equal, And, Or, Max (unsigned), Sub, and Mask (the top bit of each byte, lowest byte first).
template <typename Ops>
struct WideSearch {
  using Vector = typename Ops::Vector;
  static constexpr size_t kParts = kChunk / Ops::kWidth;
  static_assert(kParts * Ops::kWidth == kChunk, "a chunk is a whole number of vectors");

  static Vector Load(const Byte* block, size_t at) { return Ops::Load(block + at); }
  static Vector Is(Vector bytes, char c) { return Ops::Equal(bytes, Ops::Splat(c)); }
  // Every byte up to 32, as IsBlankOrControl of one byte.
  static Vector IsBlankOrControl(Vector bytes) {
    const Vector space = Ops::Splat(' ');
    return Ops::Equal(Ops::Max(bytes, space), space);
  }
  // The last letters of the attribute patterns in either case, as IsPatternLetter of one byte:
  // each run of letters of kAttributePatterns in one test, the tests joined in pairs so that they
  // stay independent.
  static Vector IsPatternLetter(Vector bytes) {
    const Vector lower = Ops::Or(bytes, Ops::Splat(0x20));
    return InRuns<0, kAttributePatterns.run_count>(lower);
  }
  template <size_t kFirst, size_t kCount>
  static Vector InRuns(Vector lower) {
    if constexpr (kCount == 1) {
      return InRun<kFirst>(lower);
    } else {
      return Ops::Or(InRuns<kFirst, kCount / 2>(lower), InRuns<kFirst + kCount / 2, kCount - kCount / 2>(lower));
    }
  }
  // One letter by its compare; a run of them by the distance from its first letter.
  template <size_t kRun>
  static Vector InRun(Vector lower) {
    constexpr LetterRun run = kAttributePatterns.runs[kRun];
    if constexpr (run.count == 1) {
      return Is(lower, run.first);
    } else {
      const Vector from_first = Ops::Sub(lower, Ops::Splat(run.first));
      const Vector last = Ops::Splat(static_cast<char>(run.count - 1));
      return Ops::Equal(Ops::Max(from_first, last), last);
    }
  }

  // The bit sets of one vector of the chunk, before their masks are taken.
  struct MarkupVectors {
    Vector less;
    Vector greater;
    Vector candidates;
  };
  static MarkupVectors MarkupAt(const Byte* block, size_t at) {
    const Vector bytes = Load(block, at);
    const Vector before = Load(block, at - 1);
    const Vector two_before = Load(block, at - 2);
    const Vector blank = IsBlankOrControl(before);
    const Vector blank_two = IsBlankOrControl(two_before);
    const Vector after_equals = Ops::And(Is(before, '='), Ops::Or(IsPatternLetter(two_before), blank_two));
    const Vector after_blank = Ops::And(blank, Ops::Or(Is(two_before, '='), blank_two));
    const Vector quote = Ops::And(Is(bytes, '"'), Ops::Or(after_equals, after_blank));
    const Vector bang_blank = Ops::And(blank, Ops::Or(Is(two_before, '!'), blank_two));
    const Vector dash = Ops::And(Is(bytes, '-'), Ops::Or(Is(before, '!'), bang_blank));
    return MarkupVectors{Is(bytes, '<'), Is(bytes, '>'), Ops::Or(quote, dash)};
  }
  static Vector CommentAt(const Byte* block, size_t at) {
    const Vector bytes = Load(block, at);
    const Vector before = Load(block, at - 1);
    const Vector closer = Ops::Or(Is(bytes, '>'), Is(bytes, '#'));
    return Ops::And(closer, Ops::Or(Is(before, '-'), IsBlankOrControl(before)));
  }
  static Vector ActingAt(const Byte* block, size_t at) {
    const Vector bytes = Load(block, at);
    const Vector angle = Ops::Or(Is(bytes, '<'), Is(bytes, '>'));
    const Vector other = Ops::Or(Ops::Or(Is(bytes, '"'), Is(bytes, '-')), Is(bytes, '#'));
    return Ops::Or(Ops::Or(angle, other), Is(bytes, '\0'));
  }

  // The mask of the part-th vector of a chunk, in its place in the chunk's bit set.
  static Bits BitsOf(Vector set, size_t part) { return static_cast<Bits>(Ops::Mask(set)) << (Ops::kWidth * part); }

  // The chunk's vectors are compared one after the other. Two of them (32 bytes wide) keep their
  // results in registers and are joined at the end, which leaves their compares independent;
  // with four (16 bytes wide) the results would not fit in the registers, and each mask is
  // joined as soon as it is taken.
  static constexpr bool kJoinAtEnd = kParts <= 2;

  static MarkupBits MarkupBitsAt(const Byte* block, size_t chunk) {
    MarkupBits bits{0, 0, 0};
    if constexpr (kJoinAtEnd) {
      MarkupVectors parts[kParts];
      for (size_t part = 0; part < kParts; ++part) parts[part] = MarkupAt(block, chunk + Ops::kWidth * part);
      for (size_t part = 0; part < kParts; ++part) bits.less |= BitsOf(parts[part].less, part);
      for (size_t part = 0; part < kParts; ++part) bits.greater |= BitsOf(parts[part].greater, part);
      for (size_t part = 0; part < kParts; ++part) bits.candidates |= BitsOf(parts[part].candidates, part);
    } else {
      for (size_t part = 0; part < kParts; ++part) {
        const MarkupVectors found = MarkupAt(block, chunk + Ops::kWidth * part);
        bits.less |= BitsOf(found.less, part);
        bits.greater |= BitsOf(found.greater, part);
        bits.candidates |= BitsOf(found.candidates, part);
      }
    }
    return bits;
  }

  // The bit set of a chunk from one vector-wide test, At.
  template <Vector (*At)(const Byte*, size_t)>
  static Bits ChunkBits(const Byte* block, size_t chunk) {
    Bits bits = 0;
    if constexpr (kJoinAtEnd) {
      Vector parts[kParts];
      for (size_t part = 0; part < kParts; ++part) parts[part] = At(block, chunk + Ops::kWidth * part);
      for (size_t part = 0; part < kParts; ++part) bits |= BitsOf(parts[part], part);
    } else {
      for (size_t part = 0; part < kParts; ++part) bits |= BitsOf(At(block, chunk + Ops::kWidth * part), part);
    }
    return bits;
  }
  // A value's search looks at one vector first: most values end within it.
  static constexpr size_t kHead = Ops::kWidth;
  static Bits ActingHeadBitsAt(const Byte* block, size_t at) { return BitsOf(ActingAt(block, at), 0); }
  static Bits CommentBitsAt(const Byte* block, size_t chunk) { return ChunkBits<CommentAt>(block, chunk); }
  static Bits ActingBitsAt(const Byte* block, size_t chunk) { return ChunkBits<ActingAt>(block, chunk); }
};

}  // namespace
}  // namespace rewriter

#endif
