// block_scan.h: the scan of one block from acting byte to acting byte, written once over the
// search that finds them (Find: ByteAtATime or a WideSearch).
//
// Each width's file compiles its own copy, with the search and everything the scan calls inlined
// into it; the functions have internal linkage, so no copy built for one instruction set can
// stand in for another.
#ifndef ZOLVANE_ENGINE_BLOCK_SCAN_H
#define ZOLVANE_ENGINE_BLOCK_SCAN_H

#include <cstddef>

#include "engine/classic/acting_bytes.h"
#include "engine/classic/look_behind.h"
#include "engine/classic/rewrite_pass.h"
#include "engine/classic/value_capture.h"

namespace rewriter {
namespace {

// in_tag after the '<' and '>' of two bit sets (bytes of one chunk, none in a comment): the last
// of them decides, and of two disjoint bit sets the one with the higher last bit is the larger.
inline bool InTagAfter(bool in_tag, Bits less, Bits greater) {
  return (less | greater) != 0 ? less > greater : in_tag;
}

template <typename Find>
size_t StepInValue(PassState& state, size_t position);

// Copying outside a comment, from position: '<' and '>' move in_tag, a '"' in a tag may open a
// value, a '-' may open a comment. Returns where the pass goes on, after the byte that changed the
// mode, or the end of the block.
template <typename Find>
size_t ScanMarkup(PassState& state, size_t position) {
  const Byte* const block = state.block;
  for (size_t chunk = position; chunk < state.length; chunk += kChunk) {
    const Bits inside = InsideBlock(state, chunk);
    const MarkupBits bits = Find::MarkupBitsAt(block, chunk);
    Bits acting = bits.candidates & inside;
    while (acting != 0) {
      const int bit = LowestBit(acting);
      acting &= acting - 1;
      const Bits before = (Bits{1} << bit) - 1;
      const bool in_tag = InTagAfter(state.in_tag, bits.less & before, bits.greater & before);
      const size_t at = chunk + static_cast<size_t>(bit);
      if (block[at] == '-') {
        if (OpensComment(state, at)) {
          state.in_tag = in_tag;
          state.in_comment = true;
          return at + 1;
        }
      } else if (in_tag && EndsWithAttributePattern(state, at)) {
        state.in_tag = in_tag;
        if (!OpenValue(state, at)) return at + 1;
        // The value's own search, at once.
        return StepInValue<Find>(state, at + 1);
      }
    }
    state.in_tag = InTagAfter(state.in_tag, bits.less & inside, bits.greater & inside);
  }
  return state.length;
}

// Copying inside a comment, from position: only "-->" ending in '>' (which also clears in_tag) and
// "<!--#" ending in '#' (a directive, scanned like a tag) end it.
template <typename Find>
size_t ScanComment(PassState& state, size_t position) {
  const Byte* const block = state.block;
  for (size_t chunk = position; chunk < state.length; chunk += kChunk) {
    Bits acting = Find::CommentBitsAt(block, chunk) & InsideBlock(state, chunk);
    while (acting != 0) {
      const int bit = LowestBit(acting);
      acting &= acting - 1;
      const size_t at = chunk + static_cast<size_t>(bit);
      if (block[at] == '>') {
        if (LookBehindEndsWith(state, at, "-->")) {
          state.in_tag = false;
          state.in_comment = false;
          return at + 1;
        }
      } else if (LookBehindEndsWith(state, at, "<!--#")) {
        state.in_comment = false;
        return at + 1;
      }
    }
  }
  return state.length;
}

// A byte other than the closing quote that acts in a value (or a zero byte), at position.
inline void ActInValue(PassState& state, size_t position) {
  switch (state.block[position]) {
    case '-':
      if (!state.in_comment && OpensComment(state, position)) state.in_comment = true;
      break;
    case '#':
      if (state.in_comment && LookBehindEndsWith(state, position, "<!--#")) state.in_comment = false;
      break;
    case '<':
      if (!state.in_comment) state.in_tag = true;
      break;
    case '>':
      if (!state.in_comment) {
        state.in_tag = false;
      } else if (LookBehindEndsWith(state, position, "-->")) {
        state.in_tag = false;
        state.in_comment = false;
      }
      break;
    default:  // the zero byte
      state.value_has_zero = true;
      break;
  }
}

// Capturing a value, from position: each byte that acts in a value is handled as the
// byte-at-a-time pass handles it, up to the closing quote. Returns the position after that
// quote, or the end of the block.
template <typename Find>
size_t StepInValue(PassState& state, size_t position) {
  const Byte* const block = state.block;
  // Most values end within their first kHead bytes, which are searched first, on their own.
  constexpr Bits kHeadBits = Find::kHead >= kChunk ? ~Bits{0} : (Bits{1} << Find::kHead) - 1;
  Bits acting = Find::ActingHeadBitsAt(block, position) & kHeadBits & InsideBlock(state, position);
  size_t step = Find::kHead;
  for (size_t chunk = position; chunk < state.length;) {
    while (acting != 0) {
      const size_t at = chunk + static_cast<size_t>(LowestBit(acting));
      acting &= acting - 1;
      // The value's bytes stay where they lie in the block, up to its closing quote or the
      // block's end, unless they outgrow value_buffer before this byte: then they go out as read
      // from the first that does not fit.
      if (!state.value_too_long && at - state.pending > static_cast<size_t>(kValueMax - state.value_length) &&
          !HoldBytes(state, state.pending, at))
        return state.length;
      if (block[at] == '"') {
        // The value is complete; the closing quote starts a run.
        if (!FinishValue(state, at)) return state.length;
        return at + 1;
      }
      ActInValue(state, at);
    }
    chunk += step;
    step = kChunk;
    if (chunk < state.length) acting = Find::ActingBitsAt(block, chunk) & InsideBlock(state, chunk);
  }
  return state.length;
}

// The acting bytes of one block in order; false once a write failed.
template <typename Find>
bool ScanBlock(PassState& state) {
  size_t position = 0;
  while (position < state.length && state.failed_after < 0) {
    if (state.capture_state != kCopying)
      position = StepInValue<Find>(state, position);
    else if (state.in_comment)
      position = ScanComment<Find>(state, position);
    else
      position = ScanMarkup<Find>(state, position);
  }
  return state.failed_after < 0;
}

}  // namespace
}  // namespace rewriter

#endif
