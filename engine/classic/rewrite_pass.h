// rewrite_pass.h: what one pass over a page knows, and the block it works on; shared by the pass
// and by each width of the search for the acting bytes.
#ifndef ZOLVANE_ENGINE_REWRITE_PASS_H
#define ZOLVANE_ENGINE_REWRITE_PASS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/page_listing.h"
#include "engine/rewrite_types.h"

namespace rewriter {

using Byte = unsigned char;

constexpr int kLookBehindLength = 10;
constexpr int kValueMax = kValueSize - 1;
// The searches look at the block in chunks of this many bytes, one bit a byte.
constexpr size_t kChunk = 64;

enum CaptureState { kCopying = 0, kCapturing = 1, kOpeningQuote = 2 };

struct OutputPiece;

// What the pass carries from byte to byte, and so from one block (or one segment of a long
// page) into the next.
struct CarriedState {
  // The look-behind at the start of the current block.
  char look_behind[kLookBehindLength + 1];
  bool in_tag;
  bool in_comment;
  int capture_state;
  char value_buffer[kValueSize];
  int value_length;
  // Set once a value outgrows value_buffer: its bytes go out as read, and it stays as it is.
  bool value_too_long;
  // Set once a zero byte is held: it would cut the text that ConvertUrl sees.
  bool value_has_zero;
};

// Everything one pass knows; it starts afresh for every page. Its work areas (PassAreas,
// output_area.h) are held by the pass alone, so that pages on other threads never share them;
// the scans reach them through the state, not through thread-local storage, which some compilers
// reach by a call at every access.
struct PassState : CarriedState {
  // The block being worked on, with room before it for the byte before its first (the search
  // reads it) and after it for the last chunk to be loaded whole.
  Byte* block;
  // What the pass has placed and not yet written: output_used bytes of output_area, in
  // output_piece_count pieces (output_area.h).
  Byte* output_area;
  OutputPiece* output_pieces;
  size_t output_used;
  int output_piece_count;

  int64_t byte_counter;

  const PageContext* context;
  // What converting a value needs of the page, worked out once for the pass.
  PageArithmetic page;
  FILE* output_file;
  // In memory: the placed bytes go to output_text (or nowhere when it is nullptr), not to the stream.
  bool output_in_memory;
  std::string* output_text;
  // In memory, to find where a write of the same output failed: the output offset of the byte
  // taken as the failing one (the pass then stops as at a failed write); -1 takes everything.
  int64_t output_fails_at;
  int64_t* url_count;
  // The current block: its bytes, how many, and the page offset of its first byte.
  size_t length;
  int64_t base;
  // The first byte of the block not yet placed: the start of the run that goes out as read, or
  // (while a value is held) the first byte not yet taken into value_buffer.
  size_t pending;
  // After a failed write: the page offset just past the byte whose placing failed; else -1.
  int64_t failed_after;
  // The run's link report, or nullptr: the output text and, for the value being held, where it
  // begins in the output and in the page.
  PageListing* listing;
  // The caller's copy of the converted text, or nullptr.
  OutputCopy* output_copy;
  int64_t value_output_begin;
  int64_t value_page_begin;
};

}  // namespace rewriter

#endif
