// output_area.h: where the pass collects what it places before it goes to the stream in big
// writes, and how a failed write is traced back to the input byte whose placing failed.
#ifndef ZOLVANE_ENGINE_OUTPUT_AREA_H
#define ZOLVANE_ENGINE_OUTPUT_AREA_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/classic/rewrite_pass.h"
#include "engine/text_helpers.h"

namespace rewriter {

// Each piece of the area remembers the input byte whose placing it is, so that a failed write is
// still traced back to the byte at which the pass as defined would have stopped.
// (Two of them come with every value, so they are kept small.)
struct OutputPiece {
  int64_t source;     // page offset of its first byte (as_read) or of the byte that placed it
  int64_t url_count;  // url_count once the piece was placed
  uint32_t end;       // output_area offset just past the piece
  uint32_t as_read;   // nonzero: the piece's bytes are the page's bytes from source on
};
constexpr size_t kOutputAreaSize = kRewriteBlockSize;
static_assert(kOutputAreaSize <= UINT32_MAX, "an offset in the output area fits a piece");
static_assert(kOutputAreaSize >= kRewriteBlockSize && kOutputAreaSize >= kValueSize, "a run or a value fits");
constexpr int kOutputPieces = 4096;

// A pass's work areas: the block with its room on either side, and the output area with its
// pieces. A pass holds them alone for its page, so that passes on different threads share no
// storage.
struct PassAreas {
  alignas(64) Byte block_area[kChunk + kRewriteBlockSize + kChunk];
  alignas(64) Byte output_area[kOutputAreaSize];
  OutputPiece output_pieces[kOutputPieces];
};

// A pass takes its areas as HeldAreas<PassAreas> (spare_areas.h).

// Points state at areas and empties the output area, at the start of a pass.
void StartOutput(PassState& state, PassAreas& areas);

// Writes everything collected to the pass's stream. On a failure the pass is to stop right after
// the byte whose placing failed (the first byte not taken, or the last one when the stream took
// them all and still reports an error), with url_count as it was when that byte was placed: both
// are set in state, and false is returned. In memory, output_fails_at stands for such a failure.
bool FlushOutput(PassState& state);

namespace {

// Where length bytes can be put at the end of the area without the write that Place would make
// first, or nullptr when Place would make it.
inline Byte* RoomWithoutFlush(PassState& state, size_t length) {
  if (length > kOutputAreaSize - state.output_used || state.output_piece_count == kOutputPieces) return nullptr;
  return state.output_area + state.output_used;
}

// The length bytes put at RoomWithoutFlush become a piece, as Place makes it.
inline void TakeRoom(PassState& state, size_t length, int64_t source, bool as_read) {
  if (length == 0) return;
  state.output_used += length;
  state.output_pieces[state.output_piece_count++] =
      OutputPiece{source, *state.url_count, static_cast<uint32_t>(state.output_used), as_read ? 1u : 0u};
}

// Places length bytes of data (never more than a block): the page's bytes from page offset source
// on (as_read), or bytes that the byte at source placed. Inline, with internal linkage: every run
// and value of a page comes through here, in the copy compiled for the search in use.
inline bool Place(PassState& state, const void* data, size_t length, int64_t source, bool as_read) {
  if (length == 0) return true;
  Byte* room = RoomWithoutFlush(state, length);
  if (!room) {
    if (!FlushOutput(state)) return false;
    room = state.output_area;
  }
  CopyShortText(room, data, length);
  TakeRoom(state, length, source, as_read);
  return true;
}

// Bytes [from, to) of the block go out as read.
inline bool EmitRun(PassState& state, size_t from, size_t to) {
  return Place(state, state.block + from, to - from, state.base + static_cast<int64_t>(from), true);
}

}  // namespace
}  // namespace rewriter

#endif
