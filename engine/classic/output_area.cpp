// output_area.cpp: the pass's output area and its big writes to the stream.
#include "engine/classic/output_area.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "engine/page_listing.h"

namespace rewriter {

void StartOutput(PassState& state, PassAreas& areas) {
  state.block = areas.block_area + kChunk;
  state.output_area = areas.output_area;
  state.output_pieces = areas.output_pieces;
  state.output_used = 0;
  state.output_piece_count = 0;
}

namespace {

// The write of the area failed at its byte failing: the pass is to stop right after the input
// byte whose placing that was, with url_count as it was then.
void StopAtAreaByte(PassState& state, const OutputPiece* pieces, int piece_count, size_t failing) {
  int piece = 0;
  while (piece < piece_count - 1 && pieces[piece].end <= failing) ++piece;
  const OutputPiece& at = pieces[piece];
  const size_t start = piece == 0 ? 0 : pieces[piece - 1].end;
  const int64_t byte = at.as_read ? at.source + static_cast<int64_t>(failing - start) : at.source;
  state.failed_after = byte + 1;
  *state.url_count = at.url_count;
}

}  // namespace

namespace {
// The copy lacks the text from here on when it finds no memory, or when the page outgrows the
// copy's limit: the page itself is not failed.
void KeepCopy(OutputCopy& copy, const Byte* bytes, size_t length) {
  if (copy.text.size() + length > kOutputCopyLimit) {
    copy.whole = false;
    std::string().swap(copy.text);
    return;
  }
  try {
    copy.text.append(reinterpret_cast<const char*>(bytes), length);
  } catch (const std::bad_alloc&) {
    copy.whole = false;
    std::string().swap(copy.text);
  }
}
}  // namespace

bool FlushOutput(PassState& state) {
  const size_t used = state.output_used;
  const int pieces = state.output_piece_count;
  const Byte* const output_area = state.output_area;
  const OutputPiece* const output_pieces = state.output_pieces;
  state.output_used = 0;
  state.output_piece_count = 0;
  if (used == 0) return true;
  // The link report lists the converted text, whichever way it goes.
  if (state.listing) state.listing->TakeOutput(reinterpret_cast<const char*>(output_area), used);
  if (state.output_copy && state.output_copy->whole) KeepCopy(*state.output_copy, output_area, used);
  if (state.output_in_memory) {
    if (!state.output_text) return true;
    const size_t kept = state.output_text->size();
    if (state.output_fails_at >= 0 && static_cast<uint64_t>(state.output_fails_at) < kept + used) {
      StopAtAreaByte(state, output_pieces, pieces, static_cast<size_t>(state.output_fails_at) - kept);
      return false;
    }
    try {
      state.output_text->append(reinterpret_cast<const char*>(output_area), used);
      return true;
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      state.failed_after = 0;
      return false;
    }
  }
  const size_t written = fwrite(output_area, 1, used, state.output_file);
  if (written == used && !ferror(state.output_file)) return true;
  StopAtAreaByte(state, output_pieces, pieces, written < used ? written : used - 1);
  return false;
}

}  // namespace rewriter
